/*
 * Turns the networks' per-frame scores into timed words with a confidence. The transducer path
 * steps through the frames with the prediction and joint networks, and the PEL CTC path takes the
 * best token of each row; both collect token ids, frames and probabilities and hand them to
 * groupBpeTokensIntoWords. The bridge reader's path builds words straight from characters and
 * spaces. Frame counts are first cut to the rows the scores really hold, so a count that is too
 * large cannot read past the end.
 */
#include "host/asr/vospel_word_decoder.h"

#include "host/archive/vospel_error.h"
#include "host/asr/unicode_text.h"
#include "host/asr/vospel_asr_texts.h"
#include "host/asr/vospel_tdt_networks.h"
#include "host/inference/zelmora_ort_run_control.h"

#include <algorithm>
#include <cmath>

namespace {
// Three bytes in UTF-8; it marks a piece that begins a new word.
constexpr std::string_view kWordStart = "\u2581";

// Index of the largest value; the lowest index wins ties.
std::size_t argmax(std::span<const float> values)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (values[i] > values[best])
            best = i;
    }
    return best;
}

// Frames that the values really hold rows for.
std::int64_t framesPresent(std::int64_t frames, std::size_t valueCount, std::size_t rowWidth)
{
    if (frames <= 0 || rowWidth == 0)
        return 0;
    // If 100 frames are claimed but 950 values of width 10 are given, 95 remain.
    return std::min<std::int64_t>(frames, static_cast<std::int64_t>(valueCount / rowWidth));
}

// t moved on by d frames (d > 0), stopping at the end: durations come from the archive and may be far too large.
std::int64_t advanced(std::int64_t t, std::int64_t d, std::int64_t frames)
{
    // Compares with the frames left instead of adding first, so a huge duration cannot overflow.
    // At frame 90 of 100, a step of 4 gives 94 and a step of 10 or more gives 100.
    return d >= frames - t ? frames : t + d;
}

std::string replaceWordStarts(const std::string &piece)
{
    std::string out;
    out.reserve(piece.size());
    for (std::size_t i = 0; i < piece.size();) {
        if (piece.compare(i, kWordStart.size(), kWordStart) == 0) {
            out += ' ';
            i += kWordStart.size();
        } else {
            out += piece[i++];
        }
    }
    return out;
}
} // namespace

VospelWordDecoder::VospelWordDecoder(VospelDecodingSetup setup)
    : m_setup(std::move(setup))
{
}

std::vector<TimedWord> VospelWordDecoder::decodePelTDT(std::span<const float> vecPel, std::int64_t validFrames,
    VospelTdtNetworks &networks, const ZelmoraORTRunControl *control) const
{
    const std::int64_t blank = m_setup.pelBlankId;
    const std::vector<std::int64_t> &durations = m_setup.tdtDurations;
    // Checked before the blank id is cast to an unsigned size and before durations[0] is read.
    if (blank < 0 || durations.empty())
        throw VospelError(VospelAsrTexts::badModelOutput);
    // Token scores run from id 0 to the blank, which is the last of them, and duration scores
    // follow. With blank id 100 and five durations, these sit at 101 to 105.
    const std::size_t tokenScores = static_cast<std::size_t>(blank) + 1;
    const std::int64_t frames = framesPresent(validFrames, vecPel.size(), kPelFrameWidth);

    const std::vector<float> zeros(VospelTdtNetworks::kPredictionWidth, 0.0f);
    VospelTdtNetworks::PredictionState state = networks.predict(blank, zeros, zeros); // the blank primes the network

    std::vector<std::int64_t> tokenIds;
    std::vector<std::int64_t> tokenFrames;
    std::vector<double> probs;
    std::int64_t t = 0;
    while (t < frames) {
        // Polled each time the frame position moves, not for each token emitted on the same frame.
        if (control && control->isCancelled())
            throw VospelError(VospelAsrTexts::cancelled);
        // Repeats on one frame while tokens come with a zero duration; the cap on symbols below
        // guarantees that the loop ends.
        for (int symbols = 0;;) {
            const std::span<const float> enc
                = vecPel.subspan(static_cast<std::size_t>(t) * kPelFrameWidth, kPelFrameWidth);
            const std::vector<float> logits = networks.joint(enc, state.dec);
            if (logits.size() < tokenScores)
                throw VospelError(VospelAsrTexts::badModelOutput);
            const std::span<const float> scores(logits.data(), tokenScores);
            const std::size_t k = argmax(scores);
            // The first duration applies when there is just one to choose from or when the output
            // has no full set of duration scores.
            std::int64_t d = durations[0];
            if (logits.size() >= tokenScores + durations.size() && durations.size() > 1)
                d = durations[argmax(std::span<const float>(logits).subspan(tokenScores, durations.size()))];

            // A blank emits nothing and leaves the prediction state as it was; just the frame
            // moves on.
            if (static_cast<std::int64_t>(k) == blank) {
                t = advanced(t, std::max<std::int64_t>(d, 1), frames); // a blank never stays on its frame
                break;
            }
            // Softmax probability of the chosen token, as 1 over the sum of exponentials relative
            // to the best score. No exponent exceeds zero, so nothing overflows; two equal top
            // scores and negligible others give 1 / 2 = 0.5.
            double sum = 0;
            for (const float score : scores)
                sum += std::exp(double(score) - double(scores[k]));
            tokenIds.push_back(static_cast<std::int64_t>(k));
            tokenFrames.push_back(t);
            probs.push_back(sum >= 1 ? 1 / sum : 1);
            state = networks.predict(static_cast<std::int64_t>(k), state.h, state.c);
            if (d > 0) {
                t = advanced(t, d, frames);
                break;
            }
            if (++symbols == kMaxSymbolsPerFrame) {
                t += 1;
                break;
            }
        }
    }
    return groupBpeTokensIntoWords(tokenIds, tokenFrames, probs);
}

