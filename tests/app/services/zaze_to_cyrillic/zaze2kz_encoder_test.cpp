/*
 * Checks the encoder against a slow, plain evaluation of the same formulas in double precision.
 * Random weights are generated, written as a bundle and read back into an engine, while the
 * reference uses the generated weights directly, so a layout mismatch between writer, reader and
 * encoder shows up as a numeric difference too. The encoder is used in two steps:
 * encodeWindowStates computes the states for the requested ranges, then computeWordSpanLogProbs
 * turns one range into log-probability rows. Further tests cover which positions get computed,
 * buffer growth, unknown characters and rejected arguments.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_bundle_reader.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"
#include "tools/zelmora_tool/zaze2kz_bundle_writer.h"
#include "tools/zelmora_tool/zaze2kz_random_bundle.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {
using Rows = std::vector<std::vector<double>>;

// The encoder's formulas written out plainly, in doubles, over the whole window and the file-order weights.
class ReferenceEncoder {
public:
    explicit ReferenceEncoder(const Zaze2KzBundleContents &c)
        : c(c)
        , C(c.embeddingDim)
        , D(c.channelCount)
        , E(c.kernelSize)
        , G(c.headDim)
        , B(c.outputAlphabet.size())
    {
    }

    // Computes x times sigmoid(x) as x · (0.5 + 0.5 · tanh(x / 2)), with tanh replaced by a ratio
    // of polynomials. It repeats the encoder's approximation on purpose, since an exact tanh would
    // add a difference of its own.
    static double silu(double x)
    {
        // Beyond this range the ratio would go on growing, roughly as t / 28, instead of levelling
        // off at 1. For x = 20, t is 10 and is cut to 4.9705, which gives a factor just below 1
        // and a result near 19.9999955. The float literals keep the limit equal to a
        // single-precision one.
        const double t = std::clamp(0.5 * x, double(-4.9705f), double(4.9705f));
        const double u = t * t;
        const double tanh = t * (135135 + u * (17325 + u * (378 + u))) / (135135 + u * (62370 + u * (3150 + u * 28)));
        return x * (0.5 + 0.5 * tanh);
    }

    // Returns one row of channels per window position. The input block adds a linear projection of
    // the embedding to an activated convolution and normalises the sum; each further layer adds
    // its own activated convolution to x and normalises again.
    Rows states(const std::u16string &window) const
    {
        const size_t T = window.size();
        Rows embedded(T, std::vector<double>(C));
        for (size_t p = 0; p < T; ++p) {
            // Symbol 1 stands for characters that the input alphabet does not hold, so it is the
            // value left when the search finds nothing.
            size_t symbol = 1;
            for (size_t i = 0; i < c.inputAlphabet.size(); ++i) {
                if (c.inputAlphabet[i] == window[p])
                    symbol = i;
            }
            for (size_t k = 0; k < C; ++k)
                embedded[p][k] = c.embedding[symbol * C + k];
        }
        Rows x(T, std::vector<double>(D));
        const Rows conv = convolve(embedded, C, c.inputConvWeights, c.inputConvBias, 1);
        for (size_t p = 0; p < T; ++p) {
            for (size_t j = 0; j < D; ++j) {
                double sum = c.inputProjBias[j];
                for (size_t k = 0; k < C; ++k)
                    sum += c.inputProjWeights[j * C + k] * embedded[p][k];
                x[p][j] = sum + silu(conv[p][j]);
            }
            normalise(x[p], c.inputNormGamma, c.inputNormBeta);
        }
        for (size_t l = 0; l < c.layers.size(); ++l) {
            // The convolution is finished for the whole window before x changes. Updating x
            // position by position would let later positions see neighbours that were already
            // updated.
            const Rows layerConv = convolve(x, D, c.layers[l].convWeights, c.layers[l].convBias, c.dilations[l]);
            for (size_t p = 0; p < T; ++p) {
                for (size_t j = 0; j < D; ++j)
                    x[p][j] += silu(layerConv[p][j]);
                normalise(x[p], c.layers[l].normGamma, c.layers[l].normBeta);
            }
        }
        return x;
    }

    // Two log-probability rows for one state.
    Rows logProbs(const std::vector<double> &state) const
    {
        // The hidden layer holds two halves of G values, one for each of the character's two
        // output frames. Both halves go through the same output weights and bias.
        std::vector<double> hidden(2 * G);
        for (size_t i = 0; i < 2 * G; ++i) {
            double sum = c.headHiddenBias[i];
            for (size_t d = 0; d < D; ++d)
                sum += c.headHiddenWeights[i * D + d] * state[d];
            hidden[i] = silu(sum);
        }
        Rows rows(2, std::vector<double>(B));
        for (size_t f = 0; f < 2; ++f) {
            // Subtracting the maximum before exponentiating keeps exp from overflowing. Adding it
            // back inside the logarithm leaves the normalised result unchanged.
            double max = -INFINITY;
            for (size_t b = 0; b < B; ++b) {
                double sum = c.headOutputBias[b];
                for (size_t g = 0; g < G; ++g)
                    sum += c.headOutputWeights[b * G + g] * hidden[f * G + g];
                rows[f][b] = sum;
                max = std::max(max, sum);
            }
            double total = 0;
            for (double v : rows[f])
                total += std::exp(v - max);
            for (double &v : rows[f])
                v -= max + std::log(total);
        }
        return rows;
    }

private:
    Rows convolve(
        const Rows &in, size_t K, const std::vector<float> &w, const std::vector<float> &bias, int dilation) const
    {
        const long T = long(in.size());
        // Centres the kernel on p. With kernel size 5 and dilation 2 the offset is 4, so the taps
        // run from p - 4 to p + 4. An even kernel cannot be centred: size 4 with dilation 3 gives
        // 9 / 2 = 4, and the taps fall on p - 4, p - 1, p + 2 and p + 5.
        const long offset = long(dilation) * long(E - 1) / 2;
        Rows out(in.size(), std::vector<double>(D));
        for (long p = 0; p < T; ++p) {
            for (size_t j = 0; j < D; ++j) {
                double sum = bias[j];
                for (size_t m = 0; m < E; ++m) {
                    const long q = p + long(dilation) * long(m) - offset;
                    if (q < 0 || q >= T)
                        continue; // zero padding: the window's borders are hard edges
                    for (size_t k = 0; k < K; ++k)
                        sum += w[(j * K + k) * E + m] * in[size_t(q)][k];
                }
                out[size_t(p)][j] = sum;
            }
        }
        return out;
    }

    // Normalises over the channels of one position, dividing by D rather than D - 1. The 1e-5
    // inside the root keeps a row of equal values finite: it comes out as the offsets.
    void normalise(std::vector<double> &row, const std::vector<float> &gain, const std::vector<float> &offset) const
    {
        double mean = 0, variance = 0;
        for (double v : row)
            mean += v / double(D);
        for (double v : row)
            variance += (v - mean) * (v - mean) / double(D);
        for (size_t j = 0; j < D; ++j)
            row[j] = (row[j] - mean) / std::sqrt(variance + 1e-5) * gain[j] + offset[j];
    }

    // Held by reference, so the bundle contents must outlive the reference encoder.
    const Zaze2KzBundleContents &c;
    size_t C, D, E, G, B;
};

std::u16string randomZazeText(size_t length, int inputSymbols, std::mt19937 &random)
{
    // Both bounds are inclusive. Symbols 0 and 1 are not drawn, and the two values past the
    // alphabet both become q, which mixes unknown characters into the text.
    std::uniform_int_distribution<int> symbol(2, inputSymbols + 1); // one past the alphabet: a Latin letter
    std::u16string text;
    for (size_t i = 0; i < length; ++i) {
        const int s = symbol(random);
        text += s < inputSymbols ? zaze2KzRandomInputLetter(s) : u'q';
    }
    return text;
}

struct EncoderCase {
    const char *name;
    Zaze2KzBundleShape shape;
    int chunkLength;
    // The window is a slice of the chunk, while starts and ends are half-open ranges counted from
    // the window's first character, not from the chunk's.
    int windowStart;
    int windowLength;
    std::vector<int> starts;
    std::vector<int> ends;
};

Zaze2KzBundleShape shapeOf(uint32_t C, uint32_t D, uint32_t E, uint32_t G, std::vector<int32_t> dilations)
{
    Zaze2KzBundleShape shape;
    shape.embeddingDim = C;
    shape.channelCount = D;
    shape.kernelSize = E;
    shape.headDim = G;
    shape.dilations = std::move(dilations);
    return shape;
}
} // namespace

TEST(Zaze2KzEncoder, MatchesAPlainEvaluationOfTheFormulas)
{
    // The rows aim at edges. The window inside a longer chunk covers characters 11 to 40, and its
    // result must not depend on the text around it. In the window shorter than the reach,
    // dilations 4 and 8 with kernel 5 look 8 and 16 positions to each side, although the window
    // has 7.
    const EncoderCase cases[] = {
        {"oneRangeInTheMiddle", shapeOf(4, 8, 5, 3, {1, 2}), 40, 0, 40, {3}, {5}},
        {"rangesTouchingBothEdges", shapeOf(4, 8, 5, 4, {1, 2}), 40, 0, 40, {0, 37}, {2, 40}},
        {"windowInsideALongerChunk", shapeOf(6, 16, 5, 4, {2, 1}), 60, 11, 30, {0, 9, 20}, {4, 15, 30}},
        {"noResidualLayers", shapeOf(6, 16, 5, 4, {}), 9, 0, 9, {0}, {9}},
        {"threeLayersKernel3OddHead", shapeOf(5, 8, 3, 5, {1, 2, 4}), 23, 0, 23, {2, 6, 10}, {4, 7, 18}},
        {"evenKernel", shapeOf(3, 8, 4, 2, {3}), 12, 0, 12, {0}, {12}},
        {"windowOfOne", shapeOf(4, 8, 5, 3, {1, 2}), 5, 2, 1, {0}, {1}},
        {"windowShorterThanTheReach", shapeOf(4, 16, 5, 6, {4, 8}), 7, 0, 7, {1}, {6}},
        {"longWordGrowsTheHeadBuffers", shapeOf(4, 8, 5, 3, {1}), 320, 0, 320, {0}, {320}},
    };
    uint32_t seed = 1;
    for (const EncoderCase &row : cases) {
        SCOPED_TRACE(row.name);
        // The seed moves on here, so the first row uses 1 for the weights and 2 for the text. Runs
        // are repeatable, but inserting a row changes the random data of the rows after it.
        const Zaze2KzBundleContents contents = randomZaze2KzBundle(row.shape, seed++);
        Zaze2KzCtcEngine engine(Zaze2KzBundleReader::readModel(writeZaze2KzBundle(contents)));
        std::mt19937 random(seed);
        const std::u16string chunk = randomZazeText(size_t(row.chunkLength), row.shape.inputSymbolCount, random);
        const QString chunkText = QString::fromStdU16String(chunk);

        Zaze2KzEncoder &encoder = engine.encoder();
        encoder.ensureSeqCapacity(row.windowLength);
        encoder.encodeWindowStates(chunkText, row.windowStart, row.windowLength, row.starts, row.ends);

        const ReferenceEncoder reference(contents);
        // The reference gets the window alone, so its zero padding begins at the window's borders
        // even where the chunk goes on.
        const Rows expected = reference.states(chunk.substr(size_t(row.windowStart), size_t(row.windowLength)));
        const size_t B = contents.outputAlphabet.size();
        for (size_t r = 0; r < row.starts.size(); ++r) {
            for (int p = row.starts[r]; p < row.ends[r]; ++p) {
                const std::span<const float> state = encoder.finalState(p);
                for (size_t j = 0; j < state.size(); ++j)
                    ASSERT_NEAR(state[j], expected[size_t(p)][j], 1e-4) << "position " << p << " channel " << j;
            }
            const int g = row.ends[r] - row.starts[r];
            // Room for the word's rows is made before they are computed; g counts characters, each
            // of which fills two rows.
            encoder.ensureWordCapacity(g);
            encoder.computeWordSpanLogProbs(row.starts[r], g);
            for (int i = 0; i < g; ++i) {
                const Rows frames = reference.logProbs(expected[size_t(row.starts[r] + i)]);
                for (size_t f = 0; f < 2; ++f) {
                    // Rows are counted from the start of the range, not of the window, so the next
                    // range's call writes over them and they have to be compared first.
                    const float *rows = encoder.logProbRows().data() + (2 * size_t(i) + f) * B;
                    double total = 0;
                    for (size_t b = 0; b < B; ++b) {
                        ASSERT_NEAR(rows[b], frames[f][b], 1e-4) << "character " << i << " frame " << f;
                        total += std::exp(double(rows[b]));
                    }
                    // Independently of the reference, the probabilities of a frame must add up to
                    // 1, whose logarithm is 0.
                    EXPECT_NEAR(std::log(total), 0.0, 1e-5);
                }
            }
        }
    }
}

TEST(Zaze2KzEncoder, ComputesOnlyThePositionsTheRangesNeed)
{
    const Zaze2KzBundleContents contents = randomZaze2KzBundle(shapeOf(4, 8, 5, 3, {1, 2}), 3);
    Zaze2KzCtcEngine engine(Zaze2KzBundleReader::readModel(writeZaze2KzBundle(contents)));
    const QString chunk = QString::fromStdU16String(std::u16string(40, zaze2KzRandomInputLetter(3)));
    const std::vector<int> starts {3}, ends {5};
    engine.encoder().encodeWindowStates(chunk, 0, 40, starts, ends);

    using Span = Zaze2KzEncoder::Span;
    const auto equal = [](Span a, Span b) { return a.begin == b.begin && a.end == b.end; };
    // The spans grow backwards from the requested 3 to 5. The last layer has dilation 2 and
    // reaches 4 positions each way, so it needs -1 to 9, cut to 0 to 9. The layer before it
    // reaches 2 and needs 0 to 11 from the input block, whose own convolution reaches 2 more and
    // needs embeddings 0 to 13.
    EXPECT_TRUE(equal(engine.encoder().layerSpans()[1], Span {3, 5}));
    EXPECT_TRUE(equal(engine.encoder().layerSpans()[0], Span {0, 9}));
    EXPECT_TRUE(equal(engine.encoder().inputBlockSpan(), Span {0, 11}));
    EXPECT_TRUE(equal(engine.encoder().embeddingSpan(), Span {0, 13}));
}

TEST(Zaze2KzEncoder, EmbedsCharactersOutsideTheAlphabetAsTheUnknownSymbol)
{
    const Zaze2KzBundleContents contents = randomZaze2KzBundle(Zaze2KzBundleShape(), 5);
    Zaze2KzCtcEngine engine(Zaze2KzBundleReader::readModel(writeZaze2KzBundle(contents)));
    const char16_t letter = zaze2KzRandomInputLetter(4);
    const std::vector<int> starts {0}, ends {5};
    auto statesOf = [&](char16_t middle) {
        const std::u16string text {letter, letter, middle, letter, letter};
        engine.encoder().encodeWindowStates(QString::fromStdU16String(text), 0, 5, starts, ends);
        // The states are copied out because the next call encodes into the same encoder.
        std::vector<float> all;
        for (int p = 0; p < 5; ++p)
            all.insert(all.end(), engine.encoder().finalState(p).begin(), engine.encoder().finalState(p).end());
        return all;
    };
    const std::vector<float> unknown = statesOf(u'\uFFFD'); // the alphabet's symbol 1
    // Exact equality is meant: the same symbol numbers pass through the same arithmetic. The last
    // check, with a known letter, shows that the middle character does affect the states.
    EXPECT_EQ(statesOf(u'z'), unknown);
    EXPECT_EQ(statesOf(u'\u4E00'), unknown);
    EXPECT_NE(statesOf(zaze2KzRandomInputLetter(2)), unknown);
}

TEST(Zaze2KzEncoder, SiluApproximation)
{
    // The values for 1 and -1 belong together, since silu(x) - silu(-x) = x: 0.7310586 + 0.2689414
    // = 1.
    const struct {
        float x;
        float expected;
        float tolerance;
    } rows[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.7310586f, 5e-7f}, {-1.0f, -0.2689414f, 5e-7f}, {20.0f, 19.9999955f, 2e-6f},
        {-20.0f, -0.0000045f, 1.5e-6f}}; // -20: about, float cancellation in 0.5 + 0.5 tanh
    for (const auto &row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_NEAR(Zaze2KzEncoder::siluFast(row.x), row.expected, row.tolerance);
    }
}

TEST(Zaze2KzEncoder, GrowsItsBuffersAtLeastTwofold)
{
    // Channels much wider than the embedding: the state buffers run out first (sizing both from the embedding
    // buffer alone would leave them short).
    Zaze2KzBundleShape shape = shapeOf(1, 64, 5, 2, {1});
    const Zaze2KzBundleContents contents = randomZaze2KzBundle(shape, 11);
    Zaze2KzCtcEngine engine(Zaze2KzBundleReader::readModel(writeZaze2KzBundle(contents)));
    Zaze2KzEncoder &encoder = engine.encoder();
    EXPECT_EQ(encoder.positionCapacity(), 800u); // 51,200 state floats / 64 channels

    // Doubling 800 gives 1600, which covers 900. For 5000, doubling 1600 gives just 3200, so the
    // request itself becomes the capacity. The smaller request afterwards must not shrink it.
    encoder.ensureSeqCapacity(900);
    EXPECT_EQ(encoder.positionCapacity(), 1600u);
    encoder.ensureSeqCapacity(5000);
    EXPECT_EQ(encoder.positionCapacity(), 5000u);
    encoder.ensureSeqCapacity(100);
    EXPECT_EQ(encoder.positionCapacity(), 5000u);

    std::mt19937 random(4);
    const std::u16string text = randomZazeText(900, shape.inputSymbolCount, random);
    Zaze2KzCtcEngine fresh(Zaze2KzBundleReader::readModel(writeZaze2KzBundle(contents)));
    // The range lies past the 800 positions a new encoder has room for, so correct values here
    // depend on the growth inside encodeWindowStates.
    const std::vector<int> starts {880}, ends {900};
    fresh.encoder().encodeWindowStates(QString::fromStdU16String(text), 0, 900, starts, ends); // grows by itself
    const Rows expected = ReferenceEncoder(contents).states(text);
    for (int p = 880; p < 900; ++p)
        for (size_t j = 0; j < 64; ++j)
            ASSERT_NEAR(fresh.encoder().finalState(p)[j], expected[size_t(p)][j], 1e-4);
}

TEST(Zaze2KzEncoder, RefusesRangesOutsideTheWindow)
{
    const Zaze2KzBundleContents contents = randomZaze2KzBundle(Zaze2KzBundleShape(), 5);
    Zaze2KzCtcEngine engine(Zaze2KzBundleReader::readModel(writeZaze2KzBundle(contents)));
    const QString chunk(10, QChar(zaze2KzRandomInputLetter(3)));
    // These combine into the bad ranges below: an end of 11 in a window of 10, the overlapping
    // ranges 0 to 4 and 3 to 5, one start with two ends, and a range from 3 back to 2.
    const std::vector<int> one {1}, six {6}, eleven {11}, two {0, 3}, backwards {0, 2};
    Zaze2KzEncoder &encoder = engine.encoder();
    EXPECT_THROW(encoder.encodeWindowStates(chunk, 5, 6, one, six), std::invalid_argument); // past the chunk
    EXPECT_THROW(encoder.encodeWindowStates(chunk, 0, 10, one, eleven), std::invalid_argument);
    EXPECT_THROW(encoder.encodeWindowStates(chunk, 0, 10, two, std::vector<int> {4, 5}), std::invalid_argument);
    EXPECT_THROW(encoder.encodeWindowStates(chunk, 0, 10, one, two), std::invalid_argument);
    // A successful encode comes first, so that the next two calls fail for their positions: 8 + 3
    // = 11 and index 10 both lie past a window of 10.
    encoder.encodeWindowStates(chunk, 0, 10, one, six);
    EXPECT_THROW(encoder.computeWordSpanLogProbs(8, 3), std::out_of_range);
    EXPECT_THROW(encoder.finalState(10), std::out_of_range);
    EXPECT_THROW(encoder.encodeWindowStates(chunk, 0, 10, two, backwards), std::invalid_argument);
}
