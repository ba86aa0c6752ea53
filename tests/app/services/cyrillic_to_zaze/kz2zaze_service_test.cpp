/*
 * Checks the conversion of Kazakh Cyrillic text to Arabic script by comparing whole outputs with
 * expected strings. Tables of rows feed two parameterized tests, one for kz2zaze and one for
 * kz2zazeKazakhOnly, which leaves Russian text in Cyrillic. Separate tests then cover empty input,
 * text with nothing to convert, a very long input, and two threads converting at once.
 */
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The name ends up in the test's name, so within one table it must be unique and made of ASCII
// letters and digits; GoogleTest rejects duplicates and characters such as spaces or hyphens.
struct Row {
    const char *name;
    QString input;
    QString expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in Row's
// namespace.
void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}

std::string rowName(const testing::TestParamInfo<Row> &info)
{
    return info.param.name;
}

class Kz2ZazeConversion : public testing::TestWithParam<Row> { };

TEST_P(Kz2ZazeConversion, ConvertsAsTheRulesSay)
{
    const Row &row = GetParam();
    EXPECT_EQ(Kz2ZazeService::kz2zaze(row.input), row.expected);
}

// Several rows are pairs that differ in one condition: хабарі gets no hamza but халі does, and
// фильмі gets none but фөр does. A change to one rule needs both halves to pass.
const Row kWords[] = {
    // A soft vowel and no softness mark: the word starts with a hamza.
    {"bilimTakesHamza", u"білім"_s, u"ءبىلىم"_s},
    {"omirTakesHamza", u"өмір"_s, u"ءومىر"_s},
    {"uiTakesHamza", u"үй"_s, u"ءۇي"_s},
    {"kitapSoftnessMarkNoHamza", u"кітап"_s, u"كىتاپ"_s},
    {"salemSoftnessMarkNoHamza", u"сәлем"_s, u"سالەم"_s},
    {"kazakstanNoSoftVowel", u"Қазақстан"_s, u"قازاقستان"_s},
    {"mugalimHardConsonantFirst", u"мұғалім"_s, u"مۇعالىم"_s},
    {"gylymiHardConsonantFirst", u"ғылымі"_s, u"عىلىمى"_s},
    {"filmiEfWithoutStrongVowel", u"фильмі"_s, u"فيلمى"_s},
    {"forEfWithStrongVowel", u"фөр"_s, u"ءفور"_s},
    {"khabariKhaNotHal", u"хабарі"_s, u"حابارى"_s},
    {"khaliStartsWithHal", u"халі"_s, u"ءحالى"_s},
    {"birovVeAfterO", u"біров"_s, u"ءبىروۆ"_s},
    {"bilvVeAfterL", u"білв"_s, u"بىلۆ"_s},
    {"propusiLoanwordPrefix", u"пропусі"_s, u"پروپۋسى"_s},
    {"tsirkTse", u"цирк"_s, u"تسيرك"_s},
    {"oyuYu", u"ою"_s, u"ويۋ"_s},
    {"biyMergesYa", u"бий"_s, u"بي"_s},
    {"iyuMergesYa", u"ию"_s, u"يۋ"_s},
    {"yozhYo", u"ёж"_s, u"يوج"_s},
    {"ayaYa", u"ая"_s, u"ايا"_s},
    {"aevYeBeforeVe", u"аев"_s, u"ايەۆ"_s},
    {"evYeAlone", u"ев"_s, u"ەۆ"_s},
    {"signsOnlyDropped", u"2ь"_s, u"2"_s},
    {"curlyApostrophes", u"‘кітап’"_s, u"'كىتاپ'"_s},
    {"curlyQuotes", u"“кітап”"_s, u"«كىتاپ»"_s},
    {"straightQuotes", u"\"кітап\""_s, u"«كىتاپ»"_s},
    {"hyphenSplitsSegments", u"2-сынып"_s, u"2-سىنىپ"_s},
    {"doubleHyphenKept", u"ақ--қара"_s, u"اق--قارا"_s},
};
INSTANTIATE_TEST_SUITE_P(Words, Kz2ZazeConversion, testing::ValuesIn(kWords), rowName);

