/*
 * Adapts VospelAsrEngine to the SpeechRecogniser interface by forwarding calls to an engine held
 * by value, so the engine lives exactly as long as the adapter. Exceptions thrown while it is
 * built or while it transcribes reach the caller unchanged.
 */
#pragma once

#include "host/asr/vospel_asr_engine.h"
#include "host/secretary/speech_recogniser.h"

// The on-device recogniser behind the bridge's interface.
class VospelRecogniser : public SpeechRecogniser {
public:
    // The adapter keeps no reference to the run control: its pointer moves into the engine.
    VospelRecogniser(const std::filesystem::path &modelPath, const std::string &expectedSha256,
        std::shared_ptr<ZelmoraORTRunControl> control)
        : m_engine(modelPath, expectedSha256, std::move(control))
    {
    }

    const std::filesystem::path &modelPath() const override { return m_engine.modelPath(); }
    const std::string &modelName() const override { return m_engine.modelName(); }
    EncodableMap transcribe(const std::filesystem::path &file, const Cancelled &cancelled,
        const VospelSpeechContext &context, const Progress &progress) override
    {
        return m_engine.transcribe(file, cancelled, context, progress);
    }

private:
    VospelAsrEngine m_engine;
};
