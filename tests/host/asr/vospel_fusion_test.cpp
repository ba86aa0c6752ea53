/*
 * Checks how three word lists, from the transducer, the CTC head and the bridge reader, are merged
 * into one text, and how a spelling is scored against the bridge reader's frame scores. The fusion
 * table feeds hand-made timed words and one shared score matrix to fusePelAndVos and compares the
 * resulting string. The other two tests call ctcSpanLogLikelihood directly, first on small cases
 * with known answers, then against a brute-force sum over alignments. All three build their fusion
 * object from the same small vocabulary, so the ids below must keep matching its order.
 */
#include "host/asr/unicode_text.h"
#include "host/asr/vospel_fusion.h"
#include "tests/host/asr/asr_test_support.h"

#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace {
// ids: 0 blank, 1 unknown, 2 space, then letters; "А" shares the key of "а".
const std::vector<std::string> kVos = {"<blank>", "<unk>", " ", "а", "л", "м", "т", "ы", "А", ",", "ә", "б"};
// Each value is the index of its letter in kVos. The enum is unscoped so that the ids convert
// implicitly when they index score rows.
enum : std::int64_t { kBlankId = 0, kA = 3, kL = 4, kM = 5, kT = 6, kY = 7, kCapitalA = 8 };

VospelDecodingSetup vosSetup()
{
    VospelDecodingSetup setup;
    setup.vocabVos = kVos;
    setup.vosBlankId = kBlankId;
    setup.vosFrameSec = 0.04;
    return setup;
}

// The default confidence lies above both thresholds probed below, 0.5 and 0.75, so a transducer
// word is open to replacement only where a case passes a lower value.
TimedWord word(std::string text, double start, double end, double confidence = 0.85)
{
    return {std::move(text), start, end, confidence};
}

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
} // namespace