// A numeral typed in Cyrillic look-alikes comes out in Latin capitals, and before ғасыр it becomes
// digits with a hyphen: X + IX is 10 + 9, so 19. Only canonical spellings count, so IIII is merely
// copied, while Mix reads as M + IX and becomes MIX. A stray look-alike follows its neighbours:
// the Latin a in кітaп is read as Cyrillic, the Cyrillic Т in HOТEL is written as Latin.
const Row kNumeralsAndLookalikes[] = {
    {"cyrillicRomanNineteen", u"ХІХ"_s, u"XIX"_s},
    {"cyrillicRomanWithComma", u"ХІХ,"_s, u"XIX,"_s},
    {"romanInParentheses", u"(XIV)"_s, u"(XIV)"_s},
    {"loneCapitalIIsNumeral", u"І"_s, u"I"_s},
    {"loneCapitalEmIsLetter", u"М"_s, u"م"_s},
    {"latinWordSpellingNumeral", u"Mix"_s, u"MIX"_s},
    {"nonCanonicalNumeralCopied", u"IIII"_s, u"IIII"_s},
    {"lowercaseNumeralCopied", u"xiv"_s, u"xiv"_s},
    {"latinWordCopied", u"Hello"_s, u"Hello"_s},
    {"lowercaseLookalikeReadAsKazakh", u"кітaп"_s, u"كىتاپ"_s},
    {"uppercaseLookalikeWrittenLatin", u"HOТEL"_s, u"HOTEL"_s},
    {"centuryWithSpace", u"XIX ғасыр"_s, u"19-عاسىر"_s},
    {"centuryCyrillicLetters", u"ХІХ ғасыр"_s, u"19-عاسىر"_s},
    {"centuryWithHyphen", u"XIX-ғасырдың"_s, u"19-عاسىردىڭ"_s},
    {"romanBeforeOtherWordStays", u"XIX кітап"_s, u"XIX كىتاپ"_s},
    {"latinXStartingCyrillicWord", u"Xалық"_s, u"حالىق"_s},
};
INSTANTIATE_TEST_SUITE_P(NumeralsAndLookalikes, Kz2ZazeConversion, testing::ValuesIn(kNumeralsAndLookalikes), rowName);

// Tags and TAGMK markers come through untouched, Cyrillic attributes included. A less-than sign
// that is never closed protects everything after it. Character references are decoded before tags
// are looked for, so an escaped tag is protected as well.
const Row kProtectedSpans[] = {
    {"tagsKept", u"<b>кітап</b>"_s, u"<b>كىتاپ</b>"_s},
    {"tagWithCyrillicAttribute", u"<span title=\"кітап\">өмір</span>"_s, u"<span title=\"кітап\">ءومىر</span>"_s},
    {"markerKept", u"__TAGMK0__"_s, u"__TAGMK0__"_s},
    {"markerGluedToWord", u"__TAGMK12__кітап"_s, u"__TAGMK12__كىتاپ"_s},
    {"loneLessThanProtectsTheRest", u"a < кітап"_s, u"a < кітап"_s},
    {"decodedTagKept", u"&lt;b&gt;кітап"_s, u"<b>كىتاپ"_s},
    {"decodedLessThanProtectsTheRest", u"&lt;кітап"_s, u"<кітап"_s},
};
INSTANTIATE_TEST_SUITE_P(ProtectedSpans, Kz2ZazeConversion, testing::ValuesIn(kProtectedSpans), rowName);

