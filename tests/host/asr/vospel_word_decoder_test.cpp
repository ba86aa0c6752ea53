/*
 * Checks how raw network scores become timed words along three routes: the transducer loop, the
 * CTC head over word pieces, and the character-level bridge reader. The transducer tests replace
 * the networks with a scripted double that logs the frames and tokens it is given, so they verify
 * the path through the audio as well as the words. The CTC and bridge reader tests pass score rows
 * straight to the decoder. Grouping pieces into words, with times and confidences, also has its
 * own table. Expected words are written compactly as text@start-end in hundredths of a second.
 */
#include "host/archive/vospel_error.h"
#include "host/asr/vospel_tdt_networks.h"
#include "host/asr/vospel_word_decoder.h"
#include "host/inference/zelmora_ort_run_control.h"
#include "tests/host/asr/asr_test_support.h"

#include <deque>
#include <gtest/gtest.h>
#include <limits>

namespace {
// Pieces 0..4 and the blank 5.
VospelDecodingSetup pelSetup(std::vector<std::int64_t> durations = {0, 1, 2, 3, 4})
{
    VospelDecodingSetup setup;
    // A piece that begins with "▁" opens a new word and other pieces continue the current one, so
    // ids 1, 2 give "алма" and 1, 3 give "ал қа".
    setup.vocabPel = {"<unk>", "▁ал", "ма", "▁қа", "<blank>", "<blank>"};
    setup.pelBlankId = 5;
    setup.tdtDurations = std::move(durations);
    return setup;
}
constexpr std::int64_t kBlank = 5;
// Adding this to any frame index above zero would overflow a signed 64-bit integer, so the decoder
// has to notice the end of the window without forming that sum.
constexpr std::int64_t kHugeDuration = std::numeric_limits<std::int64_t>::max();

// Joint scores picking a token and a duration index (ties where asked), with the duration scores appended.
std::vector<float> logits(std::int64_t token, std::size_t durationIndex, std::size_t durations = 5)
{
    // The layout is six token scores followed by one score per duration. logits(2, 0) sets indexes
    // 2 and 6. The duration is given as an index into the configured list, not as a number of
    // frames.
    std::vector<float> values(6 + durations, 0.0f);
    values[static_cast<std::size_t>(token)] = 4.0f;
    values[6 + durationIndex] = 4.0f;
    return values;
}

// Scripted networks: the joint answers the scripted scores in order and records the frame it was given (frame t
// of the fixture's encoder output starts with t); the prediction network records the tokens it was stepped with.
class ScriptedNetworks : public VospelTdtNetworks {
public:
    explicit ScriptedNetworks(std::deque<std::vector<float>> script)
        : m_script(std::move(script))
    {
    }
    // The incoming state is ignored and only the token is logged, so predicted shows exactly when
    // the decoder stepped this network: once with the blank to prime it, then once per emitted
    // token.
    PredictionState predict(std::int64_t token, const std::vector<float> &, const std::vector<float> &) override
    {
        predicted.push_back(token);
        return {std::vector<float>(kPredictionWidth, float(token)), std::vector<float>(kPredictionWidth),
            std::vector<float>(kPredictionWidth)};
    }
    std::vector<float> joint(std::span<const float> encoderFrame, const std::vector<float> &) override
    {
        jointFrames.push_back(static_cast<std::int64_t>(encoderFrame[0]));
        // Once the script runs out, the answer is a blank with duration index 1. With the default
        // durations that moves one frame on, so a decoding run still reaches its end.
        if (m_script.empty())
            return logits(kBlank, 1);
        std::vector<float> next = std::move(m_script.front());
        m_script.pop_front();
        // Cancelling inside the call means the current answer is still returned, and the decoder
        // can only react before its next frame. The frame was logged above, so the count is at
        // least 1 here and a cancelAfterJoints of 0 never fires.
        if (control && jointFrames.size() == cancelAfterJoints)
            control->cancel();
        return next;
    }

    std::vector<std::int64_t> predicted;
    std::vector<std::int64_t> jointFrames;
    // Not owned; it stays null unless a test wants the double to cancel the run.
    ZelmoraORTRunControl *control = nullptr;
    std::size_t cancelAfterJoints = 0;

private:
    std::deque<std::vector<float>> m_script;
};

std::vector<float> encoderFrames(std::int64_t frames)
{
    // Each frame has 512 values and its first one holds the frame number, which is what joint
    // reads back.
    std::vector<float> values(static_cast<std::size_t>(frames) * 512, 0.0f);
    for (std::int64_t t = 0; t < frames; ++t)
        values[static_cast<std::size_t>(t) * 512] = float(t);
    return values;
}

std::string joinedWords(const std::vector<TimedWord> &words)
{
    std::string out;
    // Rounding to whole hundredths absorbs floating-point error: 0.29 * 100 falls just below 29
    // and would be truncated to 28.
    for (const TimedWord &word : words)
        out += (out.empty() ? "" : " ") + word.word + "@" + std::to_string(int(std::lround(word.startSec * 100))) + "-"
            + std::to_string(int(std::lround(word.endSec * 100)));
    return out;
}
} // namespace

