/*
 * Checks how single words become sound units for Kazakh, Russian and English. Each table row gives
 * a word and the exact unit string expected, with units separated by spaces and a star after the
 * stressed vowel. Smaller tables check the decisions made around the reading: whether a suffix is
 * split off, whether a word looks Russian, and whether capitals are spelled out. The English tests
 * first drop the lexicon, which is shared state, so that their answers come from the letter rules
 * alone.
 */
#include "tests/app/services/read_aloud/zelmora_tts_g2p_phonemizer_testing.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using T = ZelmoraTtsG2pPhonemizerTesting;

namespace {

// Both pointers refer to string literals, which live for the whole run, so rows can be copied
// freely.
struct WordRow {
    const char16_t *word;
    const char16_t *units;
};

// Read is any callable that takes a QString and returns the unit string, so one loop serves all
// the languages. The trace names the word, as a failure would otherwise show only the units.
template<typename Read>
void expectUnits(std::initializer_list<WordRow> rows, Read read)
{
    for (const WordRow &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.word).toStdString());
        EXPECT_EQ(read(QString::fromUtf16(row.word)), QString::fromUtf16(row.units));
    }
}

TEST(ZelmoraTtsG2pKazakh, LettersAndStress)
{
    // Several rows differ only in what stands next to a letter. у is w beside a vowel in "тау" and
    // "уақыт" but uː in "оқу", and in "туу" both are uː. е gets a j at the start of "ел" but not
    // inside "кеш". н becomes m before б in "сенбі".
    expectUnits(
        {
            {u"бармаймын", u"b ɑ* r m ɑ j m ɯ n"}, // negative ending: stressed on the stem
            {u"жазамын", u"ʒ ɑ z ɑ* m ɯ n"}, // the ending row keeps the vowel before -мын
            {u"Алматы", u"ɑ l m ɑ t ɯ*"},
            {u"көмектесші", u"k ø m ɛ k t ɛ* ʃ ʃ ɪ"}, // imperative; с before ш is ʃ
            {u"келгенмен", u"k ɛ l ɡ ɛ* m m ɛ n"}, // н before м is m
            {u"кітаппен", u"k ɪ t ɑ* p p ɛ n"},
            {u"жүрсіз", u"ʒ y r s ɪ* z"}, // too short for its own row
            {u"ғой", u"ʁ ɔ j"}, // particle
            {u"ел", u"j ɛ* l"},
            {u"кеш", u"k ɛ* ʃ"},
            {u"ерте", u"j ɛ r t ɛ*"},
            {u"иә", u"j æ*"},
            {u"сиыр", u"s ɯ j ɯ* r"},
            {u"ауа", u"ɑ w ɑ*"},
            {u"уақыт", u"w ɑ q ɯ* t"},
            {u"тау", u"t ɑ* w"},
            {u"оқу", u"ɔ q uː*"},
            {u"туу", u"t uː uː*"},
            {u"сенбі", u"s ɛ m b ɪ*"},
            {u"оңға", u"ɔ ŋ ʁ ɑ*"},
            {u"класс", u"k l ɑ* s"}, // final double s said once
            {u"ЖОО", u"ʒ ɔ ɔ*"},
            {u"сәлемін", u"s æ l ɛ m ɪ* n"}, // stressed on the last vowel whatever the ending
            {u"щи", u"ʃ j iː*"},
            {u"жа\u0301з", u"ʒ ɑ* z"}, // the written accent is dropped
            {u"", u""},
        },
        T::kazakh);
    // The same units as the stressed reading of "бармаймын", without the star: only the stress may
    // differ between the two functions.
    expectUnits({{u"бармаймын", u"b ɑ r m ɑ j m ɯ n"}, {u"да", u"d ɑ"}}, T::kazakhUnstressed);
}

TEST(ZelmoraTtsG2pKazakh, HyphenatedSuffix)
{
    // The cut is at the last dash, hyphen or en dash, and the dash itself goes to neither half:
    // "X-Y-да" gives "X-Y" and "да". A word stays whole, with an empty suffix, if the tail is not
    // an ending ("келіншек") or if either side of the dash is empty.
    const struct {
        const char16_t *word;
        const char16_t *base;
        const char16_t *suffix;
    } rows[] = {
        {u"USB-ға", u"USB", u"ға"},
        {u"ЖОО–ДА", u"ЖОО", u"ДА"},
        {u"X-Y-да", u"X-Y", u"да"},
        {u"қыз-келіншек", u"қыз-келіншек", u""},
        {u"-да", u"-да", u""},
        {u"да-", u"да-", u""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.word).toStdString());
        const auto [base, suffix] = T::splitSuffix(QString::fromUtf16(row.word));
        EXPECT_EQ(base, QString::fromUtf16(row.base));
        EXPECT_EQ(suffix, QString::fromUtf16(row.suffix));
    }
}

