/*
 * Checks the engine's static helpers on their own, without any model: the time grid of the flow,
 * the WAV encoder and the conversions between arrays and tensors. The encoder's bytes are read
 * back field by field through small little-endian readers, so the header layout is pinned as well
 * as the samples.
 */
#include "host/tts/zelmora_tts_engine.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {
// The last byte is widened before its shift, because a byte of 0x80 or more moved up by 24 would
// not fit a signed int. The byte rate 0xFFFFFFFE below depends on this.
std::uint32_t u32At(const std::vector<std::uint8_t> &bytes, std::size_t offset)
{
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | std::uint32_t(bytes[offset + 3]) << 24;
}

std::uint16_t u16At(const std::vector<std::uint8_t> &bytes, std::size_t offset)
{
    return std::uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

std::string textAt(const std::vector<std::uint8_t> &bytes, std::size_t offset)
{
    return std::string(bytes.begin() + offset, bytes.begin() + offset + 4);
}
} // namespace

// A coefficient of -1 turns t into 1 - cos(pi * t / 2), so 0.25 becomes 0.0761 and the early steps
// get shorter. The uniform row has tolerance 0 because quarters are exact in a float.
TEST(SwayTimeGrid, BendsInteriorPointsAndKeepsTheEnds)
{
    const struct {
        const char *name;
        std::int64_t intervals;
        float coefficient;
        std::vector<float> expected;
        float tolerance;
    } rows[] = {
        {"uniform", 4, 0.0f, {0, 0.25f, 0.5f, 0.75f, 1}, 0},
        {"towardsTheStart", 4, -1.0f, {0, 0.0761f, 0.2929f, 0.6173f, 1}, 1e-4f},
        {"oneInterval", 1, -1.0f, {0, 1}, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<float> grid = ZelmoraTtsEngine::swayTimeGrid(row.intervals, row.coefficient);
        ASSERT_EQ(grid.size(), row.expected.size());
        for (std::size_t i = 0; i < grid.size(); ++i)
            EXPECT_NEAR(grid[i], row.expected[i], row.tolerance) << i;
    }
    // The ends are compared exactly for other coefficients too: the flow has to start at 0 and
    // cover the whole way to 1, without a rounding error at either end.
    for (const float coefficient : {-2.5f, -0.3f, 0.7f, 3.0f}) {
        const std::vector<float> grid = ZelmoraTtsEngine::swayTimeGrid(7, coefficient);
        EXPECT_EQ(grid.front(), 0.0f) << coefficient;
        EXPECT_EQ(grid.back(), 1.0f) << coefficient;
    }
    // A positive coefficient pulls the interior towards 1.
    EXPECT_GT(ZelmoraTtsEngine::swayTimeGrid(4, 0.5f)[1], 0.25f);
}

// The size at offset 4 leaves out the first 8 bytes, so an empty clip says 44 - 8 = 36. The byte
// rate is 24000 * 2 = 48000, one channel of 2 bytes a sample.
TEST(EncodeWav16BitMono, EmptyClipIsTheBareHeader)
{
    const std::vector<std::uint8_t> wav = ZelmoraTtsEngine::encodeWav16BitMono({}, 24000);
    ASSERT_EQ(wav.size(), 44u);
    EXPECT_EQ(textAt(wav, 0), "RIFF");
    EXPECT_EQ(u32At(wav, 4), 36u);
    EXPECT_EQ(textAt(wav, 8), "WAVE");
    EXPECT_EQ(textAt(wav, 12), "fmt ");
    EXPECT_EQ(u32At(wav, 16), 16u);
    EXPECT_EQ(u16At(wav, 20), 1u);
    EXPECT_EQ(u16At(wav, 22), 1u);
    EXPECT_EQ(u32At(wav, 24), 24000u);
    EXPECT_EQ(u32At(wav, 28), 48000u);
    EXPECT_EQ(u16At(wav, 32), 2u);
    EXPECT_EQ(u16At(wav, 34), 16u);
    EXPECT_EQ(textAt(wav, 36), "data");
    EXPECT_EQ(u32At(wav, 40), 0u);
}

// Samples are scaled by 32767 on both sides, so -1 gives -32767 and the range stays symmetric.
// Infinities are clipped like other loud values, but a value that is not a number becomes silence.
TEST(EncodeWav16BitMono, SamplesAreClippedAndRoundedHalfAwayFromZero)
{
    const struct {
        const char *name;
        float sample;
        std::int16_t expected;
    } rows[] = {
        {"one", 1.0f, 32767},
        {"aboveOne", 2.0f, 32767},
        {"minusOne", -1.0f, -32767},
        {"belowMinusOne", -5.0f, -32767},
        {"half", 0.5f, 16384}, // 16383.5
        {"minusHalf", -0.5f, -16384},
        {"zero", 0.0f, 0},
        {"justBelowOne", 0.99999f, 32767}, // 32766.67
        {"notANumber", std::numeric_limits<float>::quiet_NaN(), 0},
        {"infinity", std::numeric_limits<float>::infinity(), 32767},
        {"minusInfinity", -std::numeric_limits<float>::infinity(), -32767},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const float samples[] = {row.sample};
        const std::vector<std::uint8_t> wav = ZelmoraTtsEngine::encodeWav16BitMono(samples, 8000);
        ASSERT_EQ(wav.size(), 46u);
        EXPECT_EQ(u32At(wav, 4), 38u);
        EXPECT_EQ(u32At(wav, 40), 2u);
        // The cast brings the sign back, since the two bytes are read as an unsigned number.
        EXPECT_EQ(std::int16_t(u16At(wav, 44)), row.expected);
    }
}

// The rate must fit a signed 32-bit number. At the largest one, 2147483647, the byte rate is
// 4294967294, which still fits its unsigned field.
TEST(EncodeWav16BitMono, RefusesWhatTheHeaderCannotHold)
{
    const float samples[] = {0.1f};
    EXPECT_THROW(ZelmoraTtsEngine::encodeWav16BitMono(samples, -1), std::length_error);
    EXPECT_THROW(ZelmoraTtsEngine::encodeWav16BitMono(samples, std::int64_t(1) << 31), std::length_error);
    const std::vector<std::uint8_t> wav
        = ZelmoraTtsEngine::encodeWav16BitMono(samples, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(u32At(wav, 28), 0xFFFFFFFEu);
}

TEST(TtsTensors, ArraysAndTensorsConvertElementByElement)
{
    const std::vector<float> floats {1.5f, -2.0f, 3.25f};
    const ZelmoraORTTensor tensor = ZelmoraTtsEngine::floatTensor(floats, {7, 9}); // the shape is not checked
    EXPECT_FALSE(tensor.isInt64());
    EXPECT_EQ(tensor.shape(), (std::vector<std::int64_t> {7, 9}));
    EXPECT_EQ(tensor.data().size(), 12u);
    EXPECT_EQ(ZelmoraTtsEngine::toFloatArray(tensor), floats);

    // 1 << 40 needs more than 32 bits, so a conversion that narrowed the values would show.
    const std::vector<std::int64_t> ints {-1, 1LL << 40};
    const ZelmoraORTTensor intTensor = ZelmoraTtsEngine::int64Tensor(ints, {2});
    EXPECT_TRUE(intTensor.isInt64());
    EXPECT_EQ(ZelmoraTtsEngine::toInt64Array(intTensor), ints);

    // Trailing bytes that make no whole element are ignored; the element type of the tensor is not consulted.
    auto nineBytes = std::make_shared<ZelmoraORTTensor::Bytes>(9, 0);
    std::memcpy(nineBytes->data(), floats.data(), 8);
    // Marked as int64 with a shape of 3, yet the length comes from the bytes alone: 9 bytes hold
    // two floats or one int64.
    const ZelmoraORTTensor ragged(nineBytes, {3}, true);
    EXPECT_EQ(ZelmoraTtsEngine::toFloatArray(ragged), (std::vector<float> {1.5f, -2.0f}));
    EXPECT_EQ(ZelmoraTtsEngine::toInt64Array(ragged).size(), 1u);
    // A tensor without data converts to an empty array instead of failing.
    EXPECT_TRUE(ZelmoraTtsEngine::toFloatArray(ZelmoraORTTensor(nullptr, {0}, false)).empty());
    EXPECT_TRUE(ZelmoraTtsEngine::toInt64Array(ZelmoraORTTensor(nullptr, {0}, true)).empty());
}