TEST(VospelFusion, ChoosesBetweenTransducerAndBridgeReaderWords)
{
    const VospelFusion fusion(vosSetup());
    // The bridge reader clearly spells а л м а т ы over frames 0..5, then blanks.
    const std::vector<float> almaty = rowsPicking({kA, kL, kM, kA, kT, kY, kBlankId, kBlankId}, kVos.size());
    // Columns are transducer, CTC and bridge reader words, then the fused text. Nearness has a
    // margin: for a word starting at 1.0 s, a bridge word ending at 0.9 s still counts, one ending
    // at 0.85 s does not. Below 0.75 a spelling shared by CTC and bridge reader replaces the
    // transducer's; below 0.5 the likelier spelling on the frames can do so without CTC. Otherwise
    // only the capital and punctuation carry over. In the last case "алмты" looks at "Бір", which
    // ends where it starts, and so gets a capital but no full stop.
    const struct {
        const char *name;
        std::vector<TimedWord> tdt;
        std::vector<TimedWord> ctc;
        std::vector<TimedWord> vos;
        std::string fused;
    } rows[] = {
        {"noTransducerWordsTakesCtc", {}, {word("бір", 0, 1), word("екі", 1, 2)}, {word("Бір", 0, 1)}, "бір екі"},
        {"noTransducerOrCtcTakesVos", {}, {}, {word("Бір,", 0, 1), word("екі", 1, 2)}, "Бір, екі"},
        {"nothingAtAll", {}, {}, {}, ""},
        {"noVosWordsKeepsTransducer", {word("бір", 0, 1, 0.1), word("екі", 1, 2)}, {}, {}, "бір екі"},
        {"sameUpToCaseAndPunctuation", {word("алматы", 0, 0.24, 0.99)}, {}, {word("Алматы,", 0, 0.24)}, "Алматы,"},
        {"firstMatchingNearWordWins", {word("алматы", 0.2, 0.4, 0.99)}, {},
            {word("бір", 0.1, 0.2), word("«Алматы»", 0.2, 0.4), word("АЛМАТЫ", 0.3, 0.4)}, "«Алматы»"},
        {"differentLettersTakeCapitalAndPunctuation", {word("алмты", 0, 0.24, 0.9)}, {}, {word("Алматы,", 0, 0.24)},
            "Алмты,"},
        {"vosWordTooEarlyIsNotNear", {word("алмты", 1.0, 1.2, 0.1)}, {}, {word("Алматы,", 0, 0.85)}, "алмты"},
        {"vosWordJustNear", {word("алмты", 1.0, 1.2, 0.9)}, {}, {word("Алматы,", 0, 0.9)}, "Алмты,"},
        {"strayLetterNeverReplaces", {word("ты", 0, 0.08, 0.1)}, {word("т", 0, 0.08)}, {word("Т.", 0, 0.08)}, "Ты."},
        {"validOneLetterWordCanReplace", {word("ә", 0, 0.08, 0.5)}, {word("а", 0, 0.08)}, {word("а", 0, 0.08)}, "а"},
        {"ctcAgreementBelow075Replaces", {word("алмты", 0, 0.24, 0.74)}, {word("алматы", 0, 0.24)},
            {word("Алматы,", 0, 0.24)}, "Алматы,"},
        {"ctcAgreementAt075Keeps", {word("алмты", 0, 0.24, 0.75)}, {word("алматы", 0, 0.24)},
            {word("Алматы,", 0, 0.24)}, "Алмты,"},
        {"ctcDisagreementKeeps", {word("алмты", 0, 0.24, 0.6)}, {word("алма", 0, 0.24)}, {word("алматы", 0, 0.24)},
            "алмты"},
        {"likelierVosSpellingReplacesBelow05", {word("алмты", 0, 0.24, 0.49)}, {}, {word("алматы", 0, 0.24)}, "алматы"},
        {"confidence05SkipsTheComparison", {word("алмты", 0, 0.24, 0.5)}, {}, {word("алматы", 0, 0.24)}, "алмты"},
        {"eachTransducerWordLooksAtTheFirstNearVosWord", {word("бір", 0, 0.1, 0.9), word("алмты", 0.1, 0.24, 0.9)}, {},
            {word("Бір", 0, 0.1), word("Алматы.", 0.1, 0.24)}, "Бір Алмты"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The 8 is the number of frames in almaty. At 0.04 s per frame, a word from 0 to 0.24 s
        // covers the six letter frames.
        EXPECT_EQ(fusion.fusePelAndVos(row.tdt, row.ctc, row.vos, almaty, 8), row.fused);
    }
}

TEST(VospelFusion, SpanLikelihoodFollowsCtcAlignment)
{
    const VospelFusion fusion(vosSetup());
    const std::size_t width = kVos.size();
    // One frame: "а" 0.5 (shared by its two spellings, 0.25 each), blank 0.5.
    std::vector<float> halfA(width, -std::numeric_limits<float>::infinity());
    halfA[kBlankId] = std::log(0.5f);
    // The two spellings must be added, not compared: 0.25 + 0.25 gives log 0.5, about -0.69, while
    // taking the larger would give about -1.39 and miss the tolerance.
    halfA[kA] = halfA[kCapitalA] = std::log(0.25f);
    // Spans are half-open, so 1 to 1 holds no frame. Two frames of "а" collapse to a single
    // letter, which leaves "аа" without any alignment until a blank separates them. An end of 9
    // with one row present scores just that row.
    const struct {
        const char *name;
        std::string word;
        std::vector<float> rows;
        std::int64_t fStart;
        std::int64_t fEnd;
        double expected;
    } rows[] = {
        {"emptySpan", "а", rowsPicking({kA}, width), 1, 1, kMinusInfinity},
        {"emptyWord", "", rowsPicking({kA}, width), 0, 1, kMinusInfinity},
        {"letterOutsideTheVocabulary", "аж", rowsPicking({kA, kA}, width), 0, 2, kMinusInfinity},
        {"doubledLetterNeedsABlank", "аа", rowsPicking({kA, kA}, width), 0, 2, kMinusInfinity},
        {"doubledLetterWithBlank", "аа", rowsPicking({kA, kBlankId, kA}, width), 0, 3, 0.0},
        {"caseVariantsShareAKey", "А", halfA, 0, 1, std::log(0.5)},
        {"spanCutToTheRowsPresent", "а", rowsPicking({kA}, width), 0, 9, 0.0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const double ll = fusion.ctcSpanLogLikelihood(row.word, row.rows, row.fStart, row.fEnd);
        // Subtracting equal infinities gives NaN, so infinite expectations are compared for
        // equality instead of within a tolerance.
        if (std::isinf(row.expected))
            EXPECT_EQ(ll, row.expected);
        else
            EXPECT_NEAR(ll, row.expected, 1e-3);
    }
}

// The forward pass against the sum over every frame-by-frame path that collapses to the word.
TEST(VospelFusion, SpanLikelihoodIsTheSumOverAllAlignments)
{
    const VospelFusion fusion(vosSetup());
    const std::size_t width = kVos.size();
    std::vector<float> rows(7 * width);
    // The scores are not normalised: frame 0 starts 0, -4/3, and so on. The result must therefore
    // be the plain sum over paths, with no rescaling of rows.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = -float((i * 37) % 11) / 3.0f; // uneven, deterministic scores
    const std::map<std::string, std::int64_t> ids {{"а", kA}, {"л", kL}};
    // Every span is long enough for its word, so the total stays above zero and its logarithm
    // finite. "аа" over three frames has exactly one path, а, blank, а.
    const struct {
        const char *word;
        std::int64_t fStart;
        std::int64_t fEnd;
    } cases[] = {{"а", 0, 4}, {"ал", 1, 7}, {"алла", 0, 7}, {"лала", 2, 7}, {"аа", 3, 6}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.word);
        std::vector<std::int64_t> label;
        for (const std::string &character : unicodeText::characters(row.word))
            label.push_back(ids.at(character));
        // Three symbols suffice, because a path through any other letter could not collapse to
        // these words.
        const std::int64_t alphabet[] = {kBlankId, kA, kL};
        const auto frames = std::size_t(row.fEnd - row.fStart);
        double total = 0;
        std::vector<std::size_t> path(frames, 0);
        for (bool more = true; more;) {
            std::vector<std::int64_t> collapsed;
            double logScore = 0;
            for (std::size_t k = 0; k < frames; ++k) {
                const std::int64_t symbol = alphabet[path[k]];
                const float *frame = &rows[(std::size_t(row.fStart) + k) * width];
                // "а" is spelt by two entries, "а" and "А": either emits it.
                logScore += symbol == kA ? std::log(std::exp(double(frame[kA])) + std::exp(double(frame[kCapitalA])))
                                         : double(frame[symbol]);
                // CTC collapse: a symbol counts when it is not blank and differs from the frame
                // before. Testing k == 0 first keeps path[k - 1] in range.
                if (symbol != kBlankId && (k == 0 || alphabet[path[k - 1]] != symbol))
                    collapsed.push_back(symbol);
            }
            if (collapsed == label)
                total += std::exp(logScore);
            more = false;
            // Counts through the paths like a base-3 odometer: {2, 0} becomes {0, 1}. A digit that
            // wraps to 0 carries on to the next; when all wrap, more stays false and the search
            // ends, after 3^7 = 2187 paths for seven frames.
            for (std::size_t k = 0; k < frames && !more; ++k) {
                path[k] = (path[k] + 1) % 3;
                more = path[k] != 0;
            }
        }
        EXPECT_NEAR(fusion.ctcSpanLogLikelihood(row.word, rows, row.fStart, row.fEnd), std::log(total), 1e-9);
    }
}