// A year such as 2024 is joined to жылы and a day to its month, but 20 жыл keeps its space.
// References are decoded once only, so a doubly escaped one still ends as a reference. The comma
// in кітап,дәптер gains a space, while the points in 3.5, X.509, file.txt and the addresses do
// not.
const Row kSentences[] = {
    {"yearAndPunctuation", u"Мен 2024 жылы кітап оқыдым, бұл өте жақсы!"_s,
        u"مەن 2024-جىلى كىتاپ وقىدىم، بۇل وتە جاقسى!"_s},
    {"decimalReference", u"&#1179;азақ"_s, u"قازاق"_s},
    {"hexadecimalReference", u"с&#x4D9;лем"_s, u"سالەم"_s},
    {"hexadecimalReferenceAlone", u"&#x4D9;"_s, u"ءا"_s},
    {"ampersandDecodedOnce", u"&amp;lt;"_s, u"&lt;"_s},
    {"specialWordSplit", u"Баспасөз"_s, u"باسپا ءسوز"_s},
    {"commaGetsSpaceAfter", u"кітап,дәптер"_s, u"كىتاپ، داپتەر"_s},
    {"loneQuestionMarkLosesSpaceBefore", u"кітап ? иә"_s, u"كىتاپ? ءيا"_s},
    {"decimalNumberKeepsPoint", u"3.5 кг"_s, u"3.5 كگ"_s},
    {"urlKept", u"https://zelmora.kz/a.b кітап"_s, u"https://zelmora.kz/a.b كىتاپ"_s},
    {"emailKept", u"Хат жазыңыз: info@example.kz мекенжайына."_s, u"حات جازىڭىز: info@example.kz مەكەنجايىنا."_s},
    {"fileNameKept", u"Файл: file.txt ашылды."_s, u"فايل: file.txt اشىلدى."_s},
    {"standardNameKept", u"Сертификат X.509 стандарты."_s, u"سەرتيفيكات X.509 ستاندارتى."_s},
    {"twoDigitYearKeptApart", u"20 жыл"_s, u"20 جىل"_s},
    {"dayJoinedToMonth", u"5 мамыр"_s, u"5-مامىر"_s},
    {"degreesCelsius", u"25°C жылы"_s, u"°C25 جىلى"_s},
    {"chinaRenamed", u"қытай"_s, u"جۋڭگو"_s},
    {"lineBreaksKept", u"кітап\r\nөмір\tбілім"_s, u"كىتاپ\r\nءومىر\tءبىلىم"_s},
};
INSTANTIATE_TEST_SUITE_P(Sentences, Kz2ZazeConversion, testing::ValuesIn(kSentences), rowName);

// Plain words are written on the fly; these mix them with words that need a second look.
const Row kSegmentMixes[] = {
    {"hamzaWordAfterPlainWord", u"кітап білім"_s, u"كىتاپ ءبىلىم"_s},
    {"hamzaAfterOpeningParenthesis", u"(білім)"_s, u"(ءبىلىم)"_s},
    {"uppercaseWordThatIsNoNumeral", u"МЕКТЕП"_s, u"مەكتەپ"_s},
    {"numeralBetweenWords", u"кітап ХІХ кітап"_s, u"كىتاپ XIX كىتاپ"_s},
    {"latinWordBetweenWords", u"кітап Hello кітап"_s, u"كىتاپ Hello كىتاپ"_s},
    {"dashAboveTheTablesInsideWord", u"кі—тап"_s, u"كى—تاپ"_s},
    {"underscoreInsideWord", u"кі_тап"_s, u"كى_تاپ"_s},
    {"mergedYaAtSegmentStart", u"бий ию"_s, u"بي يۋ"_s},
    {"yeAfterAInsideWord", u"таев"_s, u"تايەۆ"_s},
    {"signBetweenAAndYe", u"аьев"_s, u"ايەۆ"_s},
    {"signAndCommaOnly", u"ь,"_s, u","_s},
    {"hamzaWordsOnTwoLines", u"білім\nөмір"_s, u"ءبىلىم\nءومىر"_s},
};
INSTANTIATE_TEST_SUITE_P(SegmentMixes, Kz2ZazeConversion, testing::ValuesIn(kSegmentMixes), rowName);

class Kz2ZazeKazakhOnlyConversion : public testing::TestWithParam<Row> { };

TEST_P(Kz2ZazeKazakhOnlyConversion, ConvertsOnlyKazakh)
{
    const Row &row = GetParam();
    EXPECT_EQ(Kz2ZazeService::kz2zazeKazakhOnly(row.input), row.expected);
}

