/*
 * Checks a replacer that scans text once and swaps the longest matching key at each place, leaving
 * tags and __TAGMK markers as they are. Three rule sets are shared by one table of cases, and
 * separate tests cover text without a match and output much longer than the input.
 */
#include "app/utils/cyrillic_to_zaze/fast_trie_replacer.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Rule = FastTrieReplacer::Rule;
using CaseMode = FastTrieReplacer::CaseMode;

TEST(FastTrieReplacer, ReplacesAsTheRulesSay)
{
    // The keys overlap on purpose. In "abcab" the longest key "abc" gives Y, then "ab" gives X.
    // The rule from "a" to "aa" would never end if replacements were scanned again.
    const FastTrieReplacer sensitive(
        {{u"ab"_s, u"X"_s}, {u"abc"_s, u"Y"_s}, {u"a"_s, u"aa"_s}, {u"“q"_s, u"Q"_s}}, CaseMode::Sensitive);
    // Keys of two units and more: the start filter and the span search decide where to look.
    const FastTrieReplacer longer(
        {{u"ab"_s, u"X"_s}, {u"abc"_s, u"Y"_s}, {u"q_r"_s, u"U"_s}, {u"qr"_s, u"V"_s}}, CaseMode::Sensitive);
    // The third field limits a rule to whole words. In "балы" the key "бал" is followed by a
    // letter and is dropped, so the shorter "ба" matches and gives "1лы". A hyphen or a Latin
    // letter counts as a word edge here. An empty key never matches, and of two equal keys the
    // later one wins.
    const FastTrieReplacer insensitive(
        {{u"ба"_s, u"1"_s}, {u"бал"_s, u"2"_s, true}, {u"ақш"_s, u"а қ ш"_s, true}, {u"ия"_s, u"я"_s},
            {u"ия"_s, u"Я"_s}, {QString(), u"never"_s}, {u"kx"_s, u"Q"_s}},
        CaseMode::Insensitive);
    const struct {
        const char *name;
        // A reference, so the replacers above must outlive the table.
        const FastTrieReplacer &replacer;
        QString input;
        QString expected;
    } rows[] = {
        {"longestKeyWins", sensitive, u"abcab"_s, u"YX"_s},
        {"replacementNotScannedAgain", sensitive, u"za"_s, u"zaa"_s},
        {"keyAboveRootTable", sensitive, u"“q"_s, u"Q"_s},
        {"caseKeptWhenSensitive", sensitive, u"AB"_s, u"AB"_s},
        {"tagSkipped", sensitive, u"<ab>ab"_s, u"<ab>X"_s},
        {"unclosedTagSkipsTheRest", sensitive, u"ab<ab"_s, u"X<ab"_s},
        {"markerSkipped", sensitive, u"__TAGMK7__ab"_s, u"__TAGMK7__X"_s},
        {"wholeWordAfterHyphen", insensitive, u"АҚШ-тың"_s, u"а қ ш-тың"_s},
        {"wholeWordGluedToSuffix", insensitive, u"АҚШтың"_s, u"АҚШтың"_s},
        {"wholeWordAfterLatin", insensitive, u"xАҚШ"_s, u"xа қ ш"_s},
        {"wholeWordDroppedShorterKept", insensitive, u"балы"_s, u"1лы"_s},
        {"wholeWordAlone", insensitive, u"бал"_s, u"2"_s},
        {"laterRuleWithSameKeyWins", insensitive, u"сИЯқты"_s, u"сЯқты"_s},
        {"foldedFromAboveTheTable", insensitive, u"\u212Ax"_s, u"Q"_s}, // the Kelvin sign lowercases to k
        {"keyAtTheVeryEnd", insensitive, u"бия"_s, u"бЯ"_s},
        {"twoUnitKeyAtTheVeryEnd", longer, u"zzzab"_s, u"zzzX"_s},
        {"matchesSideBySide", longer, u"abxabcxab"_s, u"XxYxX"_s},
        {"tagAtTheEndOfTheFirstBlock", longer, u"zzzzzzz<ab>ab"_s, u"zzzzzzz<ab>X"_s},
        {"tagAtTheStartOfTheSecondBlock", longer, u"zzzzzzzz<ab>ab"_s, u"zzzzzzzz<ab>X"_s},
        {"matchTouchingTags", longer, u"ab<x>abc<y>ab"_s, u"X<x>Y<y>X"_s},
        {"keyRunsOverUnderscore", longer, u"zq_rqr_"_s, u"zUV_"_s},
        {"keyAfterLoneUnderscore", longer, u"_ab_abc"_s, u"_X_Y"_s},
        {"markerThenTwoUnitKey", longer, u"__TAGMK1__ab"_s, u"__TAGMK1__X"_s},
    };
    // The rows with seven and eight leading z put the "<" at index 7 and index 8, on either side
    // of an eight-character boundary. In "zq_rqr_" the underscore belongs to a key and must not be
    // taken for the start of a marker.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.replacer.replace(row.input), row.expected);
    }
}

TEST(FastTrieReplacer, ReturnsTheSameTextWhenNothingMatches)
{
    const FastTrieReplacer replacer({{u"ия"_s, u"я"_s}}, CaseMode::Insensitive);
    const QString text = u"кітап"_s;
    // Equal data pointers show that the input was handed back without building a new string.
    EXPECT_EQ(replacer.replace(text).constData(), text.constData());
    EXPECT_TRUE(replacer.replace(QString()).isEmpty());
}

TEST(FastTrieReplacer, LongTextWithManyMatches)
{
    // Every match lengthens the text: the output buffer must grow past its first reserve.
    const FastTrieReplacer replacer({{u"a"_s, u"<x>"_s.replace(u'<', u'[')}}, CaseMode::Sensitive);
    // 20000 characters become 60000, since each "a" turns into the three characters "[x>".
    const QString text(20000, u'a');
    QString expected;
    for (int i = 0; i < 20000; ++i)
        expected += u"[x>"_s;
    EXPECT_EQ(replacer.replace(text), expected);
}

} // namespace
