/*
 * Generates repeatable noise from one 64-bit state. fillGaussian takes uniform draws in pairs from
 * nextUniform, which scales the output of next, so the values depend on the starting state and on
 * how many draws came before.
 */
#include "host/tts/split_mix64.h"

#include <algorithm>
#include <cmath>

std::uint64_t SplitMix64::next()
{
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double SplitMix64::nextUniform()
{
    // The half step keeps 0 out, so the logarithm below always has a finite argument.
    return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53;
}

void SplitMix64::fillGaussian(std::span<float> values)
{
    const std::size_t count = values.size();
    for (std::size_t i = 0; i < count; i += 2) {
        // The floor bounds the radius: sqrt(-2 ln 1e-12) is about 7.43, so no value lies further
        // from zero.
        const double u1 = std::max(nextUniform(), 1e-12);
        const double u2 = nextUniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        const double theta = 6.283185307179586 * u2;
        values[i] = static_cast<float>(r * std::cos(theta));
        if (i + 1 < count)
            values[i + 1] = static_cast<float>(r * std::sin(theta));
    }
}
