/*
 * Checks how free-form author fields become one usable name, a canonical spelling and avatar-style
 * initials. The three steps build on each other: a field is split and cleaned, known aliases are
 * replaced by full names, and initials are taken from the canonical form.
 */
#include "app/utils/authors/author_catalog_fallback.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace author_catalog_fallback_test {
namespace {

TEST(AuthorCatalogFallback, ThePrimaryAuthorIsTheFirstValidPartOfTheField)
{
    // A field is split at commas and semicolons, and the first part that passes the name check
    // wins, so an invalid first part does not spoil the second. Digits, web addresses and site
    // names rule a part out. Cleaning comes before the alias lookup: " «Абай» " loses its spaces
    // and quotes, then becomes "Абай Құнанбайұлы".
    const struct {
        const char *name;
        std::optional<QString> field;
        std::optional<QString> author;
    } rows[] = {
        {"none", std::nullopt, std::nullopt},
        {"blank", u"  "_s, std::nullopt},
        {"twoNamesByComma", u"Сәкен Сейфуллин, Ілияс Жансүгіров"_s, u"Сәкен Сейфуллин"_s},
        {"firstPartInvalid", u"Белгісіз; Ілияс Жансүгіров"_s, u"Ілияс Жансүгіров"_s},
        {"unknownAuthor", u"белгісіз"_s, std::nullopt},
        {"digit", u"Автор 2"_s, std::nullopt},
        {"webAddress", u"https://kitap.kz"_s, std::nullopt},
        {"siteMarker", u"kitap.kz редакциясы"_s, std::nullopt},
        {"aliasAfterCleaning", u" «Абай» "_s, u"Абай Құнанбайұлы"_s},
        {"tooShort", u"Ас"_s, std::nullopt},
        {"latin", u"Jack London & Co"_s, u"Jack London"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AuthorCatalogFallback::extractPrimaryAuthor(row.field), row.author);
    }
}

TEST(AuthorCatalogFallback, CanonicalFormsAndNameChecks)
{
    EXPECT_EQ(AuthorCatalogFallback::canonicalize(std::nullopt), QString());
    EXPECT_EQ(AuthorCatalogFallback::canonicalize(u"  Мұхтар \t  Әуезов.,"_s), u"Мұхтар Әуезов"_s);
    // Quotes and the double space go first, then the variant spelling is matched to the canonical
    // one.
    EXPECT_EQ(AuthorCatalogFallback::canonicalize(u"\"Мухтар  Ауэзов\""_s), u"Мұхтар Әуезов"_s);
    EXPECT_TRUE(AuthorCatalogFallback::isValidAuthorName(u"Ғабит Мүсірепов"_s));
    EXPECT_FALSE(AuthorCatalogFallback::isValidAuthorName(u"Қазақ халық ауыз әдебиеті"_s));
    EXPECT_FALSE(AuthorCatalogFallback::isValidAuthorName(u"---"_s)); // no letter
    // The length limit lies between these two: 59 letters fail and 58 pass.
    EXPECT_FALSE(AuthorCatalogFallback::isValidAuthorName(QString(59, u'а')));
    EXPECT_TRUE(AuthorCatalogFallback::isValidAuthorName(QString(58, u'а')));
}

TEST(AuthorCatalogFallback, InitialsTakeOneOrTwoCapitalLetters)
{
    // Names without letters fall back to "А". Three words give the first and the last initial,
    // "ЖҚ". The alias is expanded first, so "Абай" gives "АҚ", while lowercase "абай" is not taken
    // as the alias and gives its first two letters, "АБ".
    const struct {
        const char *name;
        QString author;
        QString initials;
    } rows[] = {
        {"empty", u""_s, u"А"_s},
        {"onlyPunctuation", u" ., "_s, u"А"_s},
        {"oneLetter", u"ж"_s, u"Ж"_s},
        {"oneWord", u"абай"_s, u"АБ"_s},
        {"twoWords", u"мағжан жұмабаев"_s, u"МЖ"_s},
        {"firstAndLast", u"Жүсіпбек Аймауытұлы Қожа"_s, u"ЖҚ"_s},
        {"alias", u"Абай"_s, u"АҚ"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AuthorCatalogFallback::buildInitials(row.author), row.initials);
    }
}

} // namespace
} // namespace author_catalog_fallback_test
