#include "engine/audio/level_meter.h"

#include <algorithm>
#include <cmath>

void LevelMeter::add(std::span<const std::int16_t> samples)
{
    for (const std::int16_t sample : samples) {
        const double value = double(sample) / 32768.0;
        m_sumOfSquares += value * value;
    }
    m_count += samples.size();
}

float LevelMeter::takeAveragePowerDb()
{
    const double meanSquare = m_count > 0 ? m_sumOfSquares / double(m_count) : 0.0;
    m_sumOfSquares = 0;
    m_count = 0;
    if (!(meanSquare > 0))
        return kFloorDb;
    // 10·log10 of the mean square is 20·log10 of the RMS; -32768 is the one sample past full scale.
    return float(std::clamp(10.0 * std::log10(meanSquare), double(kFloorDb), 0.0));
}
