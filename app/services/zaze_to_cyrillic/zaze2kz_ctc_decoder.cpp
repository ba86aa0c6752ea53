/*
 * Scores spellings against per-frame log-probabilities under CTC, where repeated symbols collapse
 * unless a blank lies between them. Scoring a given text runs a forward recurrence over two
 * rolling rows of states, summing its alignments; the beam search instead grows prefixes frame by
 * frame and keeps two scores for each, one for paths ending in a blank and one for paths ending in
 * the last symbol. Both add probabilities through logAdd, with minus infinity standing for
 * probability zero. The scratch arrays are refilled for each scored text, so nothing in them
 * carries over between calls.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_decoder.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
constexpr double kNegativeInfinity = -std::numeric_limits<double>::infinity();
constexpr size_t kInitialTextCapacity = 128;
constexpr char16_t kSoftSign = u'ь';
constexpr char16_t kHardSign = u'ъ';
} // namespace

Zaze2KzCtcDecoder::Zaze2KzCtcDecoder(const Zaze2KzModel &model)
    : m_model(model)
    , m_exactSymbols(kInitialTextCapacity)
    , m_upperSymbols(kInitialTextCapacity)
    , m_codeUnits(kInitialTextCapacity)
    , m_alpha(2 * kInitialTextCapacity + 1)
    , m_alphaNext(2 * kInitialTextCapacity + 1)
{
}

double Zaze2KzCtcDecoder::logAdd(double a, double b)
{
    // Two infinities must not reach the subtraction below, since their difference is NaN. Minus
    // infinity is probability zero, so the other term is the sum.
    if (a == kNegativeInfinity)
        return b;
    if (b == kNegativeInfinity)
        return a;
    const double hi = std::max(a, b);
    const double lo = std::min(a, b);
    if (lo - hi < -20.0)
        return hi;
    return hi + std::log1p(std::exp(lo - hi));
}

void Zaze2KzCtcDecoder::ensureTextCapacity(size_t length)
{
    // Growth refills the arrays with zeros, so this must run before a text's symbols are written
    // and before pointers into the state rows are taken.
    if (m_exactSymbols.size() < length) {
        const size_t size = std::max(length, 2 * m_exactSymbols.size());
        m_exactSymbols.assign(size, 0);
        m_upperSymbols.assign(size, 0);
        m_codeUnits.assign(size, 0);
    }
    const size_t states = 2 * length + 1;
    if (m_alpha.size() < states) {
        const size_t size = std::max(states, 2 * m_alpha.size());
        m_alpha.assign(size, 0);
        m_alphaNext.assign(size, 0);
    }
}

int Zaze2KzCtcDecoder::upperSymbol(char16_t codeUnit, int exactSymbol) const
{
    if (codeUnit < Zaze2KzModel::kOutputTableSize)
        return m_model.outputUpperIndexTable[codeUnit];
    const QString upper = QString(QChar(codeUnit)).toUpper(); // rare: the letters live below U+0500
    const int symbol = m_model.outputSymbol(upper.at(0).unicode());
    return symbol != 0 ? symbol : exactSymbol;
}

void Zaze2KzCtcDecoder::checkRows(std::span<const float> rows, int frameCount) const
{
    // Dividing the size avoids the overflow that multiplying frames by symbols could bring; the
    // sign is tested before the cast.
    if (frameCount < 0 || rows.size() / size_t(m_model.outputSymbolCount) < size_t(frameCount))
        throw std::out_of_range("CTC frames outside the rows");
}

double Zaze2KzCtcDecoder::computeCaseInsensitiveCtcLogProb(
    std::span<const float> rows, int frameCount, QStringView text)
{
    const auto n = size_t(text.size());
    if (n == 0)
        return kEmptyTextLogProb;
    ensureTextCapacity(n);
    size_t repeats = 0;
    for (size_t i = 0; i < n; ++i) {
        const char16_t u = text[qsizetype(i)].unicode();
        m_codeUnits[i] = u;
        m_exactSymbols[i] = m_model.outputSymbol(u);
        m_upperSymbols[i] = upperSymbol(u, m_exactSymbols[i]);
        // Equal neighbours need a blank frame between them, or CTC merges them: "алла" has 4
        // letters and 1 repeat, so it needs at least 5 frames.
        if (i > 0 && m_exactSymbols[i] == m_exactSymbols[i - 1])
            ++repeats;
    }
    // Frame counts of zero or less end here too, so row 0 exists once checkRows has passed.
    if (size_t(std::max(frameCount, 0)) < n + repeats)
        return kTooShortLogProb; // no alignment fits
    checkRows(rows, frameCount);

    const size_t B = size_t(m_model.outputSymbolCount);
    auto emission = [&](size_t i, const float *row) {
        const int exact = m_exactSymbols[i];
        // A character the model has no symbol for costs a flat amount per frame instead of ruling
        // the text out.
        if (exact == 0)
            return kNoSymbolEmission;
        const int upper = m_upperSymbols[i];
        double value = exact == upper ? double(row[exact]) : logAdd(row[exact], row[upper]);
        // A sign never scores below the floor, so one the network barely shows costs little: -6
        // becomes -0.45.
        if (m_codeUnits[i] == kSoftSign || m_codeUnits[i] == kHardSign)
            value = std::max(value, kSignEmissionFloor);
        return value;
    };

    // States: 2i is the blank before character i, 2i + 1 is character i; L = 2n + 1.
    const size_t L = 2 * n + 1;
    double *alpha = m_alpha.data();
    double *next = m_alphaNext.data();
    std::fill(alpha, alpha + L, kNegativeInfinity);
    alpha[0] = rows[0];
    alpha[1] = emission(0, rows.data());
    const auto T = size_t(frameCount);
    for (size_t t = 1; t < T; ++t) {
        const float *row = rows.data() + t * B;
        // Only states that can still reach the end, and that frame t can have reached.
        const size_t lo = L > 2 * (T - t) ? L - 2 * (T - t) : 0;
        // With n = 2 and T = 4, L is 5: frame 1 covers states 0 to 3, frame 2 covers 1 to 4, and
        // frame 3 only 3 and 4.
        const size_t hi = std::min(L - 1, 2 * t + 1);
        // States outside the band must read as impossible, because the next frame's higher upper
        // limit looks at them.
        std::fill(next, next + L, kNegativeInfinity);
        for (size_t s = lo; s <= hi; ++s) {
            double a = alpha[s];
            if (s >= 1)
                a = logAdd(a, alpha[s - 1]);
            // Jumping over the blank is allowed only between different symbols; equal ones must
            // pass through it to stay two letters.
            if (s % 2 == 1 && s >= 3 && m_exactSymbols[(s - 1) / 2] != m_exactSymbols[(s - 3) / 2])
                a = logAdd(a, alpha[s - 2]);
            next[s] = a + (s % 2 == 0 ? double(row[0]) : emission((s - 1) / 2, row));
        }
        std::swap(alpha, next);
    }
    // A complete alignment ends in the last character or in the blank after it.
    return logAdd(alpha[L - 1], alpha[L - 2]);
}

void Zaze2KzCtcDecoder::accumulateBeam(
    std::vector<BeamEntry> &beam, const QString &prefix, int symbol, double blankAddition, double symbolAddition)
{
    // Paths that reach the same prefix are summed; minus infinity as an addition leaves that score
    // as it was.
    for (BeamEntry &entry : beam) {
        if (entry.prefix == prefix) {
            entry.blankScore = logAdd(entry.blankScore, blankAddition);
            entry.symbolScore = logAdd(entry.symbolScore, symbolAddition);
            entry.lastSymbol = symbol;
            return;
        }
    }
    beam.push_back({prefix, blankAddition, symbolAddition, symbol});
}

QStringList Zaze2KzCtcDecoder::decodeCtcPrefixBeam(std::span<const float> rows, int frameCount) const
{
    checkRows(rows, frameCount);
    const int B = m_model.outputSymbolCount;
    auto byTotal = [](const BeamEntry &a, const BeamEntry &b) { return a.total() > b.total(); };
    // The empty prefix starts with probability 1, log 0, as if a blank had just been seen.
    std::vector<BeamEntry> beam {{QString(), 0.0, kNegativeInfinity, 0}};
    std::vector<BeamEntry> next;
    for (int t = 0; t < frameCount; ++t) {
        const float *row = rows.data() + size_t(t) * size_t(B);
        // The five likeliest non-blank symbols; a tie keeps the earlier symbol first.
        int topSymbol[kBeamWidth];
        double topValue[kBeamWidth];
        std::fill(topSymbol, topSymbol + kBeamWidth, -1);
        std::fill(topValue, topValue + kBeamWidth, kNegativeInfinity);
        for (int s = 1; s < B; ++s) {
            const double value = row[s];
            if (!(value > topValue[kBeamWidth - 1]))
                continue;
            int at = kBeamWidth - 1;
            while (at > 0 && topValue[at - 1] < value) {
                topValue[at] = topValue[at - 1];
                topSymbol[at] = topSymbol[at - 1];
                --at;
            }
            topValue[at] = value;
            topSymbol[at] = s;
        }

        next.clear();
        for (const BeamEntry &entry : beam) {
            const double total = entry.total();
            accumulateBeam(next, entry.prefix, entry.lastSymbol, row[0] + total, kNegativeInfinity);
            for (int slot = 0; slot < kBeamWidth; ++slot) {
                const int s = topSymbol[slot];
                const double p = topValue[slot];
                // Slots fall in value, so the first unfilled or too weak one ends the list.
                if (s < 1 || p < kBeamSymbolFloor)
                    break;
                const QString extended = entry.prefix + QChar(m_model.outputSymbols[size_t(s)]);
                if (s == entry.lastSymbol) {
                    accumulateBeam(next, entry.prefix, s, kNegativeInfinity, entry.symbolScore + p); // collapses
                    // A doubled letter is possible only for paths whose last frame was a blank,
                    // hence the blank score alone.
                    if (entry.blankScore > kBeamRepeatBlankFloor)
                        accumulateBeam(next, extended, s, kNegativeInfinity, entry.blankScore + p);
                } else {
                    accumulateBeam(next, extended, s, kNegativeInfinity, total + p);
                }
            }
        }
        // A beam of five or fewer stays unsorted here; the sort after the last frame puts the
        // results in order.
        if (next.size() > size_t(kBeamWidth)) {
            std::stable_sort(next.begin(), next.end(), byTotal);
            next.resize(kBeamWidth);
        }
        std::swap(beam, next);
    }

    std::vector<BeamEntry> results;
    for (const BeamEntry &entry : beam) {
        // The empty prefix is dropped, so mostly blank frames can leave no spelling at all.
        if (!entry.prefix.isEmpty())
            results.push_back(entry);
    }
    std::stable_sort(results.begin(), results.end(), byTotal);
    QStringList texts;
    for (const BeamEntry &entry : results)
        texts.append(entry.prefix);
    return texts;
}

std::vector<WordCandidate> Zaze2KzCtcDecoder::scorePrebuiltCandidates(
    const std::vector<PrebuiltCandidate> &candidates, std::span<const float> rows, int frameCount)
{
    std::vector<WordCandidate> scored;
    scored.reserve(candidates.size());
    for (const PrebuiltCandidate &candidate : candidates) {
        const double score = computeCaseInsensitiveCtcLogProb(rows, frameCount, candidate.text) + candidate.prior;
        scored.push_back({candidate.text, candidate.lexiconId, candidate.casingClass, score, candidate.lowercaseForm});
    }
    // Equal scores keep the order the candidates came in, and cutting after the sort drops the
    // weakest.
    std::stable_sort(
        scored.begin(), scored.end(), [](const WordCandidate &a, const WordCandidate &b) { return a.score > b.score; });
    if (scored.size() > kMaxScoredCandidates)
        scored.resize(kMaxScoredCandidates);
    return scored;
}
