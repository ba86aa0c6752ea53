/*
 * Checks how written Kazakh text is turned into speakable words before any sounds are made. The
 * tests go from the inside out: number words on their own, then the step that reads ordinals and
 * list markers, then normalizeKazakhText as a whole. The ordinal step leaves alone the numbers it
 * does not recognise, and the later number steps read those as cardinals, so the same input can
 * have different expected results in the two kinds of test. The functions are called with plain
 * text and share no state here; larger tables run through expectRows.
 */
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "app/services/read_aloud/zelmora_tts_ordinals.h"
#include "app/services/read_aloud/zelmora_tts_words.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString normalize(const QString &text, bool punctuationProsody = false)
{
    return ZelmoraTtsG2p::normalizeKazakhText(text, punctuationProsody);
}

struct NumberRow {
    qint64 n;
    const char16_t *words;
};

// A thousand is мың without a leading бір, also inside a larger number: 1'001'000 is бір миллион
// мың. Million and milliard do take бір. Words reach up to 999'999'999'999, and from thirteen
// digits on the number is read digit by digit. The smallest qint64 is a case of its own because
// its positive value does not fit in the type, yet all nineteen digits must be read after минус.
TEST(ZelmoraTtsG2pNumbers, CardinalsUseMyngWithoutBir)
{
    const NumberRow rows[] = {
        {0, u"нөл"},
        {100, u"жүз"},
        {1000, u"мың"},
        {1001, u"мың бір"},
        {2000, u"екі мың"},
        {1'000'000, u"бір миллион"},
        {1'001'000, u"бір миллион мың"},
        {1'000'000'000, u"бір миллиард"},
        {999'999'999'999,
            u"тоғыз жүз тоқсан тоғыз миллиард тоғыз жүз тоқсан тоғыз миллион тоғыз жүз тоқсан тоғыз мың тоғыз жүз "
            u"тоқсан тоғыз"},
        {1'000'000'000'000, u"бір нөл нөл нөл нөл нөл нөл нөл нөл нөл нөл нөл нөл"},
        {-5, u"минус бес"},
        {std::numeric_limits<qint64>::min(),
            u"минус тоғыз екі екі үш үш жеті екі нөл үш алты сегіз бес төрт жеті "
            u"жеті бес сегіз нөл сегіз"},
    };
    for (const NumberRow &row : rows) {
        SCOPED_TRACE(row.n);
        EXPECT_EQ(ZelmoraTtsWords::intToKazakh(row.n), QString::fromUtf16(row.words));
    }
}

// Only the last word takes the ordinal ending, and its stem may change, as in қырық and қырқыншы.
// The ending fits the word it joins, so numbers above the cardinal range, read digit by digit, get
// it on their last digit.
TEST(ZelmoraTtsG2pNumbers, OrdinalsAndCalendarYears)
{
    EXPECT_EQ(ZelmoraTtsWords::ordinalKazakh(40), u"қырқыншы"_s);
    EXPECT_EQ(ZelmoraTtsWords::ordinalKazakh(0), u"нөлінші"_s);
    EXPECT_EQ(ZelmoraTtsWords::ordinalKazakh(1000), u"мыңыншы"_s);
    EXPECT_EQ(ZelmoraTtsWords::ordinalKazakh(-5), u"минус бесінші"_s);
    EXPECT_TRUE(ZelmoraTtsWords::ordinalKazakh(999'999'999'999).endsWith(u" тоғызыншы"_s));
    EXPECT_EQ(
        ZelmoraTtsWords::ordinalKazakh(1'000'000'000'003), u"бір нөл нөл нөл нөл нөл нөл нөл нөл нөл нөл нөл үшінші"_s);

    // A calendar year says the бір that the cardinal leaves out: 1991 begins with бір мың as a
    // year but with мың as a plain number. Years below 1000 have no thousand part at all.
    EXPECT_EQ(ZelmoraTtsWords::calendarYearWords(1991), u"бір мың тоғыз жүз тоқсан бірінші"_s);
    EXPECT_EQ(ZelmoraTtsWords::calendarYearWords(1999), u"бір мың тоғыз жүз тоқсан тоғызыншы"_s);
    EXPECT_EQ(ZelmoraTtsWords::calendarYearWords(2000), u"екі мыңыншы"_s);
    EXPECT_EQ(ZelmoraTtsWords::calendarYearWords(988), u"тоғыз жүз сексен сегізінші"_s);
    EXPECT_EQ(ZelmoraTtsWords::intToKazakh(1991), u"мың тоғыз жүз тоқсан бір"_s);
}

// A numeral must be written in its standard form: IIII and IC are refused although their letters
// are valid. XIV is 10 + 4, and MMMCMXCIX is 3000 + 900 + 90 + 9.
TEST(ZelmoraTtsG2pNumbers, ParseRomanNumeralAcceptsCanonicalCapitalsOnly)
{
    EXPECT_EQ(ZelmoraTtsOrdinals::parseRomanNumeral(u"XIV"_s), 14);
    EXPECT_EQ(ZelmoraTtsOrdinals::parseRomanNumeral(u"MMMCMXCIX"_s), 3999);
    for (const QString &text : {u""_s, u"IIII"_s, u"IC"_s, u"iv"_s, u"ABC"_s}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(ZelmoraTtsOrdinals::parseRomanNumeral(text).has_value());
    }
}

struct TextRow {
    const char16_t *input;
    const char16_t *expected;
};

// Runs a conversion over a table of inputs. The strings are compared as UTF-8 so that a failure
// prints readable text, and the trace names the failing input.
void expectRows(const std::initializer_list<TextRow> &rows, QString (*convert)(const QString &))
{
    for (const TextRow &row : rows) {
        const QString input = QString::fromUtf16(row.input);
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(convert(input).toStdString(), QString::fromUtf16(row.expected).toStdString());
    }
}

// expectRows takes a pointer to a function with one parameter. Default arguments are not part of a
// function's type, so normalize itself does not fit.
QString normalizeDefault(const QString &text)
{
    return normalize(text);
}

// The word after the number decides how it is read. Before жылы it is a calendar year and becomes
// an ordinal, while 1000 жыл бойы and 2000 жыл бұрын are spans of time and stay cardinal. A day
// before a month name is an ordinal, but 32 cannot be a day and is read as a plain number.
TEST(ZelmoraTtsG2pNormalize, YearsDatesAndCaseEndings)
{
    // The hyphen before an ending disappears and the ending joins the number word: 5-ке becomes
    // беске. The endings -ші and -шы ask for an ordinal, and letters after them are kept, so
    // 5-шісі becomes бесіншісі.
    expectRows(
        {
            {u"2024 жылы", u"екі мың жиырма төртінші жылы"},
            {u"2024-жылы", u"екі мың жиырма төртінші жылы"},
            {u"2024жылы", u"екі мың жиырма төртінші жылы"},
            {u"1991-ші жылы", u"бір мың тоғыз жүз тоқсан бірінші жылы"},
            {u"988 жылы", u"тоғыз жүз сексен сегізінші жылы"},
            {u"1000 жыл бойы", u"мың жыл бойы"},
            {u"2000 жыл бұрын", u"екі мың жыл бұрын"},
            {u"1990 ж.", u"бір мың тоғыз жүз тоқсаныншы жылы"},
            {u"1990 Ж.", u"бір мың тоғыз жүз тоқсаныншы жылы"},
            {u"1990 жж.", u"бір мың тоғыз жүз тоқсаныншы жылдары"},
            {u"16 желтоқсан", u"он алтыншы желтоқсан"},
            {u"1-мамыр", u"бірінші мамыр"},
            {u"5 ақпанда", u"бесінші ақпанда"},
            {u"32 қазан", u"отыз екі қазан"},
            {u"5-ші сынып", u"бесінші сынып"},
            {u"5-шісі", u"бесіншісі"},
            {u"5-ке", u"беске"},
            {u"10-нан", u"оннан"},
        },
        normalizeDefault);
}

// Comma and point both start a decimal fraction, whose digit count names the denominator: 3,14 is
// fourteen of a hundred and 3,05 is five of a hundred. The seven digits after the point in
// 2.1234567 are read one by one. A comma does not group thousands, so 1,000,000 is read as 1,000
// followed by a separate zero.
TEST(ZelmoraTtsG2pNormalize, NumbersPercentsTimesAndSigns)
{
    // Context matters for leading zeros: 007 inside a sentence is a cardinal, but alone on its
    // line it is taken as an item number and becomes an ordinal. In a time the zero of 05 is
    // dropped, while 00 after the colon is read as two zeros. The thirteen digits of 1234567890123
    // are split after the twelfth, so 123456789012 is read first and then 3.
    expectRows(
        {
            {u"3,14", u"үш бүтін жүзден он төрт"},
            {u"3.14", u"үш бүтін жүзден он төрт"},
            {u"3,05", u"үш бүтін жүзден бес"},
            {u"7,0", u"жеті бүтін оннан нөл"},
            {u"2.1234567", u"екі бүтін бір екі үш төрт бес алты жеті"},
            {u"25%", u"жиырма бес пайыз"},
            {u"2,5 %", u"екі бүтін оннан бес пайыз"},
            {u"агент 007 келді", u"агент жеті келді"},
            {u"007", u"жетінші"},
            {u"00:30", u"нөл отыз"},
            {u"10:00", u"он нөл нөл"},
            {u"10:05", u"он бес"},
            {u"99:99", u"тоқсан тоғыз тоқсан тоғыз"},
            {u"10:05-ке дейін", u"он беске дейін"},
            {u"-5°F", u"минус бес градус Фаренгейт"},
            {u"$100", u"доллар жүз"},
            {u"№ 5", u"нөмірі бес"},
            {u"2+3", u"екі қосу үш"},
            {u"12 тг.", u"он екі теңге"},
            {u"1 000 000", u"бір миллион"},
            {u"1,000,000", u"бір бүтін мыңнан нөл , нөл"},
            {u"1234567890123", u"жүз жиырма үш миллиард төрт жүз елу алты миллион жеті жүз сексен тоғыз мың он екі үш"},
            {u"5 млн адам", u"бес миллион адам"},
            {u"5млрд.", u"бес миллиард"},
        },
        normalizeDefault);
}

// An abbreviation may depend on what follows: мыс. becomes мысалы before a word but stays when it
// stands alone. Square brackets are removed together with their content. Round brackets turn into
// commas where they meet other words, without doubling a comma already there or adding one before
// a dash, and an empty pair vanishes. Wide and curly marks are brought to their plain forms.
TEST(ZelmoraTtsG2pNormalize, DottedAbbreviationsTagsAndPunctuation)
{
    expectRows(
        {
            {u"т.с.с.", u"тағы сол сияқты"},
            {u"Т. б.", u"тағы басқа"},
            {u"мыс. сөз", u"мысалы сөз"},
            {u"мыс.", u"мыс."},
            {u"[!NOTE] мәтін", u"мәтін"},
            {u"а [б] в", u"а в"},
            {u"...", u"…"},
            {u"а -- б", u"а — б"},
            {u"а - б", u"а—б"},
            {u"«сөз»", u"\"сөз\""},
            {u"( )", u""},
            {u"сөз (бір) сөз", u"сөз, бір, сөз"},
            {u"(бір) сөз", u"бір, сөз"},
            {u"сөз (бір) — сөз", u"сөз, бір — сөз"},
            {u"сөз (бір),, сөз", u"сөз, бір, сөз"},
            {u"сөз\u3002 ‘a’ ，b？", u"сөз. 'a' ,b?"},
        },
        normalizeDefault);
    // With prosody on, the brackets must survive, because this step would otherwise replace them
    // with commas.
    EXPECT_EQ(normalize(u"сөз (бір) сөз"_s, true), u"сөз (бір) сөз"_s);
}

// Digits grouped by threes are one number, as the text display isolates them; other spacing keeps the numbers apart.
TEST(ZelmoraTtsG2pNormalize, DigitsGroupedByThreesAreOneNumber)
{
    // A group separator is a single space, U+00A0 or U+202F, and the groups after the first must
    // have exactly three digits. Two spaces, a tab or a group of four digits break the number, as
    // in 1 0000, and 2024 2025 stays two numbers because its first group is too long. Fractions,
    // endings, units and ranges apply to the joined value, so 21 000-шы is the ordinal of 21000.
    expectRows(
        {
            {u"1 250", u"мың екі жүз елу"},
            {u"1\u00A0234\u00A0567 адам", u"бір миллион екі жүз отыз төрт мың бес жүз алпыс жеті адам"},
            {u"12\u202F000", u"он екі мың"},
            {u"1\u202F000\u202F000 кг", u"бір миллион килограмм"},
            {u"5 000–10 000 кг", u"бес мыңнан он мыңға дейін килограмм"},
            {u"1 250,5", u"мың екі жүз елу бүтін оннан бес"},
            {u"21 000-шы", u"жиырма бір мыңыншы"},
            {u"1 000-ға", u"мыңға"},
            {u"1 000 %", u"мың пайыз"},
            {u"999 999 999 999",
                u"тоғыз жүз тоқсан тоғыз миллиард тоғыз жүз тоқсан тоғыз миллион тоғыз жүз тоқсан тоғыз мың "
                u"тоғыз жүз тоқсан тоғыз"},
            // Thirteen digits and more: read digit by digit, as the cardinal words read such a number.
            {u"1 000 000 000 000", u"бір нөл нөл нөл нөл нөл нөл нөл нөл нөл нөл нөл нөл"},
            {u"1  000", u"бір нөл"},
            {u"1\t000", u"бір нөл"},
            {u"1 0000", u"бір нөл"},
            {u"12 34", u"он екі отыз төрт"},
            {u"2024 2025", u"екі мың жиырма төрт екі мың жиырма бес"},
            {u"1,000,000", u"бір бүтін мыңнан нөл , нөл"},
        },
        normalizeDefault);
}

// A run of digits too long for 64 bits is read digit by digit instead of failing the whole chunk.
TEST(ZelmoraTtsG2pNormalize, DigitRunsTooLongForSixtyFourBitsStillRead)
{
    // The largest qint64 has nineteen digits, so none of the integers in this test can be
    // converted as a whole. The thirty digits split into 123456789012, 345678901234 and 567890,
    // which are read as three separate cardinals.
    const QString thirty = u"123456789012345678901234567890"_s;
    const QString plain = normalize(thirty);
    // Read in pieces of twelve digits from the left.
    EXPECT_EQ(plain,
        u"жүз жиырма үш миллиард төрт жүз елу алты миллион жеті жүз сексен тоғыз мың он екі "
        u"үш жүз қырық бес миллиард алты жүз жетпіс сегіз миллион тоғыз жүз бір мың екі жүз отыз төрт "
        u"бес жүз алпыс жеті мың сегіз жүз тоқсан"_s);
    // When a fraction, a percent sign or a unit belongs to the number, it is read digit by digit
    // and not in pieces of twelve.
    EXPECT_EQ(normalize(thirty + u",5"_s),
        u"бір екі үш төрт бес алты жеті сегіз тоғыз нөл бір екі үш төрт бес алты жеті сегіз тоғыз нөл бір екі үш "
        u"төрт бес алты жеті сегіз тоғыз нөл бүтін оннан бес"_s);
    EXPECT_EQ(normalize(u"12345678901234567890%"_s),
        u"бір екі үш төрт бес алты жеті сегіз тоғыз нөл бір екі үш төрт бес алты жеті сегіз тоғыз нөл пайыз"_s);
    EXPECT_EQ(normalize(u"12345678901234567890 кг"_s),
        u"бір екі үш төрт бес алты жеті сегіз тоғыз нөл бір екі үш төрт бес алты жеті сегіз тоғыз нөл килограмм"_s);
}

// These rows call the ordinal step alone, so an unchanged row means that the number is left for
// later steps. Before a noun, Roman numerals count up to C, which is 100, so CI and CD stay;
// Arabic numbers count from 1 to 999. The form of the noun matters as well: 5 бөлімнен stays, but
// a hyphen in 5-бөлімнен makes it an ordinal.
TEST(ZelmoraTtsG2pOrdinals, RomanAndArabicNumeralsBesideNouns)
{
    // When the noun comes first, the order is turned round and the noun is put in lower case:
    // Тарау 3 becomes үшінші тарау, even across a line break. Here the limit is 100, so Бөлім 101
    // stays. The word кітап is not among the accepted nouns; II кітап still changes, but as a list
    // marker at the start of a line, which is why a comma follows.
    expectRows(
        {
            {u"XX-шы ғасыр", u"жиырмасыншы ғасыр"},
            {u"XX ғасыр", u"жиырмасыншы ғасыр"},
            {u"XIX ғасырда", u"он тоғызыншы ғасырда"},
            {u"C тарау", u"жүзінші тарау"},
            {u"CD ғасыр", u"CD ғасыр"},
            {u"IIII тарау", u"IIII тарау"},
            {u"IC тарау", u"IC тарау"},
            {u"CI тарау", u"CI тарау"},
            {u"II тоқсан", u"екінші тоқсан"},
            {u"III дәреже", u"үшінші дәреже"},
            {u"IV сынып", u"төртінші сынып"},
            {u"II кітап", u"екінші, кітап"},
            {u"3 тарау", u"үшінші тарау"},
            {u"3-тарау", u"үшінші тарау"},
            {u"3.тарау", u"үшінші тарау"},
            {u"5 тарауда", u"бесінші тарауда"},
            {u"5 тармағында", u"бесінші тармағында"},
            {u"12 бабы", u"он екінші бабы"},
            {u"21 ғасыр", u"жиырма бірінші ғасыр"},
            {u"007 тарау", u"жетінші тарау"},
            {u"999 тарау", u"тоғыз жүз тоқсан тоғызыншы тарау"},
            {u"1000 тарау", u"1000 тарау"},
            {u"0 тарау", u"0 тарау"},
            {u"3 кітап", u"3 кітап"},
            {u"5 бөлімнен тұрады", u"5 бөлімнен тұрады"},
            {u"5-бөлімнен тұрады", u"бесінші бөлімнен тұрады"},
            {u"Тарау 3", u"үшінші тарау"},
            {u"тарау: 3", u"үшінші тарау"},
            {u"Бап № 5", u"бесінші бап"},
            {u"Том IV", u"төртінші том"},
            {u"Бөлім 100", u"жүзінші бөлім"},
            {u"Бөлім 101", u"Бөлім 101"},
            {u"Бап №5", u"Бап №5"},
            {u"Кітап 3", u"Кітап 3"},
            {u"тарау 3а", u"тарау 3а"},
            {u"Тарау\nIII. Қорытынды", u"үшінші тарау. Қорытынды"},
        },
        ZelmoraTtsOrdinals::normalizeOrdinalsAndLists);
}

TEST(ZelmoraTtsG2pOrdinals, ListMarkersAndLinesHoldingOnlyANumber)
{
    // The limits for Roman numerals depend on the place. At the start of a line with a mark, L
    // (50) passes and LI does not; before a bracket in the middle of a text, XXX passes and XXXI
    // does not; alone without a mark, XXXIX passes and XL does not. This keeps words such as MIX,
    // CD and DIV intact. Arabic markers have at most two digits, so 99. passes and 100. stays.
    expectRows(
        {
            {u"1.2. Кіріспе", u"бірінші, екінші, Кіріспе"},
            {u"1.2 Кіріспе", u"бірінші, екінші, Кіріспе"},
            {u"1.2.3.4 Кіріспе", u"бірінші, екінші, үшінші, төртінші, Кіріспе"},
            {u"1.2.3.4.5 Кіріспе", u"бірінші, екінші, үшінші, төртінші, 5 Кіріспе"},
            {u"1.2 кіріспе", u"1.2 кіріспе"},
            {u"II. Тарау", u"екінші Тарау"},
            {u"L. Сөз", u"елуінші, Сөз"},
            {u"LI. Сөз", u"LI. Сөз"},
            {u"XXXI) сөз", u"отыз бірінші, сөз"},
            {u"мәтін XXX) сөз", u"мәтін отызыншы, сөз"},
            {u"мәтін XXXI) сөз", u"мәтін XXXI) сөз"},
            {u"мәтін 12) сөз", u"мәтін он екінші, сөз"},
            {u"мәтін 123) сөз", u"мәтін 123) сөз"},
            {u"I", u"бірінші"},
            {u"V", u"бесінші"},
            {u"X", u"оныншы"},
            {u"XXXIX", u"отыз тоғызыншы"},
            {u"XL", u"XL"},
            {u"L", u"L"},
            {u"C", u"C"},
            {u"M", u"M"},
            {u"MM", u"MM"},
            {u"DIV", u"DIV"},
            {u"XL.", u"қырқыншы"},
            {u"L.", u"елуінші"},
            {u"C.", u"C."},
            {u"MIX.", u"MIX."},
            {u"1. Кіріспе", u"бірінші, Кіріспе"},
            {u"01 Кіріспе", u"бірінші, Кіріспе"},
            {u"05. Кіріспе", u"бесінші, Кіріспе"},
            {u"3: мәтін", u"үшінші, мәтін"},
            {u"3:30", u"3:30"},
            {u"1 - мәтін", u"бірінші, мәтін"},
            {u"1 — мәтін", u"бірінші, мәтін"},
            {u"99. сөз", u"тоқсан тоғызыншы, сөз"},
            {u"100. сөз", u"100. сөз"},
            {u"мәтін 2) мәтін", u"мәтін екінші, мәтін"},
            {u"3", u"үшінші"},
            {u"3.", u"үшінші"},
            {u"03)", u"үшінші"},
            {u"  7 \t", u"жетінші"},
            {u"1.2.", u"бірінші, екінші, "},
            {u"I love you", u"I love you"},
            {u"CD диск", u"CD диск"},
            {u"MIX деген", u"MIX деген"},
            {u"DC тогы", u"DC тогы"},
            {u"C тобы", u"C тобы"},
            {u"Мен X жыл", u"Мен X жыл"},
            {u"X жыл бұрын", u"оныншы, жыл бұрын"},
            {u"сөз\n2. сөз\nIII", u"сөз\nекінші, сөз\nүшінші"},
        },
        ZelmoraTtsOrdinals::normalizeOrdinalsAndLists);
}

// The same examples through the whole normalisation: the number steps must not undo the ordinals.
TEST(ZelmoraTtsG2pOrdinals, SurviveTheWholePipeline)
{
    // Numbers the ordinal step left alone now become cardinals: 1000 тарау gives мың тарау, and
    // the 123 before a bracket is read as a plain number with a comma after it. The space that the
    // ordinal step leaves after 1.2. is trimmed by the end.
    expectRows(
        {
            {u"XX ғасыр", u"жиырмасыншы ғасыр"},
            {u"5 бөлімнен тұрады", u"бес бөлімнен тұрады"},
            {u"Тарау\nIII. Қорытынды", u"үшінші тарау. Қорытынды"},
            {u"1.2.3.4.5 Кіріспе", u"бірінші, екінші, үшінші, төртінші, бес Кіріспе"},
            {u"3:30", u"үш отыз"},
            {u"мәтін 123) сөз", u"мәтін жүз жиырма үш, сөз"},
            {u"1000 тарау", u"мың тарау"},
            {u"II кітап", u"екінші, кітап"},
            {u"1.2.", u"бірінші, екінші,"},
        },
        normalizeDefault);
}

} // namespace
