/*
 * Checks the generator from the bottom up: raw 64-bit outputs, their mapping to uniform values,
 * then the Gaussian fill built on those. The state is public and grows by a fixed increment per
 * draw, so the tests pick an exact output through the seed and count draws by comparing states.
 */
#include "host/tts/split_mix64.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

TEST(SplitMix64, MatchesThePublishedReferenceOutputs)
{
    const struct {
        const char *name;
        std::uint64_t seed;
        std::vector<std::uint64_t> outputs;
    } rows[] = {
        {"seed1234567", 1234567,
            {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL, 4593380528125082431ULL,
                16408922859458223821ULL}},
        {"seed0", 0, {0xE220A8397B1DCDAFULL, 0x6E789E6AA1B965F4ULL, 0x06C45D188009454FULL}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SplitMix64 generator {row.seed};
        for (const std::uint64_t expected : row.outputs)
            EXPECT_EQ(generator.next(), expected);
    }
}

TEST(SplitMix64, UniformValuesStayInsideTheOpenInterval)
{
    // The extreme outputs: all top bits clear and all set.
    SplitMix64 zero {0 - 0x9E3779B97F4A7C15ULL};
    // The seed is minus the increment, so the first draw wraps the state to 0, which the mixing
    // steps leave at 0.
    EXPECT_EQ(zero.next(), 0u);
    SplitMix64 lowest {0 - 0x9E3779B97F4A7C15ULL};
    // The top 53 bits k become (k + 0.5) * 2^-53, so k = 0 gives 2^-54 and never 0, whose
    // logarithm would be infinite.
    EXPECT_EQ(lowest.nextUniform(), 0x1.0p-54);
    SplitMix64 generator {1234567};
    EXPECT_DOUBLE_EQ(generator.nextUniform(), ((6457827717110365317ULL >> 11) + 0.5) * 0x1.0p-53);
}

TEST(SplitMix64, GaussianFillConsumesTwoDrawsPerPair)
{
    constexpr std::uint64_t kIncrement = 0x9E3779B97F4A7C15ULL;
    SplitMix64 empty {99};
    empty.fillGaussian({});
    EXPECT_EQ(empty.state, 99u);

    float one[1];
    SplitMix64 single {99};
    single.fillGaussian(one);
    EXPECT_EQ(single.state, 99u + 2 * kIncrement); // the sine of the pair is drawn and dropped

    float seven[7];
    float six[6];
    SplitMix64 a {5};
    SplitMix64 b {5};
    a.fillGaussian(seven);
    b.fillGaussian(six);
    EXPECT_EQ(std::vector<float>(seven, seven + 6), std::vector<float>(six, six + 6));
    // Seven values take four pairs, so eight draws; the fourth sine is dropped. Six values take
    // three pairs, which is why the first six agree.
    EXPECT_EQ(a.state, 5u + 8 * kIncrement);
}

TEST(SplitMix64, GaussianValuesFollowBoxMuller)
{
    SplitMix64 draws {2024};
    const double u1 = draws.nextUniform();
    const double u2 = draws.nextUniform();
    float pair[2];
    SplitMix64 generator {2024};
    generator.fillGaussian(pair);
    const double r = std::sqrt(-2.0 * std::log(u1));
    EXPECT_EQ(pair[0], static_cast<float>(r * std::cos(6.283185307179586 * u2)));
    EXPECT_EQ(pair[1], static_cast<float>(r * std::sin(6.283185307179586 * u2)));

    // Many values: a standard normal's mean and spread.
    std::vector<float> values(20000);
    SplitMix64 {7}.fillGaussian(values);
    double sum = 0;
    double squares = 0;
    for (const float value : values) {
        sum += value;
        squares += double(value) * value;
    }
    // The standard error is about 0.007 for the mean and 0.01 for the mean square, so both limits
    // lie some four errors out. The seed is fixed, so the result does not vary between runs.
    EXPECT_NEAR(sum / values.size(), 0.0, 0.03);
    EXPECT_NEAR(squares / values.size(), 1.0, 0.04);
}
