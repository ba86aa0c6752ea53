#pragma once

#include "engine/audio/audio_recorder.h"
#include "engine/audio/recording_tap.h"

#include <cstdint>
#include <vector>

// A recorder whose sound comes from an audio file instead of a microphone, through the same writer and meter:
// each meter update takes the next 0.2 s of the file, as a live input would have delivered it, and stop takes
// the rest. Tests and "zelmora-tool dictate --wav" record with it.
class WavFileRecorder : public AudioRecorder {
public:
    static constexpr std::size_t kSamplesPerTick = 3200;

    explicit WavFileRecorder(std::filesystem::path source);

    // False also when the source cannot be decoded.
    bool record(const std::filesystem::path &file, double maxSeconds) override;
    float updateMetersAndAveragePower() override;
    double currentTime() const override { return m_tap.seconds(); }
    void stop() override;

private:
    void feed(std::size_t count);

    std::filesystem::path m_source;
    std::vector<std::int16_t> m_samples;
    std::size_t m_fed = 0;
    bool m_recording = false;
    RecordingTap m_tap;
};
