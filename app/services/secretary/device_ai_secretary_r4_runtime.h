#pragma once

#include "app/models/speech_models/ai_secretary_installed_model.h"
#include "app/services/secretary/ai_secretary_r4_runtime.h"
#include "app/utils/async/subscription.h"
#include "engine/binary_messenger.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

class EncodableValue;
class AiSecretaryModelService;

// What the recogniser is told besides the audio of several files.
struct AiSecretarySpeechContext {
    QString contextPrompt;
    QStringList hotwords;
    QList<std::optional<double>> clipEndSeconds; // per file, seconds since the epoch at which the clip ended
};

struct AiSecretaryTranscriptionResult {
    QString text;
    std::optional<QString> rawText;
    bool isEmpty = true;
};

// The client of the host's on-device speech recogniser: chooses and prepares the model, records through the host,
// transcribes, and turns the host's events into callbacks. Retries once when the host has no model prepared, and
// rolls back to the previous model when preparing fails. Every client of the process shares one event listener.
class DeviceAiSecretaryR4Runtime : public AiSecretaryR4Runtime {
public:
    static inline const std::string kChannelName = "com.zelmora.app/secretary_r4";
    static inline const std::string kEventsChannelName = "com.zelmora.app/secretary_r4/events";

    using StatusCallback = std::function<void(const QString &message)>;
    using LevelCallback = std::function<void(double rms, double seconds)>;
    using ProgressCallback = std::function<void(double processed, double total, const QString &partial)>;

    // What the client uses of the speech model service.
    class Models {
    public:
        virtual ~Models() = default;
        virtual QCoro::Task<std::optional<QString>> modelFilePath(AiSecretaryInstalledModel model) = 0;
        virtual QCoro::Task<std::optional<AiSecretaryInstalledModel>> restoreAfterPreparationFailure(
            AiSecretaryInstalledModel failed)
            = 0;
    };

    DeviceAiSecretaryR4Runtime(BinaryMessenger appEnd, std::shared_ptr<Models> models);
    ~DeviceAiSecretaryR4Runtime() override;

    QCoro::Task<> selectModel(AiSecretaryInstalledModel model);
    QCoro::Task<> warmUp(StatusCallback onStatus);
    QCoro::Task<> startRecording(LevelCallback onLevel, StatusCallback onStatus);
    QCoro::Task<> finishRecording();
    QCoro::Task<AiSecretaryTranscriptionResult> stopRecordingAndTranscribe(
        ProgressCallback onProgress, StatusCallback onStatus);
    QCoro::Task<> cancelRecording();
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(
        QString path, ProgressCallback onProgress, StatusCallback onStatus);
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFiles(
        QStringList paths, AiSecretarySpeechContext context, ProgressCallback onProgress, StatusCallback onStatus);
    void dispose();

    // The host holds this client's model prepared.
    bool isPrepared() const { return m_preparedPath.has_value(); }
    bool isDisposed() const { return m_disposed; }
    const std::optional<AiSecretaryInstalledModel> &selected() const { return m_selected; }

private:
    class SharedEvents;

    void listen();
    void onEvent(const EncodableValue &event);
    void forgetPrepared();
    QCoro::Task<> prepareSelectedModel(AiSecretaryInstalledModel model);
    QCoro::Task<AiSecretaryTranscriptionResult> transcribe(
        std::string method, EncodableValue arguments, StatusCallback onStatus, bool retriedAfterEviction);
    QCoro::Task<> send(std::string method);

    BinaryMessenger m_messenger;
    std::shared_ptr<Models> m_models;
    std::optional<AiSecretaryInstalledModel> m_selected;
    std::optional<QString> m_preparedPath;
    bool m_prepared = false;
    bool m_disposed = false;
    std::shared_ptr<SharedEvents> m_events;
    Subscription m_subscription;
    StatusCallback m_onStatus;
    LevelCallback m_onLevel;
    ProgressCallback m_onProgress;
};

// A new client over the process's speech model service.
std::unique_ptr<DeviceAiSecretaryR4Runtime> createAiSecretaryR4Runtime(
    BinaryMessenger appEnd, AiSecretaryModelService &models);
