#pragma once

#include <cstdint>
#include <span>

// The synthesiser's seeded noise: SplitMix64 draws turned into standard-normal values by Box-Muller. Lives for one
// synthesis, so a seed always gives the same clip.
struct SplitMix64 {
    std::uint64_t state = 0;

    // The next 64-bit output; advances the state by one increment.
    std::uint64_t next();
    // A uniform value strictly between 0 and 1 from the top 53 bits of the next output.
    double nextUniform();
    // Overwrites every value with a standard-normal one; one pair of draws per pair of values, so an odd count still
    // consumes both draws of its last pair.
    void fillGaussian(std::span<float> values);
};
