/*
 * Checks the CTC scorer and the prefix beam search of an engine built from a random model. The
 * network is never run: the tests make the log probabilities themselves, as one flat array in
 * which symbol s of frame t lies at t * symbolCount + s, so of the model only the output alphabet
 * matters. Scores are compared with a brute-force sum over alignments, with fixed values for texts
 * that cannot be aligned, and with values worked out from frames of known probability. The last
 * test adds word priors to the CTC score and checks the ranking.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"
#include "tools/zelmora_tool/zaze2kz_bundle_writer.h"
#include "tools/zelmora_tool/zaze2kz_random_bundle.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace Qt::StringLiterals;

namespace {
constexpr int kBlank = 0;

// Loads the uncompressed bundle directly. The seed fixes the weights, but the expected scores
// below do not depend on them.
std::unique_ptr<Zaze2KzCtcEngine> kazakhEngine()
{
    return Zaze2KzCtcEngine::fromRawBytes(writeZaze2KzBundle(randomZaze2KzBundle(Zaze2KzBundleShape(), 21)));
}

// Frames in which the listed symbols have the given probabilities and the rest share what is left.
std::vector<float> frames(int symbolCount, const std::vector<std::map<int, double>> &probabilities)
{
    std::vector<float> rows;
    for (const auto &frame : probabilities) {
        double listed = 0;
        for (const auto &[symbol, p] : frame)
            listed += p;
        // With 85 symbols and one listed at 0.9, the other 84 get 0.1 / 84, about 0.0012, or -6.7
        // as a logarithm. The lower bound keeps the logarithm finite when the listed probabilities
        // already add up to 1.
        const double rest = std::max(1.0 - listed, 1e-12) / double(symbolCount - int(frame.size()));
        for (int s = 0; s < symbolCount; ++s)
            rows.push_back(float(std::log(frame.count(s) ? frame.at(s) : rest)));
    }
    return rows;
}

// Draws logits and normalises each frame by its sum of exponentials, so that the probabilities of
// a frame add up to 1. The generator is passed by reference and moves on, so the data of a test
// row depends on the rows before it.
std::vector<float> randomRows(int symbolCount, int frameCount, std::mt19937 &random)
{
    std::normal_distribution<double> logit(0.0, 2.5);
    std::vector<float> rows;
    for (int t = 0; t < frameCount; ++t) {
        std::vector<double> row(static_cast<size_t>(symbolCount));
        double total = 0;
        for (double &v : row) {
            v = logit(random);
            total += std::exp(v);
        }
        for (double v : row)
            rows.push_back(float(v - std::log(total)));
    }
    return rows;
}

// The CTC sum written as its definition: every frame-by-frame path that collapses to the text.
double bruteForceLogProb(const Zaze2KzModel &m, const std::vector<float> &rows, int T, const std::u16string &text)
{
    const int B = m.outputSymbolCount;
    std::vector<int> target;
    // Tokens are distinct by symbol, not by character: "Аа" gives two tokens, "аа" one. Characters
    // without an output symbol would all share symbol 0.
    std::vector<char16_t> tokenChar; // the first character of the text with each distinct exact symbol
    std::vector<int> tokenSymbol;
    for (char16_t c : text) {
        const int exact = m.outputSymbol(c);
        target.push_back(exact);
        if (std::find(tokenSymbol.begin(), tokenSymbol.end(), exact) == tokenSymbol.end()) {
            tokenSymbol.push_back(exact);
            tokenChar.push_back(c);
        }
    }
    auto emission = [&](size_t token, int t) {
        const float *row = rows.data() + size_t(t) * size_t(B);
        const int exact = tokenSymbol[token];
        // Symbol 0 here means that the character is not in the output alphabet; it gets a fixed
        // penalty instead of the blank's probability.
        if (exact == 0)
            return -15.0;
        const QString upperText = QString(QChar(tokenChar[token])).toUpper();
        const int upperSymbol = m.outputSymbol(upperText.at(0).unicode());
        // Falls back to the exact symbol when the capital has none. A character that is its own
        // capital is then counted once, not twice, so a capital in the text matches only itself
        // while a small letter matches both cases.
        const int upper = upperSymbol != 0 ? upperSymbol : exact;
        double e = upper == exact ? row[exact] : std::log(std::exp(double(row[exact])) + std::exp(double(row[upper])));
        if (tokenChar[token] == u'ь' || tokenChar[token] == u'ъ')
            e = std::max(e, -0.45);
        return e;
    };
    // Paths run over token numbers rather than symbols, because a character without an output
    // symbol also has symbol 0 and would otherwise be taken for the blank.
    const size_t tokens = tokenSymbol.size() + 1; // the last one is the blank
    double total = 0;
    std::vector<size_t> path(size_t(T), 0);
    while (true) {
        std::vector<int> collapsed;
        double logp = 0;
        // This number is no token, so the first frame always counts as a change and a letter there
        // is not lost.
        size_t previous = tokens;
        for (int t = 0; t < T; ++t) {
            const size_t token = path[size_t(t)];
            if (token == tokens - 1) {
                logp += rows[size_t(t) * size_t(B) + kBlank];
            } else {
                logp += emission(token, t);
                // A token repeated in neighbouring frames counts once. A blank between them
                // changes the previous token, so а, blank, а collapses to "аа" but а, а, blank to
                // "а".
                if (token != previous)
                    collapsed.push_back(tokenSymbol[token]);
            }
            previous = token;
        }
        if (collapsed == target)
            total += std::exp(logp);
        // Counts through the paths like an odometer in base `tokens`, the first frame turning
        // fastest, and stops when every digit has wrapped. The work is tokens^T: "мен" in 6 frames
        // takes 4^6 = 4096 paths, so the texts and frame counts have to stay small.
        size_t i = 0;
        while (i < size_t(T) && ++path[i] == tokens)
            path[i++] = 0;
        if (i == size_t(T))
            break;
    }
    return std::log(total);
}
} // namespace

TEST(Zaze2KzCtcDecoder, EqualsTheSumOverAllAlignments)
{
    const auto engine = kazakhEngine();
    const Zaze2KzModel &m = engine->model();
    // Every text fits its frames, since otherwise the brute-force sum would be zero and its
    // logarithm minus infinity. "аа" in 3 frames has a single alignment: а, blank, а.
    const struct {
        const char *name;
        std::u16string text;
        int frameCount;
    } rows[] = {
        {"oneLetterOneFrame", u"а", 1},
        {"oneLetterFourFrames", u"қ", 4},
        {"twoLetters", u"аб", 4},
        {"repeatExactlyFitting", u"аа", 3},
        {"repeatWithRoom", u"сс", 6},
        {"capitalAndLetter", u"Аа", 4},
        {"softSign", u"ьа", 4},
        {"hardSignRepeated", u"ъъ", 5},
        {"latinLetter", u"аqб", 5},
        {"threeLetters", u"мен", 6},
    };
    std::mt19937 random(9);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<float> logProbs = randomRows(m.outputSymbolCount, row.frameCount, random);
        const double expected = bruteForceLogProb(m, logProbs, row.frameCount, row.text);
        const double actual = engine->ctc().computeCaseInsensitiveCtcLogProb(
            logProbs, row.frameCount, QString::fromStdU16String(row.text));
        // The tolerance grows with the size of the score but never falls below 1e-6, so scores
        // near zero are not held to an impossible precision.
        EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, std::abs(expected)));
    }
}

TEST(Zaze2KzCtcDecoder, FixedScoresForTextsThatCannotBeAligned)
{
    const auto engine = kazakhEngine();
    std::mt19937 random(2);
    // Four frames serve every call below; a smaller frame count uses just the first ones.
    const std::vector<float> rows = randomRows(engine->model().outputSymbolCount, 4, random);
    Zaze2KzCtcDecoder &ctc = engine->ctc();
    EXPECT_EQ(ctc.computeCaseInsensitiveCtcLogProb(rows, 4, u""), -50.0);
    EXPECT_EQ(ctc.computeCaseInsensitiveCtcLogProb(rows, 2, u"абв"), -40.0); // n = 3 > T
    EXPECT_EQ(ctc.computeCaseInsensitiveCtcLogProb(rows, 3, u"аал"), -40.0); // n + repeats = 4 > T
    EXPECT_EQ(ctc.computeCaseInsensitiveCtcLogProb(rows, 0, u"а"), -40.0);
    // Two equal neighbours need a blank between them, so "аал" takes 3 + 1 = 4 frames: it fits
    // here, but not in the three frames above.
    EXPECT_TRUE(std::isfinite(ctc.computeCaseInsensitiveCtcLogProb(rows, 4, u"аал")));
    EXPECT_EQ(ctc.computeCaseInsensitiveCtcLogProb(rows, 1, u"q"), -15.0); // no output symbol
}

TEST(Zaze2KzCtcDecoder, CountsEachLetterInEitherCase)
{
    const auto engine = kazakhEngine();
    const int B = engine->model().outputSymbolCount;
    const int capitalA = engine->model().outputSymbol(u'А'), capitalB = engine->model().outputSymbol(u'Б');
    const std::vector<float> rows
        = frames(B, {{{kBlank, 0.999}}, {{capitalA, 0.999}}, {{kBlank, 0.999}}, {{capitalB, 0.999}}});
    // The one strong alignment has probability 0.999^4, about -0.004 as a logarithm. For "ав" the
    // last letter finds only two shares of 0.001 / 84, about -10.6.
    EXPECT_GT(engine->ctc().computeCaseInsensitiveCtcLogProb(rows, 4, u"аб"), -0.01);
    EXPECT_LT(engine->ctc().computeCaseInsensitiveCtcLogProb(rows, 4, u"ав"), -5.0);
}

TEST(Zaze2KzCtcDecoder, RaisesTheLowercaseSignsToTheirFloor)
{
    const auto engine = kazakhEngine();
    const Zaze2KzModel &m = engine->model();
    const std::vector<float> rows = frames(m.outputSymbolCount, {{{m.outputSymbol(u'а'), 0.999}}});
    Zaze2KzCtcDecoder &ctc = engine->ctc();
    // The frame gives ь only 0.001 / 84, about -11.3, so the result is the floor itself. The
    // capital Ь below keeps its raw value, as the floor holds for the small letters only.
    EXPECT_DOUBLE_EQ(ctc.computeCaseInsensitiveCtcLogProb(rows, 1, u"ь"), -0.45);
    EXPECT_DOUBLE_EQ(ctc.computeCaseInsensitiveCtcLogProb(rows, 1, u"ъ"), -0.45);
    EXPECT_DOUBLE_EQ(ctc.computeCaseInsensitiveCtcLogProb(rows, 1, u"Ь"), rows[size_t(m.outputSymbol(u'Ь'))]);
    const double a = rows[size_t(m.outputSymbol(u'а'))], capitalA = rows[size_t(m.outputSymbol(u'А'))];
    EXPECT_NEAR(ctc.computeCaseInsensitiveCtcLogProb(rows, 1, u"а"), std::log(std::exp(a) + std::exp(capitalA)), 1e-9);
}

TEST(Zaze2KzCtcDecoder, LogAddSkipsNegligibleTerms)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Zaze2KzCtcDecoder::logAdd(-inf, -3.0), -3.0);
    EXPECT_EQ(Zaze2KzCtcDecoder::logAdd(-3.0, -inf), -3.0);
    // Needs a case of its own, because the difference of two infinities is not a number.
    EXPECT_EQ(Zaze2KzCtcDecoder::logAdd(-inf, -inf), -inf);
    EXPECT_NEAR(Zaze2KzCtcDecoder::logAdd(std::log(0.25), std::log(0.5)), std::log(0.75), 1e-12);
    // e^-20.5 is about 1.2e-9 and would still change a double near 1, so an exact 0.0 shows that
    // the term was skipped. At 19.5 below it is still added, which places the cut-off between the
    // two.
    EXPECT_EQ(Zaze2KzCtcDecoder::logAdd(0.0, -20.5), 0.0);
    EXPECT_GT(Zaze2KzCtcDecoder::logAdd(0.0, -19.5), 0.0);
}

TEST(Zaze2KzCtcDecoder, PrefixBeamSearch)
{
    const auto engine = kazakhEngine();
    const Zaze2KzModel &m = engine->model();
    const int B = m.outputSymbolCount;
    const int a = m.outputSymbol(u'а'), b = m.outputSymbol(u'б'), v = m.outputSymbol(u'в'), capitalA = 43;
    // The expected lists hold only the leading results, best first; weaker ones may follow. With a
    // blank between, "аа" has about 0.9 * 0.98 * 0.9 = 0.79, while "а" needs one of the unlikely
    // symbols and comes second.
    const struct {
        const char *name;
        std::vector<std::map<int, double>> frames;
        QStringList expected;
    } rows[] = {
        {"nothingAboveTheFloor", {{{kBlank, 1.0 - 1e-5}}, {{kBlank, 1.0 - 1e-5}}}, {}},
        {"sameLetterTwiceCollapses", {{{a, 0.9}}, {{a, 0.9}}}, {u"а"_s}},
        {"blankBetweenKeepsBoth", {{{a, 0.9}}, {{kBlank, 0.98}}, {{a, 0.9}}}, {u"аа"_s, u"а"_s}},
        {"tieKeepsTheEarlierSymbol", {{{b, 0.48}, {v, 0.48}}}, {u"б"_s, u"в"_s}},
        {"capitalsKeepTheirCase", {{{capitalA, 0.9}}, {{kBlank, 0.9}}, {{b, 0.9}}}, {u"Аб"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<float> logProbs = frames(B, row.frames);
        const QStringList found = engine->ctc().decodeCtcPrefixBeam(logProbs, int(row.frames.size()));
        ASSERT_GE(found.size(), row.expected.size());
        EXPECT_EQ(found.mid(0, row.expected.size()), row.expected);
        EXPECT_LE(found.size(), 5);
        // The path of blanks alone gives the empty text, which must not be returned as a reading.
        EXPECT_FALSE(found.contains(QString()));
    }
}

TEST(Zaze2KzCtcDecoder, BeamSearchKeepsAtMostFivePrefixes)
{
    const auto engine = kazakhEngine();
    const int B = engine->model().outputSymbolCount;
    const int T = 8;
    std::vector<std::map<int, double>> spread(T, {{kBlank, 0.2}, {1, 0.2}, {2, 0.2}, {3, 0.2}, {4, 0.19}});
    const QStringList found = engine->ctc().decodeCtcPrefixBeam(frames(B, spread), T);
    EXPECT_EQ(found.size(), 5);
    // Different alignments of one text have to be merged into one prefix; otherwise duplicates
    // would take up places in the five.
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()).size(), 5);
}

TEST(Zaze2KzCtcDecoder, ScoresPrebuiltCandidatesAndKeepsTheBestEight)
{
    const auto engine = kazakhEngine();
    const Zaze2KzModel &m = engine->model();
    const int a = m.outputSymbol(u'а'), l = m.outputSymbol(u'л');
    const std::vector<float> rows
        = frames(m.outputSymbolCount, {{{a, 0.9}}, {{kBlank, 0.9}}, {{l, 0.9}}, {{kBlank, 0.9}}});
    std::vector<PrebuiltCandidate> candidates;
    for (int i = 0; i < 10; ++i)
        candidates.push_back({u"ал"_s, i, i % 4, 100, i % 2 == 0, false, 0.1 * i});
    // Even the highest prior does not save this word: both its letters have only the leftover
    // probability, which puts it near -12 before the 5.0 is added, against about -0.4 for "ал".
    candidates.push_back({u"мы"_s, -1, 0, 10, false, false, 5.0});
    const std::vector<WordCandidate> scored = engine->ctc().scorePrebuiltCandidates(candidates, rows, 4);
    // Candidates with the same text are not merged, since they differ in lexicon id and casing.
    // Ids 9 to 2 remain; 1, 0 and the other word fall out.
    ASSERT_EQ(scored.size(), 8u);
    const double ctcScore = engine->ctc().computeCaseInsensitiveCtcLogProb(rows, 4, u"ал");
    for (size_t i = 0; i < scored.size(); ++i) {
        SCOPED_TRACE(i);
        const int id = 9 - int(i); // highest prior first; "мы" cannot match the frames
        EXPECT_EQ(scored[i].text, u"ал"_s);
        EXPECT_EQ(scored[i].lexiconId, id);
        EXPECT_EQ(scored[i].casingClass, id % 4);
        EXPECT_EQ(scored[i].lowercaseForm, id % 2 == 0);
        EXPECT_NEAR(scored[i].score, ctcScore + 0.1 * id, 1e-12);
    }
}