TEST(VospelWordDecoder, TransducerStepsThroughFramesByDurations)
{
    std::vector<std::vector<float>> tenPieces(10, logits(2, 0));
    // Only the six token scores and no duration scores, which makes the decoder fall back to the
    // first configured duration. With {3, 1} it goes from frame 0 to frame 3.
    std::vector<float> shortLogits(6, 0.0f);
    shortLogits[1] = 1.0f;
    std::vector<float> tiedLogits(11, 0.0f);
    tiedLogits[1] = tiedLogits[3] = 2.0f;
    tiedLogits[6 + 2] = tiedLogits[6 + 3] = 2.0f;
    // jointFrames lists the frames visited. In tokenWithDurationMovesOn, piece 1 with duration 2
    // leads from frame 0 to 2, piece 3 with duration 1 leads to 3, and a blank ends the run.
    // Blanks do not step the prediction network. A blank of duration 0 still advances one frame,
    // and after ten tokens on one frame the decoder moves on; without these two rules it could
    // stay there forever. A word ends one 0.08 s frame after its last piece, whatever duration was
    // predicted.
    const struct {
        const char *name;
        std::vector<std::int64_t> durations;
        std::int64_t validFrames;
        std::vector<std::vector<float>> script;
        std::vector<std::int64_t> jointFrames;
        std::vector<std::int64_t> predicted;
        std::string words;
    } rows[] = {
        {"noFramesStillPrimes", {0, 1, 2, 3, 4}, 0, {}, {}, {kBlank}, ""},
        {"blankOfDuration0AdvancesOne", {0, 1, 2, 3, 4}, 2, {logits(kBlank, 0), logits(kBlank, 0)}, {0, 1}, {kBlank},
            ""},
        {"blankOfDuration3AdvancesThree", {0, 1, 2, 3, 4}, 4, {logits(kBlank, 3), logits(kBlank, 0)}, {0, 3}, {kBlank},
            ""},
        {"tokensOfDuration0StayOnTheFrame", {0, 1, 2, 3, 4}, 1, {logits(1, 0), logits(2, 0), logits(kBlank, 1)},
            {0, 0, 0}, {kBlank, 1, 2}, "алма@0-8"},
        {"tenTokensOnOneFrameThenMoveOn", {0, 1, 2, 3, 4}, 2, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
            {kBlank, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, "мамамамамамамамамама@0-8"},
        {"tokenWithDurationMovesOn", {0, 1, 2, 3, 4}, 4, {logits(1, 2), logits(3, 1), logits(kBlank, 1)}, {0, 2, 3},
            {kBlank, 1, 3}, "ал@0-8 қа@16-24"},
        {"tiesPickLowestTokenAndDuration", {0, 1, 2, 3, 4}, 3, {tiedLogits, logits(kBlank, 1)}, {0, 2}, {kBlank, 1},
            "ал@0-8"},
        {"singleDurationReadsNoScores", {2}, 4, {logits(1, 0, 1), logits(kBlank, 0, 1)}, {0, 2}, {kBlank, 1}, "ал@0-8"},
        {"shortLogitsUseFirstDuration", {3, 1}, 4, {shortLogits, logits(kBlank, 1, 2)}, {0, 3}, {kBlank, 1}, "ал@0-8"},
        {"framesBeyondTheEncoderOutputAreCut", {0, 1, 2, 3, 4}, 99, {logits(kBlank, 4)}, {0, 4}, {kBlank}, ""},
        // Durations come from the archive header: one past every frame ends the window, it never wraps around.
        {"hugeTokenDurationEndsTheWindow", {1, kHugeDuration}, 3, {logits(1, 0, 2), logits(2, 1, 2)}, {0, 1},
            {kBlank, 1, 2}, "алма@0-16"},
        {"hugeBlankDurationEndsTheWindow", {1, kHugeDuration}, 3, {logits(1, 0, 2), logits(kBlank, 1, 2)}, {0, 1},
            {kBlank, 1}, "ал@0-8"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::deque<std::vector<float>> script(row.script.begin(), row.script.end());
        // This row leaves its script empty and takes the ten identical answers built above. The
        // eleventh joint call, on frame 1, gets the default blank.
        if (std::string(row.name) == "tenTokensOnOneFrameThenMoveOn")
            script.assign(tenPieces.begin(), tenPieces.end());
        ScriptedNetworks networks(std::move(script));
        const VospelWordDecoder decoder(pelSetup(row.durations));
        // At most five frames are built, so the row claiming 99 valid frames shows that the length
        // of the encoder output sets the limit.
        const std::vector<float> vec = encoderFrames(std::min<std::int64_t>(row.validFrames, 5));
        const std::vector<TimedWord> words = decoder.decodePelTDT(vec, row.validFrames, networks, nullptr);
        EXPECT_EQ(networks.jointFrames, row.jointFrames);
        EXPECT_EQ(networks.predicted, row.predicted);
        EXPECT_EQ(joinedWords(words), row.words);
    }
}

TEST(VospelWordDecoder, TransducerConfidenceIsTheTokenSoftmax)
{
    std::vector<float> scores(11, 0.0f);
    scores[1] = std::log(3.0f); // 3 / (3 + 5 × 1): the duration scores take no part
    // This is the largest of the eleven values, so picking the token over the whole vector would
    // land on a duration score. It selects duration 1, and the blank on frame 1 then ends the run
    // with a single one-piece word.
    scores[6 + 1] = 9.0f;
    ScriptedNetworks networks({scores, logits(kBlank, 1)});
    const std::vector<TimedWord> words
        = VospelWordDecoder(pelSetup()).decodePelTDT(encoderFrames(2), 2, networks, nullptr);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NEAR(words[0].confidence, 3.0 / 8.0, 1e-6);
}

TEST(VospelWordDecoder, TransducerStopsWhenCancelledBeforeAFrame)
{
    // The second scripted answer must stay unused in both rows: cancellation has to surface as an
    // exception, not as a shortened word list.
    const struct {
        const char *name;
        bool cancelFirst;
        std::size_t cancelAfterJoints;
        std::vector<std::int64_t> jointFrames;
    } rows[] = {{"beforeTheFirstFrame", true, 0, {}}, {"afterTheFirstFrame", false, 1, {0}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ZelmoraORTRunControl control;
        if (row.cancelFirst)
            control.cancel();
        ScriptedNetworks networks({logits(1, 1), logits(2, 1)});
        networks.control = &control;
        networks.cancelAfterJoints = row.cancelAfterJoints;
        try {
            VospelWordDecoder(pelSetup()).decodePelTDT(encoderFrames(3), 3, networks, &control);
            // Reached only if decoding returns normally, since a cancelled run leaves through the
            // catch below.
            ADD_FAILURE() << "no cancellation";
        } catch (const VospelError &error) {
            EXPECT_EQ(error.message(), "Тану тоқтатылды.");
        }
        EXPECT_EQ(networks.jointFrames, row.jointFrames);
    }
}

TEST(VospelWordDecoder, CtcHeadCollapsesRepeatsButNotAcrossBlanks)
{
    const VospelWordDecoder decoder(pelSetup());
    std::vector<float> tie = rowsPicking({1}, 6);
    tie[3] = 0.0f; // ids 1 and 3 equal: the lower wins
    // A repeated piece counts again only after a blank. Holding a piece does not lengthen its
    // word: three frames of "қа" still end at 0.08 s. "алма" ends at 0.24 s because its last piece
    // first appears in frame 2. A frame count above the rows supplied is cut to what is there.
    const struct {
        const char *name;
        std::vector<float> rows;
        std::int64_t frames;
        std::string words;
    } rows[] = {
        {"repeatAcrossBlankCountsTwice", rowsPicking({3, 3, kBlank, 3}, 6), 4, "қа@0-8 қа@24-32"},
        {"heldTokenCountsOnce", rowsPicking({3, 3, 3}, 6), 3, "қа@0-8"},
        {"piecesJoin", rowsPicking({1, kBlank, 2}, 6), 3, "алма@0-24"},
        {"tieLowestId", tie, 1, "ал@0-8"},
        {"framesBeyondTheRowsAreCut", rowsPicking({1}, 6), 7, "ал@0-8"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(joinedWords(decoder.decodePelCTC(row.rows, row.frames)), row.words);
    }
    const std::vector<TimedWord> words = decoder.decodePelCTC(rowsPicking({1}, 6), 1);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NEAR(words[0].confidence, 1.0, 1e-6); // exp(0)
}

TEST(VospelWordDecoder, GroupsBpePiecesIntoTimedWords)
{
    VospelDecodingSetup setup = pelSetup();
    // Replaces the default pieces to add a bare word mark and a piece with the mark inside it.
    setup.vocabPel = {"<unk>", "▁ал", "ма", "▁ма", "<blank>", "▁", "а▁б"};
    const VospelWordDecoder decoder(setup);
    // Confidence is the mean over the pieces kept: 0.5 and 0.7 give 0.6. Special pieces count
    // neither in the text nor in the mean, so 0.2 and 0.4 give 0.3 despite the two 0.9 values
    // between them. With no probabilities the result is 0.5. Ids outside the vocabulary are
    // dropped together with their frames, which is why "ал" starts at 0.08 s and not at 0.
    const struct {
        const char *name;
        std::vector<std::int64_t> ids;
        std::vector<std::int64_t> frames;
        std::vector<double> probs;
        std::string words;
        std::vector<double> confidences;
    } rows[] = {
        {"continuationJoins", {1, 2}, {0, 2}, {0.5, 0.7}, "алма@0-24", {0.6}},
        {"wordStartSplits", {1, 3}, {0, 2}, {0.5, 0.7}, "ал@0-8 ма@16-24", {0.5, 0.7}},
        {"specialPiecesVanishInsideAWord", {1, 0, 4, 2}, {0, 1, 2, 3}, {0.2, 0.9, 0.9, 0.4}, "алма@0-32", {0.3}},
        {"outOfRangeIdsDropped", {-1, 1, 99}, {0, 1, 2}, {1, 1, 1}, "ал@8-16", {1}},
        {"oneTokenAtFrame5", {1}, {5}, {1}, "ал@40-48", {1}},
        {"noProbabilities", {1, 2}, {0, 1}, {}, "алма@0-16", {0.5}},
        {"bareWordMarkIsNoWord", {5}, {0}, {1}, "", {}},
        {"innerMarkBecomesSpace", {6}, {3}, {1}, "а б@24-32", {1}},
        {"continuationStartsWordWhenEmpty", {2}, {4}, {1}, "ма@32-40", {1}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<TimedWord> words = decoder.groupBpeTokensIntoWords(row.ids, row.frames, row.probs);
        EXPECT_EQ(joinedWords(words), row.words);
        // Stops the test on a wrong word count, as the loop below indexes both vectors by the same
        // i.
        ASSERT_EQ(words.size(), row.confidences.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            EXPECT_NEAR(words[i].confidence, row.confidences[i], 1e-9);
    }
}

TEST(VospelWordDecoder, ReadsBridgeReaderCharacters)
{
    VospelDecodingSetup setup;
    setup.vocabVos = {"<blank>", "<unk>", " ", "а", "л", "м"};
    setup.vosBlankId = 0;
    setup.vosFrameSec = 0.04;
    const VospelWordDecoder decoder(setup);
    std::vector<float> tie = rowsPicking({4}, 6);
    tie[5] = 0.0f;
    // Here frames last 0.04 s and, unlike in the CTC head, holding a letter moves the end of its
    // word: "а" on frames 3 to 6 runs from 0.12 to 0.28 s. A space closes the current word, while
    // ids 0 and 1 add no text and do not split it. A count of zero frames gives no words even
    // though a row is present.
    const struct {
        const char *name;
        std::vector<float> rows;
        std::int64_t frames;
        std::string words;
    } rows[] = {
        {"heldLetterExtendsTheEnd", rowsPicking({0, 0, 0, 3, 3, 3, 3}, 6), 7, "а@12-28"},
        {"letterTwiceAcrossBlank", rowsPicking({3, 0, 3}, 6), 3, "аа@0-12"},
        {"spaceFlushes", rowsPicking({3, 2, 4}, 6), 3, "а@0-4 л@8-12"},
        {"idsZeroAndOneIgnored", rowsPicking({3, 1, 4}, 6), 3, "ал@0-12"},
        {"spaceFirstMakesNoWord", rowsPicking({2, 2, 5}, 6), 3, "м@8-12"},
        {"tieLowestId", tie, 1, "л@0-4"},
        {"noFrames", rowsPicking({3}, 6), 0, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<TimedWord> words = decoder.decodeVosChars(row.rows, row.frames);
        EXPECT_EQ(joinedWords(words), row.words);
        // The bridge reader's words carry a fixed confidence, independent of the scores, so exact
        // equality is right here.
        for (const TimedWord &word : words)
            EXPECT_EQ(word.confidence, 0.85);
    }
}
