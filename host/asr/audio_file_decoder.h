#pragma once

#include "engine/audio/audio_stream_decoder.h"

#include <filesystem>
#include <functional>
#include <vector>

// Decodes the first audio track of any audio or video file that FFmpeg reads into 16 kHz mono 32-bit float samples
// (resampled and mixed down). A read failure in mid-file ends the samples there; a packet the decoder refuses is
// skipped. Failures before reading, and a stream at a sample rate no sound has, are VospelError with the
// recogniser's messages.
class AudioFileDecoder {
public:
    static constexpr int kSampleRate = AudioStreamDecoder::kSampleRate;
    // Input rates outside these fail as unreadable audio.
    static constexpr int kMinInputRate = AudioStreamDecoder::kMinInputRate;
    static constexpr int kMaxInputRate = AudioStreamDecoder::kMaxInputRate;

    // cancelled is asked before each packet; a true answer throws "Тану тоқтатылды.".
    static std::vector<float> decodeTo16kMono(
        const std::filesystem::path &file, const std::function<bool()> &cancelled);
};
