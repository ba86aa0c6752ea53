/*
 * Runs a convolutional network over a window of characters and turns the resulting states into
 * log-probability rows. encodeWindowStates must come first: it works out which positions each
 * layer needs, embeds the characters, then passes the states through the layers, alternating
 * between two buffers so that the last layer always ends in m_stateBufferA. finalState and
 * computeWordSpanLogProbs read that buffer, so their results belong to the latest window and are
 * meaningful only for positions inside its requested ranges. The buffers are reused between calls,
 * which makes one encoder unfit for simultaneous use.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

// The hot loops work on panels of eight output channels held in one eight-lane vector; on x86-64 they are also
// compiled for AVX2/FMA and picked at load time, with the baseline build as the fallback. Not under the thread
// sanitizer: it instruments the load-time picker, which then runs before the sanitizer is set up and crashes.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ZELMORA_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define ZELMORA_VECTOR_CLONES
#endif

namespace {
// Values move in and out of this type through memcpy because float buffers need not have the
// 32-byte alignment that a direct vector access would assume.
typedef float Float8 __attribute__((vector_size(32)));

using Span = Zaze2KzEncoder::Span;

constexpr float kSiluPositiveLimit = 4.9705f;
constexpr float kSiluNegativeLimit = -4.9705f;

// SiLU is x * sigmoid(x), which equals x * (0.5 + 0.5 * tanh(x / 2)); tanh is approximated by a
// ratio of polynomials. For x = 2, t = 1 and the ratio is 152839 / 200683, about 0.7616, giving
// about 1.7616. The numerator has the higher degree, so without the clamp the ratio would grow
// past 1; at the limit it is almost exactly 1, so large positive x returns about x and large
// negative x about 0.
inline float silu(float x)
{
    float t = 0.5f * x;
    t = std::max(std::min(t, kSiluPositiveLimit), kSiluNegativeLimit);
    const float u = t * t;
    const float numerator = t * (135135.0f + u * (17325.0f + u * (378.0f + u)));
    const float denominator = 135135.0f + u * (62370.0f + u * (3150.0f + u * 28.0f));
    return x * (0.5f + 0.5f * (numerator / denominator));
}

// out[j] = residual[j] + SiLU(acc[j]) for one panel of eight channels.
inline void storeSiluResidual8(const Float8 &acc, const float *residual, float *out)
{
    float lanes[8];
    std::memcpy(lanes, &acc, sizeof lanes);
    for (int j = 0; j < 8; ++j)
        out[j] = residual[j] + silu(lanes[j]);
}

struct ConvArgs {
    const float *in; // T rows of inputWidth
    std::ptrdiff_t length; // T
    int inputWidth; // K
    const float *weights; // convolution panels
    const float *bias;
    int outputWidth; // R, a multiple of 8
    int dilation;
    int taps; // E
    const float *residual; // T rows of R, may be out
    float *out; // T rows of R, never in
};

// One convolution with SiLU and residual add over the given position segments. Taps outside [0, T) are left out.
ZELMORA_VECTOR_CLONES
void fusedConv1dSiluResidualAdd8Segments(const ConvArgs &a, std::span<const Span> segments)
{
    const std::ptrdiff_t K = a.inputWidth, R = a.outputWidth, T = a.length;
    // The taps are centred on the position, with the extra one on the right when the reach is odd.
    // Four taps at dilation 1 have reach 3, left 1 and right 2, so position p reads p - 1 to p +
    // 2.
    const std::ptrdiff_t reach = std::ptrdiff_t(a.dilation) * (a.taps - 1);
    const std::ptrdiff_t left = reach / 2, right = reach - left;
    // Weights are ordered by panel, then tap, then input channel, with eight output lanes
    // innermost.
    const std::ptrdiff_t panelFloats = std::ptrdiff_t(a.taps) * K * 8;

    for (std::ptrdiff_t panel = 0; panel < R / 8; ++panel) {
        const float *w = a.weights + panel * panelFloats;
        Float8 bias;
        std::memcpy(&bias, a.bias + 8 * panel, sizeof bias);
        // Handles one position with a bounds check on each tap. Skipping a tap outside the window
        // has the same effect as padding the input with zeros.
        auto single = [&](std::ptrdiff_t pos) {
            Float8 acc = bias;
            for (int t = 0; t < a.taps; ++t) {
                const std::ptrdiff_t q = pos + std::ptrdiff_t(a.dilation) * t - left;
                if (q < 0 || q >= T)
                    continue;
                const float *x = a.in + q * K;
                const float *wt = w + t * K * 8;
                for (std::ptrdiff_t k = 0; k < K; ++k) {
                    Float8 wv;
                    std::memcpy(&wv, wt + 8 * k, sizeof wv);
                    acc += wv * x[k];
                }
            }
            storeSiluResidual8(acc, a.residual + pos * R + 8 * panel, a.out + pos * R + 8 * panel);
        };
        for (const Span &segment : segments) {
            std::ptrdiff_t pos = segment.begin;
            const std::ptrdiff_t end = segment.end;
            // Both limits are clamped to the segment. With T = 20, left = right = 4 and a segment
            // of 0 to 20, positions 0 to 3 go one by one, 4 to 15 in three groups of four, and 16
            // to 19 one by one. If the window is shorter than the reach, the interior is empty and
            // every position takes the checked path.
            const std::ptrdiff_t edgeEnd = std::min(std::max(left, pos), end);
            for (; pos < edgeEnd; ++pos)
                single(pos);
            // Interior: every tap inside the window, four consecutive positions share each weight load.
            const std::ptrdiff_t interiorEnd = std::min(std::max(T - right, pos), end);
            for (; pos + 4 <= interiorEnd; pos += 4) {
                Float8 acc0 = bias, acc1 = bias, acc2 = bias, acc3 = bias;
                for (int t = 0; t < a.taps; ++t) {
                    const float *x0 = a.in + (pos + std::ptrdiff_t(a.dilation) * t - left) * K;
                    const float *x1 = x0 + K, *x2 = x1 + K, *x3 = x2 + K;
                    const float *wt = w + t * K * 8;
                    for (std::ptrdiff_t k = 0; k < K; ++k) {
                        Float8 wv;
                        std::memcpy(&wv, wt + 8 * k, sizeof wv);
                        acc0 += wv * x0[k];
                        acc1 += wv * x1[k];
                        acc2 += wv * x2[k];
                        acc3 += wv * x3[k];
                    }
                }
                const std::ptrdiff_t at = pos * R + 8 * panel;
                storeSiluResidual8(acc0, a.residual + at, a.out + at);
                storeSiluResidual8(acc1, a.residual + at + R, a.out + at + R);
                storeSiluResidual8(acc2, a.residual + at + 2 * R, a.out + at + 2 * R);
                storeSiluResidual8(acc3, a.residual + at + 3 * R, a.out + at + 3 * R);
            }
            // Takes up to three interior positions left over from the groups as well as the right
            // edge.
            for (; pos < end; ++pos)
                single(pos);
        }
    }
}

// out[firstOut + j][r] += sum_k W[r][k] * in[firstIn + j][k] for j < rows; out already holds the bias.
// The vector path (R a multiple of 4) works in floats on four rows at a time; the scalar path sums in doubles.
ZELMORA_VECTOR_CLONES
void accumulateLinearPanels8(const float *in, std::ptrdiff_t firstIn, int inputWidth, const float *weights,
    int outputWidth, float *out, std::ptrdiff_t firstOut, std::ptrdiff_t rows, bool vectorPath)
{
    // An output width of 12 makes one full panel and a remainder of 4, which has its own weight
    // block after the panels.
    const std::ptrdiff_t K = inputWidth, R = outputWidth, panels = R / 8, remainder = R % 8;
    if (vectorPath && R % 4 == 0) {
        for (std::ptrdiff_t panel = 0; panel < panels; ++panel) {
            const float *w = weights + panel * K * 8;
            std::ptrdiff_t j = 0;
            for (; j + 4 <= rows; j += 4) {
                float *o0 = out + (firstOut + j) * R + 8 * panel;
                const float *x0 = in + (firstIn + j) * K;
                const float *x1 = x0 + K, *x2 = x1 + K, *x3 = x2 + K;
                Float8 acc0, acc1, acc2, acc3;
                // The accumulators start from what the output already holds, which is how the bias
                // enters the sum.
                std::memcpy(&acc0, o0, sizeof acc0);
                std::memcpy(&acc1, o0 + R, sizeof acc1);
                std::memcpy(&acc2, o0 + 2 * R, sizeof acc2);
                std::memcpy(&acc3, o0 + 3 * R, sizeof acc3);
                for (std::ptrdiff_t k = 0; k < K; ++k) {
                    Float8 wv;
                    std::memcpy(&wv, w + 8 * k, sizeof wv);
                    acc0 += wv * x0[k];
                    acc1 += wv * x1[k];
                    acc2 += wv * x2[k];
                    acc3 += wv * x3[k];
                }
                std::memcpy(o0, &acc0, sizeof acc0);
                std::memcpy(o0 + R, &acc1, sizeof acc1);
                std::memcpy(o0 + 2 * R, &acc2, sizeof acc2);
                std::memcpy(o0 + 3 * R, &acc3, sizeof acc3);
            }
            // Rows left over from the groups of four: 7 rows make one group and three single
            // passes.
            for (; j < rows; ++j) {
                float *o = out + (firstOut + j) * R + 8 * panel;
                const float *x = in + (firstIn + j) * K;
                Float8 acc;
                std::memcpy(&acc, o, sizeof acc);
                for (std::ptrdiff_t k = 0; k < K; ++k) {
                    Float8 wv;
                    std::memcpy(&wv, w + 8 * k, sizeof wv);
                    acc += wv * x[k];
                }
                std::memcpy(o, &acc, sizeof acc);
            }
        }
    } else {
        for (std::ptrdiff_t panel = 0; panel < panels; ++panel) {
            const float *w = weights + panel * K * 8;
            for (std::ptrdiff_t j = 0; j < rows; ++j) {
                float *o = out + (firstOut + j) * R + 8 * panel;
                const float *x = in + (firstIn + j) * K;
                // Sums stay in double and are rounded to float once, when the row is stored.
                double acc[8];
                for (int lane = 0; lane < 8; ++lane)
                    acc[lane] = o[lane];
                for (std::ptrdiff_t k = 0; k < K; ++k) {
                    const double xk = x[k];
                    for (int lane = 0; lane < 8; ++lane)
                        acc[lane] += double(w[8 * k + lane]) * xk;
                }
                for (int lane = 0; lane < 8; ++lane)
                    o[lane] = float(acc[lane]);
            }
        }
    }
    if (remainder == 0)
        return;
    // The remainder is summed in doubles whichever path handled the panels. For each input channel
    // the weights of all remainder outputs lie side by side.
    const float *w = weights + panels * 8 * K; // remainder rows, input-major
    for (std::ptrdiff_t j = 0; j < rows; ++j) {
        float *o = out + (firstOut + j) * R + panels * 8;
        const float *x = in + (firstIn + j) * K;
        for (std::ptrdiff_t r = 0; r < remainder; ++r) {
            double sum = o[r];
            for (std::ptrdiff_t k = 0; k < K; ++k)
                sum += double(w[k * remainder + r]) * x[k];
            o[r] = float(sum);
        }
    }
}

// Must run before accumulateLinearPanels8, which adds to the rows instead of overwriting them;
// rows of a reused buffer would otherwise leak old values into the sum.
void fillBiasRows(float *rows, int width, const float *bias, std::ptrdiff_t first, std::ptrdiff_t count)
{
    for (std::ptrdiff_t p = first; p < first + count; ++p)
        std::copy(bias, bias + width, rows + p * width);
}

// Shifts the row to mean 0 and scales it to variance about 1, then applies the per-channel gain
// and offset. The variance divides by width, and the 1e-5 keeps the scale finite for a constant
// row, which comes out as just the offsets.
void layerNormInPlace(float *row, int width, const float *gain, const float *offset)
{
    double sum = 0;
    for (int i = 0; i < width; ++i)
        sum += row[i];
    const double mean = sum / width;
    double squares = 0;
    for (int i = 0; i < width; ++i)
        squares += (row[i] - mean) * (row[i] - mean);
    const double scale = 1.0 / std::sqrt(squares / width + 1e-5);
    for (int i = 0; i < width; ++i)
        row[i] = float(scale * (row[i] - mean) * gain[i] + offset[i]);
}

// Subtracting the maximum first keeps exp from overflowing. For a row of 1000 and 1000 the sum is
// 1 + 1 = 2, the shift is 1000 + ln 2, and both values become about -0.693.
void logSoftmaxInPlace(float *row, int width)
{
    double max = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < width; ++i)
        max = std::max(max, double(row[i]));
    double sum = 0;
    for (int i = 0; i < width; ++i)
        sum += std::exp(row[i] - max);
    const double shift = max + std::log(sum);
    for (int i = 0; i < width; ++i)
        row[i] = float(row[i] - shift);
}

size_t rowsThatFit(size_t floats, int width)
{
    // A zero width takes no room, so it reports no limit and the other buffer decides in
    // positionCapacity.
    return width == 0 ? std::numeric_limits<size_t>::max() : floats / size_t(width);
}
} // namespace

Zaze2KzEncoder::Zaze2KzEncoder(const Zaze2KzModel &model)
    : m_model(model)
    , m_inputBuffer(kInitialInputFloats)
    , m_stateBufferA(kInitialStateFloats)
    , m_stateBufferB(kInitialStateFloats)
    , m_hiddenBuffer(kInitialHiddenFloats)
    , m_logProbRows(kInitialLogProbFloats)
    , m_need(size_t(model.layerCount))
{
    m_segments.reserve(64);
}

float Zaze2KzEncoder::siluFast(float x)
{
    return silu(x);
}

// Counts the window positions that fit in both the embedding and the state buffers. m_stateBufferB
// needs no check because it is always given the same size as m_stateBufferA.
size_t Zaze2KzEncoder::positionCapacity() const
{
    return std::min(rowsThatFit(m_inputBuffer.size(), m_model.embeddingDim),
        rowsThatFit(m_stateBufferA.size(), m_model.channelCount));
}

void Zaze2KzEncoder::ensureSeqCapacity(int windowLength)
{
    const size_t capacity = positionCapacity();
    if (windowLength < 0 || size_t(windowLength) <= capacity)
        return;
    // Both buffers are sized from one position capacity: growing only when the embeddings overflow would leave
    // the wider state rows short.
    const size_t positions = std::max(size_t(windowLength), 2 * capacity);
    const size_t inputFloats = positions * size_t(m_model.embeddingDim);
    const size_t stateFloats = positions * size_t(m_model.channelCount);
    if (inputFloats > m_inputBuffer.size())
        m_inputBuffer = std::vector<float>(inputFloats);
    if (stateFloats > m_stateBufferA.size()) {
        m_stateBufferA = std::vector<float>(stateFloats);
        m_stateBufferB = std::vector<float>(stateFloats);
    }
}

// Sizes the two head buffers for a word: each character needs two frames, each with headDim hidden
// values and one output row. Existing contents are lost when a buffer grows.
void Zaze2KzEncoder::ensureWordCapacity(int wordLength)
{
    if (wordLength < 0)
        return;
    const size_t hidden = 2 * size_t(m_model.headDim) * size_t(wordLength);
    if (m_hiddenBuffer.size() < hidden)
        m_hiddenBuffer = std::vector<float>(std::max(hidden, 2 * m_hiddenBuffer.size()));
    const size_t rows = 2 * size_t(wordLength) * size_t(m_model.outputSymbolCount);
    if (m_logProbRows.size() < rows)
        m_logProbRows = std::vector<float>(std::max(rows, 2 * m_logProbRows.size()));
}

// Returns a view into m_stateBufferA, valid until the next encodeWindowStates call overwrites or
// replaces the buffer. The check covers the window only, so the caller must ask for a position
// inside an encoded range.
std::span<const float> Zaze2KzEncoder::finalState(int position) const
{
    if (position < 0 || position >= m_windowLength)
        throw std::out_of_range("encoder position outside the last window");
    const size_t D = size_t(m_model.channelCount);
    return std::span<const float>(m_stateBufferA).subspan(size_t(position) * D, D);
}

// Ranges are half-open and relative to windowStart. Characters outside the window have no
// influence, even where the chunk continues.
void Zaze2KzEncoder::encodeWindowStates(QStringView chunk, int windowStart, int windowLength,
    std::span<const int> rangeStarts, std::span<const int> rangeEnds)
{
    if (windowStart < 0 || windowLength < 0 || qsizetype(windowStart) + windowLength > chunk.size())
        throw std::invalid_argument("encoder window outside the chunk");
    if (rangeStarts.size() != rangeEnds.size())
        throw std::invalid_argument("encoder range lists differ in length");
    // Ranges may touch or be empty, but may not overlap or go backwards; the span computation
    // below takes the first start and the last end as the outer limits.
    int previousEnd = 0;
    for (size_t r = 0; r < rangeStarts.size(); ++r) {
        if (rangeStarts[r] < previousEnd || rangeEnds[r] < rangeStarts[r] || rangeEnds[r] > windowLength)
            throw std::invalid_argument("encoder ranges must be ascending, disjoint and inside the window");
        previousEnd = rangeEnds[r];
    }
    ensureSeqCapacity(windowLength);
    // Set before the layers run, because runLayer takes it as the input length. With no ranges
    // nothing is encoded, although the window length still changes.
    m_windowLength = windowLength;
    if (rangeStarts.empty())
        return;

    // Walk from the last layer down: each layer needs its output span widened by its convolution's reach.
    const int E = m_model.kernelSize, F = m_model.layerCount, T = windowLength;
    // One span covers all ranges, gaps included. With kernel size 3, dilations 1 and 2, and a
    // range of 10 to 12 in a long enough window, layer 1 produces 10 to 12, layer 0 must produce 8
    // to 14, and the input block 7 to 15.
    int lo = rangeStarts.front(), hi = rangeEnds.back();
    for (int l = F - 1; l >= 0; --l) {
        m_need[size_t(l)] = {lo, hi};
        const int reach = m_model.dilations[size_t(l)] * (E - 1);
        lo = std::max(0, lo - reach / 2);
        hi = std::min(T, hi + (reach - reach / 2));
    }

    // Each layer swaps the buffers, so the parity of F decides the start. With three layers the
    // input block writes B, and the layers go B to A, A to B, B to A.
    float *current = F % 2 == 0 ? m_stateBufferA.data() : m_stateBufferB.data(); // the last layer ends in A
    float *other = F % 2 == 0 ? m_stateBufferB.data() : m_stateBufferA.data();
    encodeInputBlock(chunk.mid(windowStart, windowLength), current, {lo, hi});
    for (int l = 0; l < F; ++l) {
        // No later layer reads the last output, so only the requested ranges are computed and the
        // gaps between them are skipped.
        if (l == F - 1) {
            m_segments.clear();
            for (size_t r = 0; r < rangeStarts.size(); ++r)
                m_segments.push_back({rangeStarts[r], rangeEnds[r]});
            runLayer(l, current, other, m_segments);
        } else {
            runLayer(l, current, other, std::span<const Span>(&m_need[size_t(l)], 1));
        }
        std::swap(current, other);
    }
}

// Produces the normalized sum of a linear projection of the embeddings and SiLU of their
// convolution, for the positions in span.
void Zaze2KzEncoder::encodeInputBlock(QStringView window, float *out, Span span)
{
    const int C = m_model.embeddingDim, D = m_model.channelCount, E = m_model.kernelSize;
    const int T = int(window.size());
    const int reach = E - 1;
    // The convolution reads beyond the span, so embeddings are filled for its whole reach, clipped
    // to the window.
    const int first = std::max(0, span.begin - reach / 2);
    const int last = std::min(T, span.end + (reach - reach / 2));
    m_embeddingSpan = {first, last};
    m_inputBlockSpan = span;
    for (int p = first; p < last; ++p) {
        const int symbol = m_model.inputSymbol(window[p].unicode());
        const float *row = m_model.embedding.data() + size_t(symbol) * size_t(C);
        std::copy(row, row + C, m_inputBuffer.data() + size_t(p) * size_t(C));
    }
    const std::ptrdiff_t count = span.end - span.begin;
    // The projection has to be finished first, because the convolution then uses out as its
    // residual. Updating in place works since each value is read before it is overwritten and the
    // taps read only m_inputBuffer.
    fillBiasRows(out, D, m_model.inputProjBias.data(), span.begin, count);
    accumulateLinearPanels8(
        m_inputBuffer.data(), span.begin, C, m_model.inputProjWeights.data(), D, out, span.begin, count, true);
    const ConvArgs conv {
        m_inputBuffer.data(), T, C, m_model.inputConvWeights.data(), m_model.inputConvBias.data(), D, 1, E, out, out};
    fusedConv1dSiluResidualAdd8Segments(conv, std::span<const Span>(&span, 1));
    for (int p = span.begin; p < span.end; ++p)
        layerNormInPlace(out + size_t(p) * size_t(D), D, m_model.inputNormGamma.data(), m_model.inputNormBeta.data());
}

// Computes the normalized sum of the input and SiLU of its dilated convolution. in and out must be
// different buffers, since neighbouring positions still read the unchanged input.
void Zaze2KzEncoder::runLayer(int layer, const float *in, float *out, std::span<const Span> segments)
{
    const int D = m_model.channelCount;
    const auto l = size_t(layer);
    const ConvArgs conv {in, m_windowLength, D, m_model.layerConvWeights[l].data(), m_model.layerConvBias[l].data(), D,
        m_model.dilations[l], m_model.kernelSize, in, out};
    fusedConv1dSiluResidualAdd8Segments(conv, segments);
    // Normalization waits for the whole convolution: that loop fills eight channels at a time over
    // all positions, so a row is complete only after the last panel.
    for (const Span &segment : segments) {
        for (int p = segment.begin; p < segment.end; ++p) {
            layerNormInPlace(
                out + size_t(p) * size_t(D), D, m_model.layerNormGamma[l].data(), m_model.layerNormBeta[l].data());
        }
    }
}

// Turns the final states of a word into two log-probability rows per character in m_logProbRows,
// starting at row 0; the next call overwrites them. The offset counts from the window start, and
// the word must lie inside a range given to encodeWindowStates.
void Zaze2KzEncoder::computeWordSpanLogProbs(int offset, int length)
{
    if (offset < 0 || length < 0 || offset + length > m_windowLength)
        throw std::out_of_range("word span outside the last window");
    ensureWordCapacity(length);
    const int D = m_model.channelCount, G = m_model.headDim, B = m_model.outputSymbolCount;
    float *hidden = m_hiddenBuffer.data();
    // The state rows start at offset, but the hidden rows start at 0.
    fillBiasRows(hidden, 2 * G, m_model.headHiddenBias.data(), 0, length);
    accumulateLinearPanels8(
        m_stateBufferA.data(), offset, D, m_model.headHiddenWeights.data(), 2 * G, hidden, 0, length, true);
    const size_t hiddenCount = 2 * size_t(G) * size_t(length);
    for (size_t i = 0; i < hiddenCount; ++i)
        hidden[i] = silu(hidden[i]);
    // A character's 2G hidden values are two frames of G: frame f starts at hidden + f * G.
    const int frames = 2 * length;
    // A word of 3 characters gives 6 frames, and the character at index 1 owns frames 2 and 3. The
    // same hidden memory is now read as twice as many rows of half the width.
    float *rows = m_logProbRows.data();
    fillBiasRows(rows, B, m_model.headOutputBias.data(), 0, frames);
    // The false selects the double-precision path for the output scores.
    accumulateLinearPanels8(hidden, 0, G, m_model.headOutputWeights.data(), B, rows, 0, frames, false);
    for (int f = 0; f < frames; ++f)
        logSoftmaxInPlace(rows + size_t(f) * size_t(B), B);
}
