/*
 * Supplies two recognisers behind one interface: one hands its calls to a device runtime it owns,
 * the other serves where there is no recogniser and refuses to transcribe. The factories at the
 * end choose between them, so a caller can use either without checking for null.
 */
#include "app/controllers/secretary/ai_voice_recogniser.h"

#include "app/services/secretary/ai_secretary_state_error.h"

using namespace Qt::StringLiterals;

namespace {

class ChannelRecogniser final : public AiVoiceRecogniser {
public:
    explicit ChannelRecogniser(std::unique_ptr<DeviceAiSecretaryR4Runtime> runtime)
        : m_runtime(std::move(runtime))
    {
    }
    QCoro::Task<> selectModel(AiSecretaryInstalledModel model) override { return m_runtime->selectModel(model); }
    QCoro::Task<> warmUp(StatusCallback onStatus) override { return m_runtime->warmUp(std::move(onStatus)); }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(
        QString path, ProgressCallback onProgress, StatusCallback onStatus) override
    {
        // Not a coroutine itself: it returns the runtime's own task, so results and errors reach
        // the awaiting caller directly.
        return m_runtime->transcribeFile(std::move(path), std::move(onProgress), std::move(onStatus));
    }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFiles(QStringList paths, AiSecretarySpeechContext context,
        ProgressCallback onProgress, StatusCallback onStatus) override
    {
        return m_runtime->transcribeFiles(
            std::move(paths), std::move(context), std::move(onProgress), std::move(onStatus));
    }
    QCoro::Task<> cancelRecording() override { return m_runtime->cancelRecording(); }
    void dispose() override { m_runtime->dispose(); }
    bool isDisposed() const override { return m_runtime->isDisposed(); }
    bool isPrepared() const override { return m_runtime->isPrepared(); }

private:
    // Owned here and used without a null check, so the factories must be given a real runtime.
    std::unique_ptr<DeviceAiSecretaryR4Runtime> m_runtime;
};

// Without a host there is no recogniser: the client counts as closed.
class ClosedRecogniser final : public AiVoiceRecogniser {
public:
    // Selecting, warming up and cancelling finish at once without error; only the transcriptions
    // fail.
    QCoro::Task<> selectModel(AiSecretaryInstalledModel) override { co_return; }
    QCoro::Task<> warmUp(StatusCallback) override { co_return; }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(QString, ProgressCallback, StatusCallback) override
    {
        throw AiSecretaryStateError(u"Бұл құрылғыда сөйлеуді тану қолжетімсіз."_s);
        // Never reached, but co_return makes this function a coroutine. The error is therefore
        // stored in the task and thrown when it is awaited, instead of escaping from the call
        // itself.
        co_return {};
    }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFiles(
        QStringList, AiSecretarySpeechContext, ProgressCallback, StatusCallback) override
    {
        throw AiSecretaryStateError(u"Бұл құрылғыда сөйлеуді тану қолжетімсіз."_s);
        co_return {};
    }
    QCoro::Task<> cancelRecording() override { co_return; }
    void dispose() override { }
    // True from the start, whether or not dispose() was called, and paired with isPrepared() being
    // false.
    bool isDisposed() const override { return true; }
    bool isPrepared() const override { return false; }
};

} // namespace

// Builds the runtime from the messenger, which is moved in, and the model service, then wraps it
// like over().
std::unique_ptr<AiVoiceRecogniser> AiVoiceRecogniser::overChannel(
    BinaryMessenger appEnd, AiSecretaryModelService &models)
{
    return std::make_unique<ChannelRecogniser>(createAiSecretaryR4Runtime(std::move(appEnd), models));
}

// Takes ownership of a runtime the caller has already made.
std::unique_ptr<AiVoiceRecogniser> AiVoiceRecogniser::over(std::unique_ptr<DeviceAiSecretaryR4Runtime> runtime)
{
    return std::make_unique<ChannelRecogniser>(std::move(runtime));
}

std::unique_ptr<AiVoiceRecogniser> AiVoiceRecogniser::closed()
{
    return std::make_unique<ClosedRecogniser>();
}
