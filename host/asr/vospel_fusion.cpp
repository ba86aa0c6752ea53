/*
 * Merges three word lists of one audio window into a single line of text. fusePelAndVos walks the
 * transducer words, finds the bridge reader's words near each in time, and picks a written form by
 * exact match, agreement or likelihood. ctcSpanLogLikelihood supplies that likelihood with a CTC
 * forward pass, using the character table the constructor builds from the vocabulary. Nothing
 * changes after construction, so both methods work from their arguments and that table alone.
 */
#include "host/asr/vospel_fusion.h"

#include "host/asr/unicode_text.h"
#include "host/asr/vospel_knowledge_pack.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr double kNearVosWiden = 0.12;
constexpr double kNearCtcWiden = 0.1;
constexpr double kReplaceBelowConfidence = 0.75;
constexpr double kCompareBelowConfidence = 0.5;
constexpr double kSpanWiden = 0.08;
constexpr double kMarginPerFrame = 0.35;

// log(e^x + e^y); a value that is not finite is neutral.
double logSumExp(double x, double y)
{
    // Minus infinity stands for probability zero, so an impossible path leaves the other one
    // unchanged; two impossible paths stay impossible.
    if (!std::isfinite(x))
        return y;
    if (!std::isfinite(y))
        return x;
    // Taking out the larger value keeps the exponent at or below zero, so exp cannot overflow.
    return std::max(x, y) + std::log1p(std::exp(-std::fabs(x - y)));
}

std::string joinWords(const std::vector<TimedWord> &words)
{
    std::string out;
    for (const TimedWord &word : words) {
        if (!out.empty())
            out += ' ';
        out += word.word;
    }
    return out;
}

// A frame index from seconds, kept inside the int64 range before the conversion.
std::int64_t frameIndex(double frames)
{
    // The negated comparison also catches NaN, whose conversion to an integer would be undefined.
    if (!(frames > -1e15))
        return std::int64_t(-1e15);
    return frames < 1e15 ? static_cast<std::int64_t>(frames) : std::int64_t(1e15);
}
} // namespace

VospelFusion::VospelFusion(VospelDecodingSetup setup)
    : m_setup(std::move(setup))
{
    // Ids 0 and 1 never spell a letter here, matching decodeVosChars, which ignores them too. Both
    // cases of a letter land under one key.
    for (std::size_t id = 2; id < m_setup.vocabVos.size(); ++id) {
        const std::string &entry = m_setup.vocabVos[id];
        if (unicodeText::characterCount(entry) == 1)
            m_characterIds[unicodeText::lower(entry)].push_back(static_cast<std::int64_t>(id));
    }
}

double VospelFusion::ctcSpanLogLikelihood(
    const std::string &word, std::span<const float> vosLogProbs, std::int64_t fStart, std::int64_t fEnd) const
{
    const std::size_t width = m_setup.vocabVos.size();
    // Clips the span to the rows really held. With an empty vocabulary the character table is
    // empty too, so the lookup below returns before any row is read.
    if (width > 0)
        fEnd = std::min<std::int64_t>(fEnd, static_cast<std::int64_t>(vosLogProbs.size() / width));
    fStart = std::max<std::int64_t>(fStart, 0);
    if (fStart >= fEnd || word.empty())
        return kMinusInfinity;

    std::vector<const std::vector<std::int64_t> *> symbols;
    for (const std::string &character : unicodeText::characters(unicodeText::lower(word))) {
        const auto found = m_characterIds.find(character);
        // One character the vocabulary cannot spell rules out the whole word.
        if (found == m_characterIds.end())
            return kMinusInfinity;
        symbols.push_back(&found->second);
    }
    // Characters sit at odd positions with blanks around them: a two-letter word has 5 positions,
    // with letters at 1 and 3, and symbolAt(3) gives symbol 1.
    const std::size_t positions = 2 * symbols.size() + 1;
    const auto symbolAt = [&](std::size_t i) { return symbols[(i - 1) / 2]; };
    const bool blankInRange = m_setup.vosBlankId >= 0 && static_cast<std::size_t>(m_setup.vosBlankId) < width;

    std::vector<double> alpha(positions, kMinusInfinity);
    std::vector<double> next(positions);
    // Log of 1: before the first frame, all the probability is at the leading blank, from which
    // that frame can reach positions 0 and 1.
    alpha[0] = 0;
    for (std::int64_t t = fStart; t < fEnd; ++t) {
        const std::span<const float> row = vosLogProbs.subspan(static_cast<std::size_t>(t) * width, width);
        const double blank = blankInRange ? double(row[static_cast<std::size_t>(m_setup.vosBlankId)]) : kMinusInfinity;
        // Only positions reached by now that can still reach the end by the last frame matter; the others stay -inf
        // here and change nothing in the result.
        const auto framesDone = static_cast<std::size_t>(t - fStart);
        const auto framesLeft = static_cast<std::size_t>(fEnd - 1 - t);
        const std::size_t last = std::min(positions - 1, 2 * framesDone + 1);
        // With 5 positions and one frame left, first is 3 - 2 = 1. When the word needs more frames
        // than the span has, first passes last, the loop does nothing and the result is minus
        // infinity.
        const std::size_t first = positions - 2 > 2 * framesLeft ? positions - 2 - 2 * framesLeft : 0;
        std::fill(next.begin(), next.end(), kMinusInfinity);
        for (std::size_t i = first; i <= last; ++i) {
            double a = alpha[i];
            if (i >= 1)
                a = logSumExp(a, alpha[i - 1]);
            // A skip over the blank is allowed only between different symbols: a doubled letter needs its blank.
            if (i % 2 == 1 && i >= 3 && *symbolAt(i) != *symbolAt(i - 2))
                a = logSumExp(a, alpha[i - 2]);
            double emission = blank;
            if (i % 2 == 1) {
                emission = kMinusInfinity;
                // Adds up the probabilities of the ids that spell this letter, which makes the
                // score independent of case.
                for (const std::int64_t id : *symbolAt(i))
                    emission = logSumExp(emission, double(row[static_cast<std::size_t>(id)]));
            }
            next[i] = a + emission;
        }
        std::swap(alpha, next);
    }
    // An alignment may end on the trailing blank or on the last character itself.
    return logSumExp(alpha[positions - 1], alpha[positions - 2]);
}

