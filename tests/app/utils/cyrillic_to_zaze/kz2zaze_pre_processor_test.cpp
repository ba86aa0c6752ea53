/*
 * Feeds Cyrillic Kazakh text through the whole pre-processing pass and compares the final string.
 * The pass decodes HTML entities, replaces special words, turns quotes into guillemets, rewrites
 * Roman century numerals, repairs Latin look-alike letters and joins numbers to time words. Later
 * steps work on what earlier ones produced, so their order is part of what is checked.
 */
#include "app/utils/cyrillic_to_zaze/kz2zaze_pre_processor.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Kz2ZazePreProcessor, NormalisesCyrillicText)
{
    // A quote opens or closes by the character before it: at the start, after a space, a
    // parenthesis or a dash it opens, otherwise it closes. Hence a space and three quotes give
    // "«»»". Tags are looked through, so in "а<b><i>" followed by a quote the letter "а" decides
    // and the quote closes. Quotes inside tags stay.
    const struct {
        const char *name;
        QString input;
        QString expected;
    } rows[] = {
        {"specialWordIgnoresCase", u"Баспасөз"_s, u"баспа сөз"_s},
        {"dnaWholeWord", u"ДНҚ"_s, u"DNA"_s},
        {"usaBeforeHyphen", u"АҚШ-тың"_s, u"а қ ш-тың"_s},
        {"usaGluedToSuffixKept", u"АҚШтың"_s, u"АҚШтың"_s},
        {"iyaInsideWords", u"сияқты ия"_s, u"сяқты я"_s},
        {"straightQuotesBecomeGuillemets", u"\"кітап\""_s, u"«кітап»"_s},
        {"quoteRunAfterSpace", u"a \"\"\""_s, u"a «»»"_s},
        {"quoteAfterParenthesisOpens", u"(\"a\")"_s, u"(«a»)"_s},
        {"quoteAfterDashOpens", u"—“a”"_s, u"—«a»"_s},
        {"quotesInTagsKept", u"<a href=\"x\">\"a\""_s, u"<a href=\"x\">«a»"_s},
        {"centuryAfterSpace", u"XIX ғасыр"_s, u"19-ғасыр"_s},
        {"centuryCyrillicLetters", u"ХІХ ғасыр"_s, u"19-ғасыр"_s},
        {"centuryLowercaseNumeral", u"xx ғасырда"_s, u"20-ғасырда"_s},
        {"centuryWithHyphen", u"XIX-ғасырдың"_s, u"19-ғасырдың"_s},
        {"centuryOneLetterGrows", u"X ғасыр"_s, u"10-ғасыр"_s},
        {"romanBeforeOtherWordKept", u"XIX кітап"_s, u"XIX кітап"_s},
        {"invalidNumeralBeforeCentury", u"IIII ғасыр"_s, u"IIII ғасыр"_s},
        {"latinXStartingCyrillicWord", u"Xалық"_s, u"Халық"_s},
        {"latinIInsideCyrillicWord", u"кiтап"_s, u"кітап"_s},
        {"latinNumeralNotTouchingCyrillic", u"XIV том"_s, u"XIV том"_s},
        {"fourDigitYear", u"2024 жылы"_s, u"2024-жылы"_s},
        {"twoDigitYearsApart", u"20 жыл"_s, u"20 жыл"_s},
        {"dayAndMonth", u"5 мамыр"_s, u"5-мамыр"_s},
        {"monthWithSuffixApart", u"5 мамырда"_s, u"5 мамырда"_s},
        {"twoSpacesApart", u"5  мамыр"_s, u"5  мамыр"_s},
        {"capitalisedMonthApart", u"5 Мамыр"_s, u"5 Мамыр"_s},
        {"monthThenPunctuation", u"5 мамыр."_s, u"5-мамыр."_s},
        {"lessThanDecoded", u"&lt;b&gt;"_s, u"<b>"_s},
        {"nbspDecodedToSpace", u"a&nbsp;b"_s, u"a b"_s},
        {"quotEntityThenNormalised", u"&quot;кітап&quot;"_s, u"«кітап»"_s},
        {"decimalReference", u"&#1179;"_s, u"қ"_s},
        {"hexadecimalReference", u"&#x4D9;"_s, u"ә"_s},
        {"referenceAboveBmp", u"&#x1F600;"_s, u"😀"_s},
        {"referenceTooLong", u"&#1234567890;"_s, u"&#1234567890;"_s},
        {"referenceAboveUnicode", u"&#x110000;"_s, u"&#x110000;"_s},
        {"referenceWithoutDigits", u"&#;x"_s, u"&#;x"_s},
        {"referenceBadDigit", u"&#12a;"_s, u"&#12a;"_s},
        {"decodedOnce", u"&amp;lt;"_s, u"&lt;"_s},
        {"unknownEntityKept", u"&copy; &"_s, u"&copy; &"_s},
        {"tagSkippedBySpecialWords", u"<ия>ия"_s, u"<ия>я"_s},
        {"quoteAfterTagAtStartOpens", u"<b>\"сөз\""_s, u"<b>«сөз»"_s},
        {"quoteAfterTagReadsWhatCameBefore", u"а<b><i>\"с"_s, u"а<b><i>»с"_s},
        {"quotesAfterTagPastTheFirstBlock", u"сөздер сөздер сөздер <b \"x\">\"a\""_s,
            u"сөздер сөздер сөздер <b \"x\">«a»"_s},
        {"quotesPastTheFirstBlock", u"сөздер сөздер \"кітап\" \"а\""_s, u"сөздер сөздер «кітап» «а»"_s},
        {"decodedGhaynMakesCenturyWord", u"ХІХ &#1171;асыр"_s, u"19-ғасыр"_s},
        {"decodedLetterCompletesCenturyWord", u"ХІХ ғ&#1072;сыр"_s, u"19-ғасыр"_s},
        {"lookalikeNeighboursReadBeforeChange", u"аXx xXа"_s, u"аХx xХа"_s},
        {"timeUnitsPastTheFirstBlock", u"сөздер сөздер 2024 жылы 5 ай"_s, u"сөздер сөздер 2024-жылы 5-ай"_s},
    };
    // A Roman numeral is converted just before the century word, in Latin or Cyrillic letters:
    // "XIX ғасыр" gives "19-ғасыр". "IIII" is no valid numeral and stays. Entities must be decoded
    // first, since "&#1171;асыр" becomes the century word only then. Decoding happens once, so
    // "&amp;lt;" ends as "&lt;" and not as "<".
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Look-alike letters are judged by their original neighbours. In "аXx" the X touches a
        // Cyrillic letter and is replaced, but the x beside it touched a Latin X and stays. Time
        // words join a number over a single space and in exact lowercase form, so "5 Мамыр" and "5
        // мамырда" stay apart.
        EXPECT_EQ(Kz2ZazePreProcessor::preProcess(row.input), row.expected);
    }
}

TEST(Kz2ZazePreProcessor, TextWithoutTriggersChangesOnlyBySpecialWords)
{
    const QString plain = u"Мен кітап оқыдым"_s;
    // The same data pointer means the input came back without a copy.
    EXPECT_EQ(Kz2ZazePreProcessor::preProcess(plain).constData(), plain.constData());
    // These words are split by the special word rules, even though the text has no digits, quotes,
    // tags or entities.
    EXPECT_EQ(Kz2ZazePreProcessor::preProcess(u"бүкіләлем, елорда"_s), u"бүкіл әлем, ел орда"_s);
}

} // namespace