// The choice is made per sentence, then again for a closed pair of parentheses: (ДНК) and
// (стартап) stay Cyrillic inside a converted sentence, while (ҚР), with a letter Russian lacks, is
// converted. A line break, or a full stop before a closing guillemet, ends the sentence, so what
// follows is judged by itself.
const Row kKazakhOnly[] = {
    {"russianSentenceKept", u"Это очень хорошо."_s, u"Это очень хорошо."_s},
    {"kazakhAfterRussian", u"Это очень хорошо. Мен кітап оқыдым."_s, u"Это очень хорошо. مەن كىتاپ وقىدىم."_s},
    {"commonKazakhWordsOnly", u"мен де бар"_s, u"مەن دە بار"_s},
    {"unknownWordsConverted", u"тамаша"_s, u"تاماشا"_s},
    {"abbreviationKept", u"Мен (ДНК) оқыдым."_s, u"مەن (ДНК) وقىدىم."_s},
    {"kazakhAbbreviationConverted", u"Мен (ҚР) оқыдым."_s, u"مەن (قر) وقىدىم."_s},
    {"russianTermKept", u"Біз (стартап) құрдық."_s, u"ءبىز (стартап) قۇردىق."_s},
    {"russianWordsKept", u"Мен (это очень) оқыдым."_s, u"مەن (это очень) وقىدىم."_s},
    {"lineBreakEndsSentence", u"Это хорошо.\nМен де бар"_s, u"Это хорошо.\nمەن دە بار"_s},
    {"guillemetClosesSentence", u"Мен айттым: «Бәрі жақсы.» Это хорошо."_s,
        u"مەن ايتتىم: «ءبارى جاقسى.» Это хорошо."_s},
    {"unclosedParenthesisConverted", u"Мен (оқыдым"_s, u"مەن (وقىدىم"_s},
};
INSTANTIATE_TEST_SUITE_P(Sentences, Kz2ZazeKazakhOnlyConversion, testing::ValuesIn(kKazakhOnly), rowName);

TEST(Kz2ZazeService, EmptyTextGivesEmptyText)
{
    // isEmpty is true for null and empty strings alike, so these checks leave open which of the
    // two comes back.
    EXPECT_TRUE(Kz2ZazeService::kz2zaze(QString()).isEmpty());
    EXPECT_TRUE(Kz2ZazeService::kz2zaze(u""_s).isEmpty());
    EXPECT_TRUE(Kz2ZazeService::kz2zazeKazakhOnly(QString()).isEmpty());
}

TEST(Kz2ZazeService, TextWithoutCyrillicIsUnchanged)
{
    const QString text = u"Zelmora 2.0 (beta) - see www.zelmora.kz"_s;
    EXPECT_EQ(Kz2ZazeService::kz2zaze(text), text);
}

TEST(Kz2ZazeService, LongTextsGrowTheWorkBuffers)
{
    // Far past the first buffer sizes, with growth in the letter, spacing and replacing steps.
    QString input;
    // Each round adds 24 UTF-16 units to the input and 30 here: one hamza, a space after each of
    // four commas, and one more letter for ция. Only білім takes a hamza, because өмір and үй
    // follow a comma directly and do not start a segment.
    QString expected;
    for (int i = 0; i < 3000; ++i) {
        input += u"білім,өмір,үй а,а,а ция "_s;
        expected += u"ءبىلىم، ومىر، ۇي ا، ا، ا تسيا "_s;
    }
    EXPECT_EQ(Kz2ZazeService::kz2zaze(input), expected);
}

TEST(Kz2ZazeService, ConcurrentCallsGiveTheSameResults)
{
    std::vector<QString> texts;
    for (const Row &row : kWords)
        texts.push_back(row.input);
    for (const Row &row : kSentences)
        texts.push_back(row.input);
    QString longText;
    for (int i = 0; i < 500; ++i)
        longText += u"Мен 2024 жылы «кітап» оқыдым, бұл өте жақсы! <b>ХІХ ғасыр</b> "_s;
    texts.push_back(longText);
    std::vector<QString> expected;
    for (const QString &text : texts)
        expected.push_back(Kz2ZazeService::kz2zaze(text));

    std::vector<QString> results[2];
    // Round 0 stores the results; later rounds append only when a result differs. A late mismatch
    // therefore makes the vector longer than texts and trips the size checks after the joins.
    auto work = [&](int thread) {
        for (int round = 0; round < 20; ++round) {
            for (size_t i = 0; i < texts.size(); ++i) {
                // Alternate sizes so that each thread's buffers grow while the other converts.
                const size_t k = (thread == 0) ? i : texts.size() - 1 - i;
                const QString zaze = Kz2ZazeService::kz2zaze(texts[k]);
                if (round == 0)
                    results[thread].push_back(zaze);
                else if (zaze != expected[k])
                    results[thread].push_back(u"mismatch"_s);
            }
        }
    };
    // The closure refers to this test's locals, so both threads must be joined before results is
    // read or the test returns.
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    ASSERT_EQ(results[0].size(), texts.size());
    ASSERT_EQ(results[1].size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(results[0][i], expected[i]);
        // Thread 1 took the texts backwards: with 48 texts, its result for text 0 is at index 47.
        EXPECT_EQ(results[1][texts.size() - 1 - i], expected[i]);
    }
}

} // namespace
