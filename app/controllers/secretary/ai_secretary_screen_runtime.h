#pragma once

#include "app/services/secretary/device_ai_secretary_r4_runtime.h"

#include <memory>

// What the secretary screen uses of its own speech recogniser client: the host records, keeps and transcribes the
// dictation, and transcribes picked files.
class AiSecretaryScreenRuntime {
public:
    using StatusCallback = DeviceAiSecretaryR4Runtime::StatusCallback;
    using LevelCallback = DeviceAiSecretaryR4Runtime::LevelCallback;
    using ProgressCallback = DeviceAiSecretaryR4Runtime::ProgressCallback;

    virtual ~AiSecretaryScreenRuntime() = default;
    virtual QCoro::Task<> selectModel(AiSecretaryInstalledModel model) = 0;
    virtual QCoro::Task<> warmUp(StatusCallback onStatus) = 0;
    virtual QCoro::Task<> startRecording(LevelCallback onLevel, StatusCallback onStatus) = 0;
    virtual QCoro::Task<> finishRecording() = 0;
    virtual QCoro::Task<AiSecretaryTranscriptionResult> stopRecordingAndTranscribe(
        ProgressCallback onProgress, StatusCallback onStatus)
        = 0;
    virtual QCoro::Task<> cancelRecording() = 0;
    virtual QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(
        QString path, ProgressCallback onProgress, StatusCallback onStatus)
        = 0;
    virtual void dispose() = 0;
    virtual bool isDisposed() const = 0;
    virtual bool isPrepared() const = 0;

    static std::unique_ptr<AiSecretaryScreenRuntime> over(std::unique_ptr<DeviceAiSecretaryR4Runtime> runtime);
    // A client that is closed from the start: no host to talk to.
    static std::unique_ptr<AiSecretaryScreenRuntime> closed();
};
