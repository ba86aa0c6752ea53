/*
 * Pins how a reply listing author circles is read: keys in camel or Pascal case, values of loose
 * types, and defaults for what is absent or unusable. One reply is mostly filled in, the other
 * nearly bare.
 */
#include "app/models/authors/author_circles_response.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace author_circles_response_test {
namespace {

TEST(AuthorCirclesResponse, ReadsCamelThenPascalKeysWithTheirDefaults)
{
    // Of four entries the blank name and the plain string are dropped, and both counts then
    // default to 2. Empty initials are made from the trimmed name, a blank avatar becomes no
    // value, 3.9 is cut to 3, and true is no number and gives 0.
    const auto response = AuthorCirclesResponse::fromJson(*json::parse(R"({
        "Category": "poetry", "displayTitle": "Ақындар", "rotationSeed": "41",
        "Authors": [
            {"name": " Абай Құнанбайұлы ", "Initials": "", "avatarUrl": "  ", "bookCount": 3.9, "ArticleCount": "2"},
            {"name": "  "}, "not an author",
            {"Name": "Ілияс Жансүгіров", "initials": "ІЖ", "AvatarUrl": "https://x.kz/i.jpg", "bookCount": true,
             "slug": "ilias", "accentColor": "#fff"}
        ]})"));
    EXPECT_EQ(response.category, u"poetry"_s);
    EXPECT_EQ(response.displayTitle, u"Ақындар"_s);
    EXPECT_EQ(response.subtitle, QString());
    EXPECT_EQ(response.rotationSeed, 41);
    ASSERT_EQ(response.authors.size(), 2);
    EXPECT_EQ(response.totalAuthorsInPool, 2); // defaults to the authors read
    EXPECT_EQ(response.visibleCount, 2);
    EXPECT_EQ(response.authors[0], (AuthorCircleItem {u"Абай Құнанбайұлы"_s, u"АҚ"_s, std::nullopt, 3, 2}));
    EXPECT_EQ(response.authors[1], (AuthorCircleItem {u"Ілияс Жансүгіров"_s, u"ІЖ"_s, u"https://x.kz/i.jpg"_s, 0, 0}));

    // An object in place of the author list reads as no authors, yet the stated pool size of 40 is
    // kept.
    const auto bare = AuthorCirclesResponse::fromJson(*json::parse(R"({"authors": {"name": "x"}, "rotationSeed": null,
        "totalAuthorsInPool": 40})"));
    EXPECT_TRUE(bare.authors.isEmpty());
    EXPECT_EQ(bare.displayTitle, u"Танымал авторлар"_s);
    EXPECT_EQ(bare.rotationSeed, 1);
    EXPECT_EQ(bare.totalAuthorsInPool, 40);
    EXPECT_EQ(bare.visibleCount, 0);
}

} // namespace
} // namespace author_circles_response_test
