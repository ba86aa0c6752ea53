#pragma once

#include "app/models/speech_models/ai_secretary_installed_model.h"
#include "app/services/secretary/device_ai_secretary_r4_runtime.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

class AiSecretaryModelService;

// What the controller uses of the speech recogniser's client.
class AiVoiceRecogniser {
public:
    using StatusCallback = DeviceAiSecretaryR4Runtime::StatusCallback;
    using ProgressCallback = DeviceAiSecretaryR4Runtime::ProgressCallback;

    virtual ~AiVoiceRecogniser() = default;
    virtual QCoro::Task<> selectModel(AiSecretaryInstalledModel model) = 0;
    virtual QCoro::Task<> warmUp(StatusCallback onStatus) = 0;
    virtual QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(
        QString path, ProgressCallback onProgress, StatusCallback onStatus)
        = 0;
    virtual QCoro::Task<AiSecretaryTranscriptionResult> transcribeFiles(
        QStringList paths, AiSecretarySpeechContext context, ProgressCallback onProgress, StatusCallback onStatus)
        = 0;
    virtual QCoro::Task<> cancelRecording() = 0;
    virtual void dispose() = 0;
    virtual bool isDisposed() const = 0;
    virtual bool isPrepared() const = 0;

    // The host's recogniser behind the channel client.
    static std::unique_ptr<AiVoiceRecogniser> overChannel(BinaryMessenger appEnd, AiSecretaryModelService &models);
    static std::unique_ptr<AiVoiceRecogniser> over(std::unique_ptr<DeviceAiSecretaryR4Runtime> runtime);
    // Without a host there is no recogniser: a client that counts as closed.
    static std::unique_ptr<AiVoiceRecogniser> closed();
};
