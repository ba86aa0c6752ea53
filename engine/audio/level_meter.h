#pragma once

#include <cstdint>
#include <span>

// The average power of the samples taken since the last reading, in dBFS: 0 is full scale, silence and no samples
// read as the floor.
class LevelMeter {
public:
    static constexpr float kFloorDb = -160.0f;

    void add(std::span<const std::int16_t> samples);
    // The level since the last call; starts over.
    float takeAveragePowerDb();

private:
    double m_sumOfSquares = 0;
    std::uint64_t m_count = 0;
};
