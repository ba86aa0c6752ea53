/*
 * Limits a recording to its maximum length and sends the same kept samples to the meter and the
 * writer.
 */
#include "engine/audio/recording_tap.h"

#include <algorithm>
#include <cmath>

bool RecordingTap::open(const std::filesystem::path &file, double maxSeconds)
{
    // Two bytes per sample: 1.5 s gives 24000 samples, so 48000 bytes.
    m_maxBytes = 2 * std::uint64_t(std::llround(std::max(maxSeconds, 0.0) * Pcm16WavWriter::kSampleRate));
    return m_writer.open(file);
}

void RecordingTap::append(std::span<const std::int16_t> samples)
{
    if (!m_writer.isOpen())
        return;
    // The min keeps the unsigned subtraction from wrapping; at the limit, room is 0.
    const std::uint64_t room = (m_maxBytes - std::min(m_maxBytes, m_writer.dataBytes())) / 2;
    const std::span<const std::int16_t> kept
        = samples.first(std::size_t(std::min<std::uint64_t>(room, samples.size())));
    if (kept.empty())
        return;
    m_meter.add(kept);
    m_writer.append(kept);
}