std::string VospelFusion::fusePelAndVos(const std::vector<TimedWord> &pelTdt, const std::vector<TimedWord> &pelCtc,
    const std::vector<TimedWord> &vosWords, std::span<const float> vosLogProbs, std::int64_t vosFrames) const
{
    // Without transducer words there is nothing to walk, so the CTC words stand in, and the bridge
    // reader's words after them.
    if (pelTdt.empty())
        return pelCtc.empty() ? joinWords(vosWords) : joinWords(pelCtc);
    if (vosWords.empty())
        return joinWords(pelTdt);

    // Each vos word's parts, split once rather than once per transducer word that it is near.
    std::vector<VospelKnowledgePack::SplitWord> vosSplits;
    std::vector<std::string> vosCoresLower;
    for (const TimedWord &vos : vosWords) {
        vosSplits.push_back(VospelKnowledgePack::splitPunct(vos.word));
        vosCoresLower.push_back(unicodeText::lower(vosSplits.back().core));
    }

    std::vector<std::string> outputs;
    for (const TimedWord &word : pelTdt) {
        const double s = word.startSec;
        const double e = word.endSec;
        std::vector<std::size_t> near;
        for (std::size_t v = 0; v < vosWords.size(); ++v) {
            // A word at 1.00 to 1.20 s is near a bridge word that ended at 0.90 s, because 0.90 is
            // not below 1.00 - 0.12.
            if (vosWords[v].endSec >= s - kNearVosWiden && vosWords[v].startSec <= e + kNearVosWiden)
                near.push_back(v);
        }
        const std::string key = unicodeText::lower(word.word);
        const auto exact
            = std::find_if(near.begin(), near.end(), [&](std::size_t v) { return vosCoresLower[v] == key; });
        // Same letters: the bridge reader's form is taken whole, with its case and punctuation,
        // whatever the confidence.
        if (exact != near.end()) {
            outputs.push_back(vosWords[*exact].word);
            continue;
        }
        if (near.empty()) {
            outputs.push_back(word.word);
            continue;
        }

        // From here on the earliest listed near word is the sole candidate.
        const TimedWord &first = vosWords[near.front()];
        const VospelKnowledgePack::SplitWord &split = vosSplits[near.front()];
        const std::string &coreLower = vosCoresLower[near.front()];
        const auto ctc = std::find_if(pelCtc.begin(), pelCtc.end(), [&](const TimedWord &candidate) {
            return candidate.endSec >= s - kNearCtcWiden && candidate.startSec <= e + kNearCtcWiden;
        });
        const bool agree = ctc != pelCtc.end() && !coreLower.empty() && unicodeText::lower(ctc->word) == coreLower;
        // A lone letter that is no word on its own must not replace the transducer's word, though
        // its punctuation may still be used below.
        const bool strayLetter = unicodeText::characterCount(coreLower) == 1
            && !VospelKnowledgePack::validOneCharWords().contains(coreLower);

        if (!strayLetter) {
            if (agree && word.confidence < kReplaceBelowConfidence) {
                outputs.push_back(first.word);
                continue;
            }
            if (word.confidence < kCompareBelowConfidence && !coreLower.empty()) {
                // Rounds outwards so that partly covered frames count. With 0.04 s frames, a word
                // at 1.02 to 1.21 s widens to 0.94 to 1.29 s, which is frames 23 up to but not
                // including 33.
                const std::int64_t fS
                    = std::max<std::int64_t>(0, frameIndex(std::floor((s - kSpanWiden) / m_setup.vosFrameSec)));
                const std::int64_t fE
                    = std::min<std::int64_t>(vosFrames, frameIndex(std::ceil((e + kSpanWiden) / m_setup.vosFrameSec)));
                const double llPel = ctcSpanLogLikelihood(key, vosLogProbs, fS, fE);
                const double llVos = ctcSpanLogLikelihood(coreLower, vosLogProbs, fS, fE);
                // Both forms are scored over the same frames, so their values compare directly. If
                // neither can be aligned the test is false and the transducer's word stays; if
                // only the bridge form can, it wins.
                if (llVos > llPel + kMarginPerFrame * double(std::max<std::int64_t>(fE - fS, 1))) {
                    outputs.push_back(first.word);
                    continue;
                }
            }
        }

        // Keep the transducer's letters, with the bridge reader's capital and punctuation.
        const std::vector<std::string> coreCharacters = unicodeText::characters(split.core);
        const bool capital = !coreCharacters.empty() && unicodeText::isLetter(coreCharacters.front())
            && unicodeText::isUpperCase(coreCharacters.front());
        // For a confident "алмаз" beside the bridge reader's "«Алма," this gives "«Алмаз,".
        outputs.push_back(split.leading + (capital ? unicodeText::capitalise(word.word) : word.word) + split.trailing);
    }

    std::string out;
    for (const std::string &output : outputs) {
        if (!out.empty())
            out += ' ';
        out += output;
    }
    return out;
}
