#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>

// Streams the first audio track of any audio or video file that FFmpeg reads as 16 kHz mono samples (resampled and
// mixed down), one decoded packet's worth at a time, so a caller that writes them on holds only that much. A packet
// the decoder refuses is skipped. Failures before reading, and a stream at a sample rate no sound has, throw Error;
// callers turn its kind into their own message.
class AudioStreamDecoder {
public:
    static constexpr int kSampleRate = 16000;
    // Input rates outside these are unreadable audio: resampling from a rate far above cost time and memory that
    // grow with the ratio, and one far below multiplies the samples by it.
    static constexpr int kMinInputRate = 1000;
    static constexpr int kMaxInputRate = 768000;

    enum class SampleFormat { Float32, Int16 };
    enum class Failure { NoAudioTrack, ReaderNotStarted, UnreadableAudio };
    enum class Ending { Completed, ReadFailed };

    class Error : public std::runtime_error {
    public:
        explicit Error(Failure failure)
            : std::runtime_error("audio stream decoder")
            , m_failure(failure)
        {
        }
        Failure failure() const { return m_failure; }

    private:
        Failure m_failure;
    };

    struct Callbacks {
        // Before each packet; what it throws ends decoding.
        std::function<void()> checkpoint;
        // The number of samples the container announces (bounded), before the first samples; may be 0.
        std::function<void(std::size_t)> expectedSamples;
        // Native-endian samples of the chosen format, whole samples only, in order.
        std::function<void(std::span<const std::uint8_t>)> samples;
    };

    // ReadFailed: the container stopped with an error before its end; the samples handed out so far stand.
    static Ending decode(const std::filesystem::path &file, SampleFormat format, const Callbacks &callbacks);
};