std::vector<TimedWord> VospelWordDecoder::decodePelCTC(std::span<const float> logProbs, std::int64_t frames) const
{
    const std::size_t width = m_setup.vocabPel.size();
    const std::int64_t rows = framesPresent(frames, logProbs.size(), width);
    std::vector<std::int64_t> tokenIds;
    std::vector<std::int64_t> tokenFrames;
    std::vector<double> probs;
    // Matches no token id, so the first frame is never taken for a repeat.
    std::int64_t previous = -1;
    for (std::int64_t t = 0; t < rows; ++t) {
        const std::span<const float> row = logProbs.subspan(static_cast<std::size_t>(t) * width, width);
        const auto k = static_cast<std::int64_t>(argmax(row));
        // Best tokens a, a, blank, a give two tokens, at frames 0 and 3.
        if (k != m_setup.pelBlankId && k != previous) {
            tokenIds.push_back(k);
            tokenFrames.push_back(t);
            probs.push_back(std::exp(double(row[static_cast<std::size_t>(k)])));
        }
        previous = k; // blanks too: a token repeated across a blank counts twice
    }
    return groupBpeTokensIntoWords(tokenIds, tokenFrames, probs);
}

std::vector<TimedWord> VospelWordDecoder::groupBpeTokensIntoWords(const std::vector<std::int64_t> &tokenIds,
    const std::vector<std::int64_t> &frames, const std::vector<double> &probs) const
{
    std::vector<TimedWord> words;
    std::string word;
    std::int64_t start = 0;
    std::int64_t last = 0;
    std::vector<double> wordProbs;
    const auto flush = [&] {
        // A word made of nothing but the start marker trims to empty and is dropped.
        std::string text = unicodeText::trimmed(word);
        if (text.empty())
            return;
        double confidence = 0.5;
        if (!wordProbs.empty()) {
            double sum = 0;
            for (const double p : wordProbs)
                sum += p;
            confidence = sum / double(wordProbs.size());
        }
        // The end is exclusive: tokens at frames 3 and 5 span 3 to 6 frame lengths.
        words.push_back({std::move(text), double(start) * kPelFrameSec,
            double(std::max(start + 1, last + 1)) * kPelFrameSec, confidence});
    };

    const std::size_t count = std::min(tokenIds.size(), frames.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t id = tokenIds[i];
        // Skipped ids neither end the current word nor count towards its confidence.
        if (id < 0 || id >= static_cast<std::int64_t>(m_setup.vocabPel.size()))
            continue;
        const std::string &piece = m_setup.vocabPel[static_cast<std::size_t>(id)];
        if (piece == "<unk>" || piece == "<blank>")
            continue;
        if (piece.starts_with(kWordStart)) {
            if (!word.empty()) {
                flush();
                word.clear();
                wordProbs.clear();
            }
            start = frames[i];
        } else if (word.empty()) {
            // The first piece may lack the start marker and still opens a word.
            start = frames[i];
        }
        word += replaceWordStarts(piece);
        last = frames[i];
        if (i < probs.size())
            wordProbs.push_back(probs[i]);
    }
    flush();
    return words;
}

std::vector<TimedWord> VospelWordDecoder::decodeVosChars(std::span<const float> logProbs, std::int64_t frames) const
{
    const std::size_t width = m_setup.vocabVos.size();
    const std::int64_t rows = framesPresent(frames, logProbs.size(), width);
    std::vector<TimedWord> words;
    std::string word;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t previous = -1;
    const auto emitWord = [&] {
        // The confidence is a constant here, not derived from the scores. The end is kept at least
        // one frame after the start.
        words.push_back(
            {word, double(start) * m_setup.vosFrameSec, double(std::max(start + 1, end)) * m_setup.vosFrameSec, 0.85});
        word.clear();
    };
    for (std::int64_t j = 0; j < rows; ++j) {
        const auto k = static_cast<std::int64_t>(argmax(logProbs.subspan(static_cast<std::size_t>(j) * width, width)));
        if (k == previous && k != m_setup.vosBlankId) {
            // A held space finds the word already emptied and so changes nothing.
            if (!word.empty())
                end = j + 1; // a held symbol stretches the word
        } else if (k != m_setup.vosBlankId && k >= 2) {
            // Ids 0 and 1 never get here, in line with the character table of VospelFusion.
            const std::string &entry = m_setup.vocabVos[static_cast<std::size_t>(k)];
            if (entry == " ") {
                // Spaces in a row, or one at the very start, produce no empty words.
                if (!word.empty())
                    emitWord();
            } else {
                if (word.empty())
                    start = j;
                word += entry;
                end = j + 1;
            }
        }
        // Blanks are remembered too, so a letter on both sides of a blank is written twice.
        previous = k;
    }
    // The last word has no space after it to trigger its output.
    if (!word.empty())
        emitWord();
    return words;
}
