#pragma once

#include "engine/encodable_value.h"
#include "host/asr/vospel_speech_context.h"

#include <filesystem>
#include <functional>
#include <string>

// What the recognition bridge needs of a prepared recogniser: the archive it came from, its model name and the
// transcription of one file. Used by one job at a time, on the bridge's queue.
class SpeechRecogniser {
public:
    using Cancelled = std::function<bool()>;
    using Progress = std::function<void(double processed, double total, const std::string &partial)>;

    virtual ~SpeechRecogniser() = default;
    virtual const std::filesystem::path &modelPath() const = 0;
    virtual const std::string &modelName() const = 0;
    // The result map ("text", "rawText", "duration", "segments", "model", "version"); throws with a Kazakh
    // description on failure or cancellation.
    virtual EncodableMap transcribe(const std::filesystem::path &file, const Cancelled &cancelled,
        const VospelSpeechContext &context, const Progress &progress)
        = 0;
};
