/*
 * Checks how one reading per word is chosen and cased, and how readings are made for words outside
 * the lexicon. The Viterbi and truecaser tests fill a bare Zaze2KzModel with a few pair keys and
 * feed it hand-built candidates, so ids and scores are known exactly. The out-of-lexicon tests
 * take a whole engine built on a test lexicon and hand it made-up log-probability rows in place of
 * the network's output. Those rows hold two frames per letter of the word, and symbol 0 is the CTC
 * blank.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_bigram_viterbi.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_truecaser.h"
#include "tests/app/services/zaze_to_cyrillic/zaze2kz_test_lexicon.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::StringLiterals;

namespace {
// Score comes before casing here but after it in the aggregate, which lets rows leave casing and
// lowercaseForm at their defaults.
WordCandidate candidate(const QString &text, int id, double score, int casing = 0, bool lowercaseForm = false)
{
    return {text, id, casing, score, lowercaseForm};
}

std::vector<QString> texts(const std::vector<WordCandidate> &candidates)
{
    std::vector<QString> out;
    for (const WordCandidate &c : candidates)
        out.push_back(c.text);
    return out;
}

// Uses the same packing function as the converter's headers, so keys put into a model here match
// its layout. Ids must not be negative: -1 would turn into 4294967295 in the unsigned cast.
int64_t pairKey(int first, int second)
{
    return int64_t(packZaze2KzPairKey(uint32_t(first), uint32_t(second)));
}

// Rows of natural-log probabilities: each frame gives the listed symbols their probability and spreads the rest
// (kept below what the beam considers, so the hypotheses are the ones the test means).
std::vector<float> probabilityFrames(int symbolCount, const std::vector<std::map<int, double>> &probabilities)
{
    std::vector<float> rows;
    for (const auto &frame : probabilities) {
        double listed = 0;
        for (const auto &[symbol, p] : frame)
            listed += p;
        // The floor of 1e-9 keeps the logarithm finite when the listed values add up to 1 or
        // slightly more. A frame that gives symbol 0 a probability of 0.99999 leaves 0.00001 for
        // the other symbolCount - 1 symbols to share. At least one symbol has to stay unlisted, or
        // this divides by zero.
        const double rest = std::max(1.0 - listed, 1e-9) / double(symbolCount - int(frame.size()));
        for (int s = 0; s < symbolCount; ++s)
            rows.push_back(float(std::log(frame.count(s) ? frame.at(s) : rest)));
    }
    return rows;
}

// Output symbol 0 is the blank, so the lowercase letters are numbered from 1 in the order of the
// list.
int lower(char16_t letter)
{
    return int(kazakhLowercaseLetters().find(letter)) + 1;
}

// Capitals follow the 42 lowercase letters in the same order: a letter numbered 5 has its capital
// at 47.
int upper(char16_t letter)
{
    return lower(letter) + 42;
}
} // namespace

TEST(Zaze2KzBigramViterbi, ChoosesThePathWithTheBestBigrams)
{
    Zaze2KzModel model;
    model.bigramKeys = {pairKey(2, 4), pairKey(5, 6)};
    // Strengths pair up with bigramKeys by index: 180 belongs to the pair 2, 4 and 255 to the pair
    // 5, 6.
    model.bigramStrength = {180, 255};
    const Zaze2KzBigramViterbi viterbi(model);
    const WordSpanInfo inside {0, 3, QString(), false, false};
    // Differs from the span above in the sentence-start flag alone. Given to the second word, it
    // cuts the link to the word before it.
    const WordSpanInfo sentenceStart {0, 3, QString(), true, false};
    const std::vector<WordCandidate> first {candidate(u"а"_s, 1, 1.0), candidate(u"б"_s, 2, 0.9)};
    const std::vector<WordCandidate> second {candidate(u"в"_s, 3, 1.0), candidate(u"г"_s, 4, 0.95)};
    const std::vector<WordCandidate> tiedFirst {candidate(u"д"_s, -1, 1.0), candidate(u"е"_s, -1, 1.0)};
    const std::vector<WordCandidate> tiedSecond {candidate(u"ж"_s, -1, 0.5), candidate(u"з"_s, -1, 0.5)};
    const std::vector<WordCandidate> unknownIds {candidate(u"и"_s, -1, 1.0), candidate(u"й"_s, -1, 0.9)};
    const std::vector<WordCandidate> loneA {candidate(u"к"_s, 5, 0.1)};
    const std::vector<WordCandidate> loneB {candidate(u"л"_s, 6, 0.2)};
    // By scores alone а в wins with 1.0 + 1.0 = 2.0, against 0.9 + 0.95 = 1.85 for б г. The bigram
    // 2, 4 has to add more than the missing 0.15 to turn the choice to б г. With a sentence start
    // between the words that bonus is gone and а в wins again. In the tie row the four paths all
    // score 1.5, so the expected result fixes the tie-break on the first candidate of each list.
    const struct {
        const char *name;
        std::vector<WordSpanInfo> spans;
        std::vector<std::vector<WordCandidate>> lists;
        std::vector<QString> chosen;
    } rows[] = {
        {"oneWord", {inside}, {second}, {u"в"_s}},
        {"bigramOutweighsScores", {inside, inside}, {first, second}, {u"б"_s, u"г"_s}},
        {"noBigramAtSentenceStart", {inside, sentenceStart}, {first, second}, {u"а"_s, u"в"_s}},
        {"tiesGoToTheEarliest", {inside, inside}, {tiedFirst, tiedSecond}, {u"д"_s, u"ж"_s}},
        {"unknownIdsTakeNoBigram", {inside, inside}, {unknownIds, second}, {u"и"_s, u"в"_s}},
        {"singleCandidatesInOrder", {inside, inside, inside}, {loneA, loneB, loneA}, {u"к"_s, u"л"_s, u"к"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(texts(viterbi.runBigramViterbi(row.spans, row.lists)), row.chosen);
    }
}

TEST(Zaze2KzTruecaser, CapitalsFromClassesContextAndSignals)
{
    Zaze2KzModel model;
    // Word 11 is to be capitalised after word 10 and also before word 12. The two learned-pair
    // rows leave capFirst at -5, so the capital there can come from these keys alone.
    model.capitaliseAfterPairs = {pairKey(10, 11)};
    model.capitaliseBeforePairs = {pairKey(11, 12)};
    const Zaze2KzTruecaser truecaser(model);
    struct Word {
        QString text;
        // In the table below, 1 marks a name that is capitalised anywhere, 2 an abbreviation
        // written in capitals throughout, and 3 a word that is a name or a common word depending
        // on its neighbours and the signal.
        int casing = 0;
        int id = -1;
        bool lowercaseForm = false;
        bool sentenceStart = false;
        bool followsHyphen = false;
        // The default of -5 is far below the thresholds the rows probe, so a row that leaves it
        // out tests word classes and context without help from the network's signals.
        float capFirst = -5.0f;
        float capAll = -5.0f;
    };
    // Several rows sit on either side of a threshold. A plain word gets its capital at 1.6 but not
    // at exactly 1.5, an ambiguous one at 0.8 but not at 0.75, and a short word goes to full
    // capitals at 2.0 but not at 1.7. Others fix precedence: a signal of 3.0 does not capitalise a
    // case ending after a hyphen or a lowercase form inside a sentence, while a sentence start
    // capitalises even the lowercase form.
    const struct {
        const char *name;
        std::vector<Word> words;
        QStringList output;
    } rows[] = {
        {"caseEndingAfterAbbreviation", {{u"ққс"_s, 2}, {u"тың"_s, 0, -1, false, false, true, 3.0f}},
            {u"ҚҚС"_s, u"тың"_s}},
        {"nameEverywhere", {{u"бүгін"_s}, {u"алматы"_s, 1}}, {u"бүгін"_s, u"Алматы"_s}},
        {"lowercaseFormInside", {{u"бүгін"_s}, {u"алматылық"_s, 0, -1, true, false, false, 3.0f}},
            {u"бүгін"_s, u"алматылық"_s}},
        {"lowercaseFormAtSentenceStart", {{u"алматылық"_s, 0, -1, true, true}}, {u"Алматылық"_s}},
        {"shortWordAllCapitals", {{u"бар"_s, 0, -1, false, false, false, 2.5f, 2.0f}}, {u"БАР"_s}},
        {"shortWordBelowCapitalsLine", {{u"бар"_s, 0, -1, false, false, false, -5.0f, 1.7f}}, {u"бар"_s}},
        {"capFirstAboveLine", {{u"бүгін"_s}, {u"самал"_s, 0, -1, false, false, false, 1.6f}}, {u"бүгін"_s, u"Самал"_s}},
        {"capFirstAtLine", {{u"бүгін"_s}, {u"самал"_s, 0, -1, false, false, false, 1.5f}}, {u"бүгін"_s, u"самал"_s}},
        {"sentenceStart", {{u"самал"_s, 0, -1, false, true, false, 1.5f}}, {u"Самал"_s}},
        {"hordeNames", {{u"орта"_s}, {u"жүзге"_s}}, {u"Орта"_s, u"жүзге"_s}},
        {"patronymic", {{u"сәкенұлы"_s}}, {u"Сәкенұлы"_s}},
        {"notPatronymic", {{u"қарақұлы"_s}}, {u"қарақұлы"_s}},
        {"surname", {{u"бүгін"_s}, {u"ахметов"_s}}, {u"бүгін"_s, u"Ахметов"_s}},
        {"nonSurnameWord", {{u"бүгін"_s}, {u"остров"_s}}, {u"бүгін"_s, u"остров"_s}},
        {"ambiguousAfterPronoun", {{u"мен"_s}, {u"жанар"_s, 3, -1, false, false, false, 2.0f}}, {u"мен"_s, u"жанар"_s}},
        {"ambiguousAfterPronounAtSentenceStart", {{u"мен"_s}, {u"жанар"_s, 3, -1, false, true}},
            {u"мен"_s, u"Жанар"_s}},
        {"ambiguousBeforeNameContext", {{u"бүгін"_s}, {u"жанар"_s, 3}, {u"апай"_s}},
            {u"бүгін"_s, u"Жанар"_s, u"апай"_s}},
        {"ambiguousBeforeSpeechVerb", {{u"бүгін"_s}, {u"жанар"_s, 3}, {u"деді"_s}},
            {u"бүгін"_s, u"Жанар"_s, u"деді"_s}},
        {"ambiguousAfterEyeWord", {{u"көзі"_s}, {u"жанар"_s, 3, -1, false, false, false, 2.0f}},
            {u"көзі"_s, u"жанар"_s}},
        {"ambiguousBeforeCommonWord", {{u"бүгін"_s}, {u"жанар"_s, 3, -1, false, false, false, 2.0f}, {u"жол"_s}},
            {u"бүгін"_s, u"жанар"_s, u"жол"_s}},
        {"ambiguousCautionWord", {{u"бүгін"_s}, {u"абай"_s, 3, -1, false, false, false, 2.0f}, {u"болыңыз"_s}},
            {u"бүгін"_s, u"абай"_s, u"болыңыз"_s}},
        {"ambiguousLearnedAfterPair", {{u"ұлы"_s, 0, 10}, {u"жанар"_s, 3, 11}}, {u"ұлы"_s, u"Жанар"_s}},
        {"ambiguousLearnedBeforePair", {{u"бүгін"_s}, {u"жанар"_s, 3, 11}, {u"бақ"_s, 0, 12}},
            {u"бүгін"_s, u"Жанар"_s, u"бақ"_s}},
        {"ambiguousWeakSignal", {{u"бүгін"_s}, {u"жанар"_s, 3, -1, false, false, false, 0.75f}},
            {u"бүгін"_s, u"жанар"_s}},
        {"ambiguousClearSignal", {{u"бүгін"_s}, {u"жанар"_s, 3, -1, false, false, false, 0.8f}},
            {u"бүгін"_s, u"Жанар"_s}},
        {"empty", {{QString()}}, {QString()}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<WordSpanInfo> spans;
        std::vector<WordCandidate> chosen;
        // The four vectors run in parallel, one entry per word, and must stay the same length.
        std::vector<float> capFirst, capAll;
        for (const Word &w : row.words) {
            spans.push_back({0, w.text.size(), w.text, w.sentenceStart, w.followsHyphen});
            chosen.push_back({w.text, w.id, w.casing, 0.0, w.lowercaseForm});
            capFirst.push_back(w.capFirst);
            capAll.push_back(w.capAll);
        }
        EXPECT_EQ(truecaser.applyTruecasing(spans, chosen, capFirst, capAll), row.output);
    }
}

TEST(Zaze2KzOovCandidates, BeamAndTransliterationReadings)
{
    const auto engine = testZaze2KzEngine({});
    const int B = engine->model().outputSymbolCount;
    // A word missing from the lexicon gets a fixed prior, 10 times the frequency weight, which the
    // expected score below adds to its CTC log-probability.
    const double unknownPrior = 10 * Zaze2KzWordEntries::kFrequencyWeight;

    // Hypotheses differing only in case merge, and the transliteration joins them.
    const std::vector<float> ala = probabilityFrames(B,
        {{{upper(u'а'), 0.49999}, {lower(u'а'), 0.49999}}, {{0, 0.99999}}, {{lower(u'л'), 0.99999}}, {{0, 0.99999}},
            {{lower(u'а'), 0.99999}}, {{0, 0.99999}}});
    // Six frames are two for each of the three letters of الا. Ала and ала get equal probability
    // in the first frame, yet a single lowercase entry must remain.
    const std::vector<WordCandidate> merged = engine->oovCandidates().buildOovCandidatesForWord(u"الا"_s, ala, 6);
    ASSERT_EQ(texts(merged), (std::vector<QString> {u"ала"_s}));
    EXPECT_NEAR(
        merged[0].score, engine->ctc().computeCaseInsensitiveCtcLogProb(ala, 6, u"ала") + unknownPrior - 0.2, 1e-9);

    // Spellings that do not fit the word's skeleton leave the transliteration alone.
    const std::vector<float> bala = probabilityFrames(B,
        {{{lower(u'б'), 0.99999}}, {{lower(u'а'), 0.99999}}, {{lower(u'л'), 0.99999}}, {{lower(u'а'), 0.99999}},
            {{0, 0.99999}}, {{0, 0.99999}}});
    // The frames spell бала, whose б and л have no counterpart in قاز, so the beam's readings drop
    // out and the rule-based қаз remains. The empty lexicon accounts for its id of -1.
    const std::vector<WordCandidate> fallback = engine->oovCandidates().buildOovCandidatesForWord(u"قاز"_s, bala, 6);
    ASSERT_EQ(texts(fallback), (std::vector<QString> {u"қаз"_s}));
    EXPECT_EQ(fallback[0].lexiconId, -1);

    // A hamza alone has no reading: the word itself comes back.
    const std::vector<float> blank = probabilityFrames(B, {{{0, 0.99999}}, {{0, 0.99999}}});
    // The transliteration rules turn a lone hamza into an empty string, so neither source yields a
    // reading. The caller still gets one candidate, with a score of 0.
    const std::vector<WordCandidate> hamza = engine->oovCandidates().buildOovCandidatesForWord(u"ء"_s, blank, 2);
    ASSERT_EQ(hamza.size(), 1u);
    EXPECT_EQ(hamza[0].text, u"ء"_s);
    EXPECT_EQ(hamza[0].score, 0.0);
}

TEST(Zaze2KzOovCandidates, LexiconReadingsOutrankUnknownOnes)
{
    const auto engine = testZaze2KzEngine({{{u"бала"_s, 0, 150}}});
    const int B = engine->model().outputSymbolCount;
    // The frames lean to балә, which fits the skeleton as well; the lexicon word still comes first.
    const std::vector<float> rows = probabilityFrames(B,
        {{{lower(u'б'), 0.99999}}, {{0, 0.99999}}, {{lower(u'а'), 0.6}, {lower(u'ә'), 0.39999}}, {{0, 0.99999}},
            {{lower(u'л'), 0.99999}}, {{0, 0.99999}}, {{lower(u'ә'), 0.5}, {lower(u'а'), 0.49999}}, {{0, 0.99999}}});
    // Along these frames балә has probability 0.6 × 0.5 = 0.3 and бала 0.6 × 0.49999, just under
    // it. That tiny lead must not outweigh being in the lexicon.
    const std::vector<WordCandidate> found = engine->oovCandidates().buildOovCandidatesForWord(u"بالا"_s, rows, 8);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].text, u"бала"_s);
    EXPECT_EQ(found[0].lexiconId, engine->lexicon().lookupLexiconWord(u"бала"));
    for (size_t i = 1; i < found.size(); ++i)
        EXPECT_GE(found[i - 1].score, found[i].score);
}