TEST(ZelmoraTtsG2pRussian, MarkerLettersAndStress)
{
    // In these rows the star falls on the second vowel from the end, or on the only one, as in
    // "цирк". Unstressed vowels change: о is ɑ in "больница" and е is ɪ in "объект". "ц" gives the
    // single unit ts.
    expectUnits(
        {
            {u"щука", u"ʃ j uː* k ɑ"},
            {u"объект", u"ɔ* b j ɪ k t"},
            {u"ёлка", u"j ɔ* l k ɑ"},
            {u"цирк", u"ts iː* r k"},
            {u"семья", u"s ɛ* m j ɑ"},
            {u"больница", u"b ɑ l n iː* ts ɑ"},
        },
        T::russian);
    // Letters decide, not the origin of the word: "москва" has nothing that marks it as Russian. A
    // Kazakh letter outweighs a Russian one, so "щүк" is refused despite its щ.
    const struct {
        const char16_t *word;
        bool russian;
    } rows[] = {{u"щука", true}, {u"москва", false}, {u"цирк", true}, {u"сағыныш", false}, {u"щүк", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.word).toStdString());
        EXPECT_EQ(T::looksRussian(QString::fromUtf16(row.word)), row.russian);
    }
}

TEST(ZelmoraTtsG2pEnglish, AcronymsAreSpelledOnTheLastLetter)
{
    // Must come before the readings; a lexicon still loaded from elsewhere could answer in place
    // of the rules.
    T::forgetLexicon();
    // Each letter is read by its name, but the whole run has one stress, on the vowel of the last
    // letter: "USB" is j uː, ɛ s, b iː*.
    expectUnits(
        {
            {u"HTML", u"ɛ j tʃ t iː ɛ m ɛ* l"},
            {u"IT", u"ɑ j t iː*"},
            {u"OK", u"ɔ w k ɛ* j"},
            {u"TV", u"t iː v iː*"},
            {u"CD", u"s iː d iː*"},
            {u"USB", u"j uː ɛ s b iː*"},
        },
        T::english);
    // Only runs of capitals qualify. One letter is too few and the six of "BCDFGH" are too many,
    // while "HTTPS" passes with five. "LASER" has the same length but contains vowels, so it is
    // read as a word.
    const struct {
        const char16_t *run;
        bool spelled;
    } rows[] = {{u"HTML", true}, {u"CD", true}, {u"LASER", false}, {u"Hi", false}, {u"A", false}, {u"BCDFGH", false},
        {u"DON'T", false}, {u"HTTPS", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.run).toStdString());
        EXPECT_EQ(T::spelled(QString::fromUtf16(row.run)), row.spelled);
    }
}

TEST(ZelmoraTtsG2pEnglish, LetterRulesWithoutTheLexicon)
{
    T::forgetLexicon();
    // The star is on the first vowel in all these rows. A final e is silent in "make" but said
    // after a consonant and l, as in "table". A final y is iː in "happy" but ɑ j in "my", where it
    // is the only vowel. Double letters are said once, c and g soften in "city" and "gem", and
    // "Make" must read like "make".
    expectUnits(
        {
            {u"make", u"m ɛ* j k"},
            {u"time", u"t ɑ* j m"},
            {u"cute", u"k j uː* t"},
            {u"table", u"t æ* b l ɛ"},
            {u"nation", u"n æ* ʃ ɯ n"},
            {u"vision", u"v ɪ* ʒ ɯ n"},
            {u"eight", u"ɛ* j t"},
            {u"night", u"n ɑ* j t"},
            {u"watch", u"w æ* tʃ"},
            {u"bridge", u"b r ɪ* d ʒ"},
            {u"school", u"ʃ uː* l"},
            {u"the", u"z ɛ*"},
            {u"think", u"s ɪ* n k"},
            {u"knee", u"n iː*"},
            {u"ghost", u"ɡ ɔ* s t"},
            {u"teacher", u"t iː* tʃ ɛ r"},
            {u"her", u"h ø* r"},
            {u"bird", u"b ø* r d"},
            {u"car", u"k ɑ* r"},
            {u"more", u"m ɔ* w r"},
            {u"city", u"s ɪ* t iː"},
            {u"gem", u"d ʒ ɛ* m"},
            {u"box", u"b ɔ* k s"},
            {u"yes", u"j ɛ* s"},
            {u"happy", u"h æ* p iː"},
            {u"my", u"m ɑ* j"},
            {u"little", u"l ɪ* t l ɛ"},
            {u"a", u"ɛ* j"},
            {u"Make", u"m ɛ* j k"},
        },
        T::english);
}

} // namespace
