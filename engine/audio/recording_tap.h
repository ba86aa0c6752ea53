#pragma once

#include "engine/audio/level_meter.h"
#include "engine/audio/pcm16_wav_writer.h"

#include <filesystem>
#include <span>

// Where a recorder's 16 kHz mono samples go: the WAV writer, up to the recording's length limit, and the level
// meter. Sound past the limit is dropped unheard, so the level falls to the floor once the recording stopped.
class RecordingTap {
public:
    bool open(const std::filesystem::path &file, double maxSeconds);
    void append(std::span<const std::int16_t> samples);
    float takeAveragePowerDb() { return m_meter.takeAveragePowerDb(); }
    double seconds() const { return double(m_writer.dataBytes()) / 2.0 / Pcm16WavWriter::kSampleRate; }
    bool isFull() const { return m_writer.dataBytes() >= m_maxBytes; }
    void close() { m_writer.close(); }

private:
    Pcm16WavWriter m_writer;
    LevelMeter m_meter;
    std::uint64_t m_maxBytes = 0;
};
