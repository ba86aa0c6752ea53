/*
 * Checks how search text is normalised, matched and ranked. A SearchTextMatcher is made from the
 * query and set against either a SearchTextDocument prepared from a title and other values, or a
 * plain list of optional values. Matching asks whether the query's words are found, and ranking
 * then tells how good the place is, 0 being best. Variants of plain values go through a static
 * cache shared by all matchers, so the test that counts its entries clears it first.
 */
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/home/search_text_document.h"
#include "app/services/home/search_text_matcher.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace search_text_matcher_test {
namespace {

using Values = QList<std::optional<QString>>;

// Outer blanks go before separators turn into spaces, and nothing is trimmed afterwards. So "«Абай
// жолы»" keeps a space at both ends and "---" becomes one space, while a text of blanks becomes
// empty.
TEST(SearchTextMatcher, NormalisesCaseSeparatorsAndSpacesWithoutAFinalTrim)
{
    const struct {
        const char *name;
        QString text;
        QString normalised;
    } rows[] = {
        {"hyphenatedNameInSpaces", u"  Абай-Құнанбаев  "_s, u"абай құнанбаев"_s},
        {"guillemetsKeepASpaceEachSide", u"«Абай жолы»"_s, u" абай жолы "_s},
        {"mixedRunIsOneSpace", u"Кітап -- (екінші)\u00A0/ том"_s, u"кітап екінші том"_s},
        {"arabicPunctuation", u"а\u060Cб\u061Bв\u061F"_s, u"а б в "_s},
        {"onlySeparators", u"---"_s, u" "_s},
        {"blank", u" \t "_s, QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SearchTextMatcher::normalize(row.text), row.normalised);
    }
}

// The guillemets leave a leading space in the title, so it neither equals nor starts with the
// query and gets 2. "жолы мұхтар" is in neither value alone but runs over from title to author,
// giving 5. Reversed words match one by one, giving 6.
TEST(SearchTextMatcher, RanksByWhereThePhraseIsFound)
{
    const struct {
        const char *name;
        QString query;
        QString title;
        Values secondary;
        int rank; // -1: no match
    } rows[] = {
        {"titleEqualsQuery", u"абай жолы"_s, u"Абай жолы"_s, {}, 0},
        {"titleStartsWithQuery", u"абай"_s, u"Абай жолы"_s, {}, 1},
        {"titleInGuillemetsContainsQuery", u"Абай жолы"_s, u"«Абай жолы»"_s, {}, 2},
        {"secondaryStartsWithQuery", u"мұхтар"_s, u"Роман"_s, {u"Мұхтар Әуезов"_s}, 3},
        {"secondaryContainsQuery", u"әуезов"_s, u"Роман"_s, {u"Мұхтар Әуезов"_s}, 4},
        {"phraseAcrossTitleAndSecondary", u"жолы мұхтар"_s, u"Абай жолы"_s, {u"Мұхтар Әуезов"_s}, 5},
        {"reversedWords", u"жолы абай"_s, u"Абай жолы"_s, {}, 6},
        {"missingWord", u"абай ғарыш"_s, u"Абай жолы"_s, {}, -1},
        {"onlyHyphens", u"- - -"_s, u"Абай - жолы"_s, {}, -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The third argument lists all values with the title first, the order in which the phrase
        // across values reads.
        const SearchTextDocument document(row.title, row.secondary, Values {row.title} + row.secondary);
        const SearchTextMatcher matcher(row.query);
        const bool matched = matcher.matchesDocument(document);
        // The rank is asked for only after a match; -1 lets one column hold both outcomes.
        EXPECT_EQ(matched ? matcher.rankDocument(document) : -1, row.rank);
    }
}

TEST(SearchTextMatcher, MatchesAcrossScriptsAndValues)
{
    const QString zazeQuery = Kz2ZazeService::kz2zaze(u"Абай жолы"_s);
    // Were the converted text the same as the Cyrillic, the first row would pass without crossing
    // scripts.
    ASSERT_NE(zazeQuery, u"Абай жолы"_s);
    const struct {
        const char *name;
        QString query;
        Values values;
        bool matches;
    } rows[] = {
        {"zazeQueryFindsCyrillicTitle", zazeQuery, {u"Абай жолы"_s}, true},
        {"tokensInDifferentValues", u"абай әуезов"_s, {u"Абай жолы"_s, std::nullopt, u"Мұхтар Әуезов"_s}, true},
        {"queryOfHyphens", u"---"_s, {u"Абай - жолы"_s}, false},
        {"blankQuery", u"   "_s, {u"Абай"_s}, false},
        {"onlyNoneAndBlankValues", u"абай"_s, {std::nullopt, u"  "_s, QString()}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SearchTextMatcher::matchesQuery(row.query, row.values), row.matches);
    }
    EXPECT_FALSE(SearchTextMatcher(u"- _ /"_s).hasTokens());
}

// Missing and blank values leave no variants behind, so even a one-letter query has nothing to
// match.
TEST(SearchTextMatcher, BlankValuesGiveADocumentWithoutVariants)
{
    const SearchTextDocument document(std::nullopt, {std::nullopt, u" "_s}, {std::nullopt, u"\t"_s, QString()});
    EXPECT_TRUE(document.allValueVariants().isEmpty());
    EXPECT_TRUE(document.titleVariants().isEmpty());
    EXPECT_FALSE(SearchTextMatcher(u"а"_s).matchesDocument(document));
}

TEST(SearchTextMatcher, VariantCacheEmptiesOnlyOncePastItsLimit)
{
    SearchTextMatcher::clearVariantCache();
    SearchTextMatcher matcher(u"x"_s); // its own query is the first entry
    // The query made one entry and this loop adds 3999 more, "text 1" to "text 3999", which fills
    // the cache to exactly its limit.
    for (int i = 1; i < SearchTextMatcher::kVariantCacheLimit; ++i)
        matcher.matches({u"text %1"_s.arg(i)});
    ASSERT_EQ(SearchTextMatcher::variantCacheSize(), 4000);
    matcher.matches({u"text %1"_s.arg(1)}); // cached: nothing is added
    EXPECT_EQ(SearchTextMatcher::variantCacheSize(), 4000);
    // At 4000 the cache is at its limit but not past it, so this entry still goes in.
    matcher.matches({u"one more"_s});
    EXPECT_EQ(SearchTextMatcher::variantCacheSize(), 4001);
    // Now 4001 is past the limit: the cache is emptied before the new text is added, which leaves
    // 1.
    matcher.matches({u"the next"_s});
    EXPECT_EQ(SearchTextMatcher::variantCacheSize(), 1);
    // Documents for the index never enter the cache.
    const SearchTextDocument document(u"Абай"_s, {}, {u"Абай"_s});
    EXPECT_EQ(SearchTextMatcher::variantCacheSize(), 1);
}

} // namespace
} // namespace search_text_matcher_test
