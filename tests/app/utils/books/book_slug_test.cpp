/*
 * Checks how a lowercase, hyphenated key is taken from book paths, full addresses, plain names and
 * JSON values, and when there is no key to take.
 */
#include "app/utils/books/book_slug.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(BookSlug, ExtractsTheKeyFromPathsUrlsAndNames)
{
    // In a book path the segment after "/books/" counts, so a trailing "/read" is ignored; other
    // paths use their last segment. "&" becomes "and" and apostrophes vanish, while other
    // characters outside the ASCII set act as separators: "Kóne_Ertegi" gives "k-ne-ertegi".
    const struct {
        const char *name;
        QString value;
        std::optional<QString> slug;
    } rows[] = {
        {"bookPathWithQuery", u"/books/Dala-Ani_2?x=1"_s, u"dala-ani-2"_s},
        {"fullUrl", u"https://zelmora.kz/kk/books/Abai-Joly/read"_s, u"abai-joly"_s},
        {"quotedPath", u" '/books/ab' "_s, u"ab"_s},
        {"ampersandAndUmlaut", u"Kitap & Ömir"_s, u"kitap-and-mir"_s},
        {"apostrophesDropped", u"Qyz Zhibek’s `tale'"_s, u"qyz-zhibeks-tale"_s},
        {"lastSegmentOfOtherPath", u"/catalog/Kóne_Ertegi"_s, u"k-ne-ertegi"_s},
        {"shortBookKeyIsNoBookPath", u"/books/a"_s, u"a"_s},
        {"separatorRuns", u"--Abai__  Joly--"_s, u"abai-joly"_s},
        {"cyrillicOnly", u"Абай жолы"_s, std::nullopt},
        {"singleQuote", u"\""_s, std::nullopt},
        {"emptyQuotes", u"''"_s, std::nullopt},
        {"blank", u"   "_s, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(bookSlug::extractSlugLikeValue(row.value), row.slug);
    }
    // A JSON number is read as its text, while JSON null gives no key.
    EXPECT_EQ(bookSlug::extractSlugLikeValue(ordered_json(42)), u"42"_s);
    EXPECT_EQ(bookSlug::extractSlugLikeValue(ordered_json()), std::nullopt);
}
