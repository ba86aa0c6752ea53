#pragma once

#include "engine/encodable_value.h"
#include "host/asr/vospel_decoding_setup.h"
#include "host/asr/vospel_fusion.h"
#include "host/asr/vospel_knowledge_pack.h"
#include "host/asr/vospel_speech_context.h"
#include "host/asr/vospel_word_decoder.h"
#include "host/inference/zelmora_ort_in_memory_session.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ZelmoraORTRunControl;

// The on-device speech recogniser: one model archive in memory (the pel encoder with its CTC head and token-and-
// duration transducer, the vos character bridge reader, two vocabularies and the knowledge pack). It decodes a file
// to 16 kHz mono, cuts it into windows at pauses, recognises each window with both models, fuses and polishes the
// words. Built completely or not at all; afterwards nothing changes, and one job uses it at a time.
class VospelAsrEngine {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr std::int64_t kMinWindowSamples = 2400;
    static constexpr double kSilenceRms = 0.00005;
    static constexpr std::int64_t kPauseSearchSamples = 32000;
    static constexpr std::int64_t kPauseFrameSamples = 800;
    static constexpr std::size_t kPartialCharacters = 180;
    static constexpr std::uint64_t kMinAvailableMemory = 268435456;

    using Cancelled = std::function<bool()>;
    // (processed seconds, total seconds, the end of the text so far), on the caller's thread.
    using Progress = std::function<void(double processed, double total, const std::string &partial)>;

    // Throws VospelError, the archive reader's and session creation's errors, a vocabulary's or the knowledge
    // pack's JSON error.
    VospelAsrEngine(std::filesystem::path modelPath, const std::optional<std::string> &expectedSha256,
        std::shared_ptr<ZelmoraORTRunControl> control);
    VospelAsrEngine(const VospelAsrEngine &) = delete;
    VospelAsrEngine &operator=(const VospelAsrEngine &) = delete;

    // "text", "rawText", "duration", "segments", "model", "version" ("version" missing for audio without samples).
    EncodableMap transcribe(const std::filesystem::path &url, const Cancelled &cancelled,
        const VospelSpeechContext &context, const Progress &progress);

    static std::vector<float> decodeAudioTo16kMono(const std::filesystem::path &url, const Cancelled &cancelled);
    // The length of the window that begins at start: the rest when it is shorter than maxCount, else the middle of
    // the quietest 50 ms frame in the window's last 2 s (the earliest of equals).
    static std::int64_t findPauseBoundary(std::span<const float> samples, std::int64_t start, std::int64_t maxCount);
    static std::vector<float> toFloatArray(std::span<const std::uint8_t> data);
    // Decode a JSON entry of the archive, then overwrite its bytes with zeros, also when decoding throws (the JSON
    // library's exception).
    static std::vector<std::string> decodeVocabulary(std::vector<std::uint8_t> &bytes);
    static VospelKnowledgePack decodeKnowledgePack(std::vector<std::uint8_t> &bytes);
    // Intra-op threads of the encoder and the bridge reader for the machine's active processors.
    static std::int32_t largeModelThreads(long processors);

    const std::filesystem::path &modelPath() const { return m_modelPath; }
    const std::string &modelName() const { return m_modelName; }
    const std::string &version() const { return m_version; }
    std::int64_t windowSamples() const { return m_windowSamples; }
    const VospelDecodingSetup &decodingSetup() const { return m_setup; }

private:
    struct WindowText {
        std::string text;
        std::string rawText;
    };
    WindowText transcribeWindow(std::span<const float> samples, const std::vector<std::string> &hotwords);
    void throwIfCancelled() const;

    std::filesystem::path m_modelPath;
    std::string m_modelName;
    std::string m_version;
    std::shared_ptr<ZelmoraORTRunControl> m_control;
    ZelmoraORTInMemorySession m_pelEncoder;
    ZelmoraORTInMemorySession m_pelTdtDecoder;
    ZelmoraORTInMemorySession m_pelTdtJoint;
    ZelmoraORTInMemorySession m_vosBridgeReader;
    std::optional<VospelKnowledgePack> m_knowledgePack;
    std::int64_t m_windowSamples = 0;
    VospelDecodingSetup m_setup; // vocabularies, blank ids, durations, vos frame length
    std::optional<VospelWordDecoder> m_decoder;
    std::optional<VospelFusion> m_fusion;
};
