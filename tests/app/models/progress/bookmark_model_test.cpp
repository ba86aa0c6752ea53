/*
 * Checks the JSON form of BookmarkModel in both directions. Reading is lenient about the scroll
 * position and missing members but throws FormatError for other members of the wrong kind, and
 * writing must produce text that the reader takes back unchanged.
 */
#include "app/models/progress/bookmark_model.h"
#include "app/utils/errors/format_error.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(BookmarkModel, ReadsAScrollPositionOnlyFromAReal)
{
    // The written form of the number decides: 120 gives no position while 120.0 gives one. Text is
    // ignored without an error.
    const struct {
        const char *name;
        const char *json;
        BookmarkModel bookmark;
    } rows[] = {
        {"integer 120", R"({"pageNumber":0,"scrollPosition":120,"title":"A","note":null})",
            {.scrollPosition = std::nullopt, .title = u"A"_s}},
        {"real 120.0", R"({"pageNumber":0,"scrollPosition":120.0,"title":"A","note":null})",
            {.scrollPosition = 120.0, .title = u"A"_s}},
        {"text", R"({"scrollPosition":"120.5"})", {}},
        {"no page number or title", R"({"scrollPosition":3.5,"note":"Ескертпе"})",
            {.pageNumber = 0, .scrollPosition = 3.5, .title = u""_s, .note = u"Ескертпе"_s}},
        {"page number", R"({"pageNumber":12})", {.pageNumber = 12}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BookmarkModel::fromJson(*json::parse(row.json)), row.bookmark);
    }
}

TEST(BookmarkModel, RefusesMembersOfTheWrongKind)
{
    // Even 3.0 is refused as a page number, although its value is whole.
    for (const char *text : {R"({"pageNumber":"3"})", R"({"pageNumber":3.0})", R"({"title":5})", R"({"note":7})",
             R"([1])", R"("bookmark")"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(BookmarkModel::fromJson(*json::parse(text)), FormatError);
    }
}

TEST(BookmarkModel, WritesAllFourKeysAndKeepsTheRealForm)
{
    // The ".0" has to be written, because the reader would drop a plain 120 and lose the position.
    // Absent values are written as null.
    const BookmarkModel bookmark {.scrollPosition = 120.0, .title = u"Абай жолы - Бетбелгі"_s};
    EXPECT_EQ(json::compactText(bookmark.toJson()),
        uR"({"pageNumber":0,"scrollPosition":120.0,"title":"Абай жолы - Бетбелгі","note":null})"_s);
    EXPECT_EQ(json::compactText(BookmarkModel {.title = u"T"_s, .note = u"n"_s}.toJson()),
        uR"({"pageNumber":0,"scrollPosition":null,"title":"T","note":"n"})"_s);
}
