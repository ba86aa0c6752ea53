/*
 * Feeds Arabic-script text through the whole post-processing pass and compares the final string.
 * The pass replaces certain words, fixes spacing around punctuation, pairs guillemets, moves
 * degree signs and joins years to their word. As the result is checked after all these steps
 * together, a change in one of them can break rows that look unrelated.
 */
#include "app/utils/cyrillic_to_zaze/kz2zaze_post_processor.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Kz2ZazePostProcessor, FinishesZazeText)
{
    const struct {
        const char *name;
        QString input;
        QString expected;
    } rows[] = {
        {"chinaRenamed", u"قىتاي"_s, u"جۇڭگو"_s},
        {"longestPostFixWins", u"قىتايدىڭ"_s, u"جۇڭگونىڭ"_s},
        {"doubledYaMerged", u"ابييب"_s, u"ابيب"_s},
        {"commaSpacing", u"سوز ،سوز"_s, u"سوز، سوز"_s},
        {"questionMarkLosesSpaceBefore", u"سوز ? سوز"_s, u"سوز? سوز"_s},
        {"decimalPointKept", u"3.5"_s, u"3.5"_s},
        {"clockTimeKept", u"12:30"_s, u"12:30"_s},
        {"fullStopBeforeLetter", u"سوز.سوز"_s, u"سوز. سوز"_s},
        {"httpsAddressKept", u"https://a.kz/b.c:d"_s, u"https://a.kz/b.c:d"_s},
        {"wwwAddressKept", u"www.a.kz"_s, u"www.a.kz"_s},
        {"bareAddressKept", u"a.kz"_s, u"a.kz"_s},
        {"fileNameKept", u"سوز file.txt سوز"_s, u"سوز file.txt سوز"_s},
        {"standardNameKept", u"X.509"_s, u"X.509"_s},
        {"latinColonKept", u"mailto:a@b.kz"_s, u"mailto:a@b.kz"_s},
        {"fullStopAfterLatinBeforeLetter", u"kz.سوز"_s, u"kz. سوز"_s},
        {"fullStopAfterDigitBeforeLetter", u"5.سوز"_s, u"5. سوز"_s},
        {"emailKept", u"سوز: info@example.kz سوز"_s, u"سوز: info@example.kz سوز"_s},
        {"emailLocalPartKept", u"a_.b@c.kz"_s, u"a_.b@c.kz"_s},
        {"fullStopAfterEmailEndsSentence", u"a@b.kz.سوز"_s, u"a@b.kz. سوز"_s},
        {"commaBeforeEmailSpaced", u"سوز،a@b.kz"_s, u"سوز، a@b.kz"_s},
        {"atWithoutLocalPartNoAddress", u"@_.ب"_s, u"@_. ب"_s},
        {"atWithoutDomainNoAddress", u"a_.b@ ب"_s, u"a_. b@ ب"_s},
        {"httpAloneNotAddress", u"http://"_s, u"http: //"_s},
        {"noSpaceBeforeMarker", u"ا،__TAGMK0__"_s, u"ا،__TAGMK0__"_s},
        {"noSpaceBeforeTag", u"ا،<b>"_s, u"ا،<b>"_s},
        {"marksInTagKept", u"<a x=\"1;2\">"_s, u"<a x=\"1;2\">"_s},
        {"spacedSemicolon", u"ا ؛ سوز"_s, u"ا؛ سوز"_s},
        {"semicolonBeforeLetter", u"ا؛ب"_s, u"ا؛ ب"_s},
        {"openingGuillemetsCollapse", u"« « سوز »"_s, u"«سوز»"_s},
        {"closingGuillemetsCollapse", u"«سوز» »"_s, u"«سوز»"_s},
        {"strayClosingDropped", u"ا»ب"_s, u"اب"_s},
        {"closingAtStartOpens", u"»سوز»"_s, u"«سوز»"_s},
        {"unmatchedOpeningRemoved", u"ا « ب"_s, u"ا ب"_s},
        {"openingAtEndCloses", u"ا «"_s, u"ا»"_s},
        {"nestedPairs", u"«ا «ب» ج»"_s, u"«ا «ب» ج»"_s},
        {"severalUnmatchedOpeningsRemoved", u"ا « ب « ج « د"_s, u"ا ب ج د"_s},
        {"outerOpeningUnmatched", u"« ا « ب» ج"_s, u"ا «ب» ج"_s},
        {"collapsePastTheFirstBlock", u"ابابابابا « « سوز »"_s, u"ابابابابا «سوز»"_s},
        {"guillemetInTagIgnored", u"<b «>ا»"_s, u"<b «>ا"_s},
        {"closingAfterLeadingTagOpens", u"<b>»سوز»"_s, u"<b>«سوز»"_s},
        {"underscoreWithoutMarker", u"_ا.ب"_s, u"_ا. ب"_s},
        {"marksPastTheFirstBlock", u"سوز سوز سوز.سوز ؟ب www.a.kz. h.ب"_s, u"سوز سوز سوز. سوز؟ ب www.a.kz. h. ب"_s},
        {"emailPastTheFirstBlock", u"سوز سوز سوز سوز.a_.b@c.kz.ب"_s, u"سوز سوز سوز سوز. a_.b@c.kz. ب"_s},
        {"tagPastTheFirstBlock", u"سوز سوز سوز سوز <b>.</b>.ب"_s, u"سوز سوز سوز سوز <b>.</b>. ب"_s},
        {"degreesCelsius", u"25°C"_s, u"°C25"_s},
        {"degreesCyrillicCelsius", u"25°с"_s, u"°C25"_s},
        {"degreesAlone", u"5°"_s, u"°5"_s},
        {"degreesTwice", u"5°C10°"_s, u"°C5°10"_s},
        {"degreeWithoutNumber", u"ا °C 5"_s, u"ا °C 5"_s},
        {"percentKept", u"25%"_s, u"25%"_s},
        {"yearJoined", u"2024 جىلى"_s, u"2024-جىلى"_s},
        {"yearSpacesCollapsed", u"2024  جىل"_s, u"2024-جىل"_s},
        {"shortNumberSeparated", u"20-جىلى"_s, u"20 جىلى"_s},
        {"yearWordWithSuffixKept", u"2024 جىلىندا"_s, u"2024 جىلىندا"_s},
        {"yearInTagKept", u"<x 2024 جىلى>"_s, u"<x 2024 جىلى>"_s},
    };
    // Guillemets are repaired by position and pairing. A closing one at the start becomes an
    // opening one, an opening one at the end becomes a closing one, and those left without a
    // partner are removed. In "« ا « ب» ج" the inner pair survives and the outer mark goes.
    // Guillemets inside tags do not take part.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A degree sign moves in front of its number with its letter, so "5°C10°" becomes
        // "°C5°10". A four-digit number is joined to the year word by a hyphen, while "20-" before
        // the same word gets a space instead. A year word with a further suffix is left alone.
        EXPECT_EQ(Kz2ZazePostProcessor::postProcess(row.input), row.expected);
    }
}

TEST(Kz2ZazePostProcessor, DenseMarksGrowTheSpacingBuffer)
{
    // One space inserted for every second character: far past the first reserve of an eighth.
    QString input;
    QString expected;
    for (int i = 0; i < 5000; ++i) {
        input += u"ا،"_s;
        // The last comma has no text after it and gets no space, so 10000 characters grow to
        // 14999.
        expected += i + 1 < 5000 ? u"ا، "_s : u"ا،"_s;
    }
    EXPECT_EQ(Kz2ZazePostProcessor::postProcess(input), expected);
}

TEST(Kz2ZazePostProcessor, UnchangedTextIsReturnedAsIs)
{
    // The comma and the exclamation mark are already spaced correctly, so the text is examined for
    // punctuation and still needs no edit.
    const QString text = u"مەن كىتاپ وقىدىم، بۇل وتە جاقسى!"_s;
    // Comparing pointers proves that no copy was made, which comparing the text could not show.
    EXPECT_EQ(Kz2ZazePostProcessor::postProcess(text).constData(), text.constData());
}

} // namespace
