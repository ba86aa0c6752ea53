/*
 * Passes literal strings to the free functions of ReaderDisplayText and compares exact results,
 * including characters that do not show on screen. Inline markers are put into one spelling,
 * swapped for numbered placeholders and restored from the list filled on the way. Other cases
 * measure numbers, isolate them in right-to-left text, strip controls and tags, and cut search
 * snippets. Where a table drives a test, the row name goes into the trace so that a failure can be
 * located.
 */
#include "app/models/reader/reader_display_text.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ReaderDisplayText;

namespace {

// Written as code points because the characters are invisible: U+2066 opens a left-to-right
// isolate, U+2069 closes it and U+200F is a right-to-left mark.
const QString lri = QString(QChar(0x2066));
const QString pdi = QString(QChar(0x2069));
const QString rlm = QString(QChar(0x200F));

} // namespace

TEST(ReaderDisplayText, MarkerTokensTakeTheirCanonicalForm)
{
    const struct {
        const char *name;
        QString token;
        // Empty means the token is no marker. Spaces, stars and direction controls are dropped
        // before matching, a Cyrillic look-alike counts as the Latin letter, and a slash on either
        // side closes, so [b/] gives [/B].
        std::optional<QString> canonical;
    } rows[] = {
        {"spacedLowerCase", u"[ b ]"_s, u"[B]"_s},
        {"starred", u"[*B*]"_s, u"[B]"_s},
        {"cyrillicVe", u"[в]"_s, u"[B]"_s},
        {"trailingSlash", u"[b/]"_s, u"[/B]"_s},
        {"leadingSlash", u"[/В]"_s, u"[/B]"_s},
        {"cyrillicI", u"[і]"_s, u"[I]"_s},
        {"term", u"[term]"_s, u"[TERM]"_s},
        {"bidiControlsInside", lri + u"[B]"_s + pdi, u"[B]"_s},
        {"quoteIsNoMarkerHere", u"[QUOTE]"_s, std::nullopt},
        {"otherWord", u"[сілтеме]"_s, std::nullopt},
        {"onlySlash", u"[ / ]"_s, std::nullopt},
        {"onlyStars", u"[**]"_s, std::nullopt},
        {"empty", u"[]"_s, std::nullopt},
        {"noBrackets", u"B"_s, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(canonicalizeInlineMarkerToken(row.token), row.canonical);
    }
}

TEST(ReaderDisplayText, MarkersAreSwappedForNumberedPlaceholdersAndBack)
{
    QStringList markers;
    const QString text = u"[b]Абай[/b] [link 4] [*i*]өлең[i/]"_s;
    const QString guarded = protectInlineMarkers(text, markers);
    // [link 4] is no marker, so it stays and uses up no number; each placeholder number is
    // therefore a position in the list.
    EXPECT_EQ(guarded, u"__TAGMK0__Абай__TAGMK1__ [link 4] __TAGMK2__өлең__TAGMK3__"_s);
    EXPECT_EQ(markers, (QStringList {u"[B]"_s, u"[/B]"_s, u"[I]"_s, u"[/I]"_s}));
    // Restoring gives the canonical spelling from the list, not the one typed: [*i*] comes back as
    // [I] and [i/] as [/I].
    EXPECT_EQ(restoreInlineMarkers(guarded, markers), u"[B]Абай[/B] [link 4] [I]өлең[/I]"_s);

    // The closing bracket is sought at most 34 characters on: 33 between the brackets still make a marker.
    QStringList near;
    EXPECT_EQ(protectInlineMarkers(u"["_s + QString(32, u' ') + u"b]"_s, near), u"__TAGMK0__"_s);
    QStringList far;
    const QString forty = u"["_s + QString(39, u' ') + u"b]"_s;
    EXPECT_EQ(protectInlineMarkers(forty, far), forty);
    EXPECT_TRUE(far.isEmpty());
}

TEST(ReaderDisplayText, NumbersAreMeasuredWithTheirGroupsSeparatorsAndSigns)
{
    const struct {
        const char *name;
        QString text;
        qsizetype start;
        // One past the last character of the number. In "ол 1995." the digits fill 3 to 6, so the
        // end is 7 and the full stop stays out; a comma followed by a space ends the number too,
        // as in "5, 6".
        qsizetype end;
    } rows[] = {
        {"groupSpaceDecimalCommaPercent", u"1 234,5% өсті"_s, 0, 8},
        {"yearRange", u"2019-2020 жж."_s, 0, 9},
        {"commaThenSpace", u"5, 6"_s, 0, 1},
        {"fullStopAfterLastDigit", u"ол 1995."_s, 3, 7},
        {"signedWithNoBreakSpace", u"+7\u00A0777"_s, 0, 6},
        {"spacesBeforeAWord", u"12  кітап"_s, 0, 2},
        {"timeAndArabicPercent", u"10:30\u066A"_s, 0, 6},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(consumeNumber(row.text, row.start), row.end);
    }
}

TEST(ReaderDisplayText, TheRightToLeftFixUpIsolatesNumbersAndMarkersAndMarksGuillemets)
{
    const struct {
        const char *name;
        QString text;
        // Numbers get an isolate and guillemets a mark on both sides, but digits inside a tag are
        // copied and text already isolated is not wrapped again. [B] and [TERM] are isolated, [I]
        // is not.
        QString fixed;
    } rows[] = {
        {"year", u"1995 жылы"_s, lri + u"1995"_s + pdi + u" жылы"_s},
        {"guillemets", u"«Абай»"_s, rlm + u"«"_s + rlm + u"Абай"_s + rlm + u"»"_s + rlm},
        {"alreadyIsolatedDigit", lri + u"2020"_s + pdi + u" ж"_s, lri + u"2020"_s + pdi + u" ж"_s},
        {"boldMarkersWithoutDigits", u"[B]сөз[/B]"_s, lri + u"[B]"_s + pdi + u"сөз"_s + lri + u"[/B]"_s + pdi},
        {"markerAlreadyWrapped", lri + u"[TERM]"_s + pdi, lri + u"[TERM]"_s + pdi},
        {"italicIsNotIsolated", u"[I]сөз[/I] 3"_s, u"[I]сөз[/I] "_s + lri + u"3"_s + pdi},
        {"signedNumber", u"-5 градус"_s, lri + u"-5"_s + pdi + u" градус"_s},
        {"tagsCopiedAsTheyAre", u"<a href=\"2\">7</a>"_s, u"<a href=\"2\">"_s + lri + u"7"_s + pdi + u"</a>"_s},
        {"plainTextUnchanged", u"Сәлем, әлем"_s, u"Сәлем, әлем"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fixRtlMarks(row.text), row.fixed);
    }
}

TEST(ReaderDisplayText, BidiControlsAndHtmlAreRemoved)
{
    EXPECT_EQ(stripBidiControls(u"\u200Fa\u2066b\u2069\uFEFFc\u061Cd\u202Ae\u200Bf\u200Ag"_s), u"abcdef\u200Ag"_s);
    EXPECT_EQ(stripHtml(u"<p>Абай &amp; <b>Шәкәрім</b></p>"_s), u"Абай & Шәкәрім"_s);
}

TEST(ReaderDisplayText, SnippetsCutAroundTheFirstMatch)
{
    const QString head = QString(10, u'а');
    const QString fiveHundred = head + u"кітап"_s + QString(485, u'б');
    const QString atThreeHundred = QString(300, u'а') + u"кітап"_s + QString(195, u'б');
    const QString long150 = QString(150, u'в');
    const struct {
        const char *name;
        QString text;
        QString query;
        // A match keeps up to 45 characters before it and 75 after it, with dots on each cut side;
        // the one at 300 therefore starts at 255. Without a match the first 140 characters are
        // shown, and blank text gives a dash.
        QString snippet;
    } rows[] = {
        {"matchNearTheStart", fiveHundred, u"кітап"_s, head + u"кітап"_s + QString(75, u'б') + u"..."_s},
        {"matchInTheMiddle", atThreeHundred, u"кітап"_s,
            u"..."_s + QString(45, u'а') + u"кітап"_s + QString(75, u'б') + u"..."_s},
        {"matchIgnoresCase", u"Ұлы КІТАП"_s, u"кітап"_s, u"Ұлы КІТАП"_s},
        {"spacesCollapsed", u"  бір \n\t екі  "_s, u"екі"_s, u"бір екі"_s},
        {"noMatchShort", u"қысқа мәтін"_s, u"жоқ"_s, u"қысқа мәтін"_s},
        {"noMatchLong", long150, u"жоқ"_s, QString(140, u'в') + u"..."_s},
        // The collapsed text no longer holds the query's two spaces.
        {"doubleSpaceQuery", u"бір  екі "_s + long150, u"бір  екі"_s, (u"бір екі "_s + long150).first(140) + u"..."_s},
        {"blank", u" \n "_s, u"а"_s, u"—"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(buildSearchSnippet(row.text, row.query), row.snippet);
    }
    EXPECT_EQ(normalizeSearchInput(u"  АБАЙ Жолы \t"_s), u"абай жолы"_s);
}
