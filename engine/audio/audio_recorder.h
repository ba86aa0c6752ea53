#pragma once

#include <filesystem>

// A recorder of one 16 kHz mono 16-bit WAV file with metering, used on the main thread.
class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;
    // Starts writing the file; it stops taking sound by itself after maxSeconds. False when it cannot start.
    virtual bool record(const std::filesystem::path &file, double maxSeconds) = 0;
    // The average power, in dBFS (0 full scale, floor -160), of the sound taken since the last call.
    virtual float updateMetersAndAveragePower() = 0;
    // Seconds of sound in the file so far.
    virtual double currentTime() const = 0;
    // Stops and completes the file.
    virtual void stop() = 0;
};
