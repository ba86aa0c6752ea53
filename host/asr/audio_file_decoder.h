#pragma once

#include <filesystem>
#include <functional>
#include <vector>

// Decodes the first audio track of any audio or video file that FFmpeg reads into 16 kHz mono 32-bit float samples
// (resampled and mixed down). A read failure in mid-file ends the samples there; a packet the decoder refuses is
// skipped. Failures before reading, and a stream at a sample rate no sound has, are VospelError with the
// recogniser's messages.
class AudioFileDecoder {
public:
    static constexpr int kSampleRate = 16000;
    // Input rates outside these fail as unreadable audio: resampling from a rate far above cost time and memory
    // that grow with the ratio, and one far below multiplies the samples by it.
    static constexpr int kMinInputRate = 1000;
    static constexpr int kMaxInputRate = 768000;

    // cancelled is asked before each packet; a true answer throws "Тану тоқтатылды.".
    static std::vector<float> decodeTo16kMono(
        const std::filesystem::path &file, const std::function<bool()> &cancelled);
};
