/*
 * Gives the screen one interface over two clients: one passes calls on to a device runtime, the
 * other is closed from the start. The factories over and closed pick between them, so a caller can
 * hold a client even where there is no runtime.
 */
#include "app/controllers/secretary/ai_secretary_screen_runtime.h"

#include "app/services/secretary/ai_secretary_state_error.h"

using namespace Qt::StringLiterals;

namespace {

// Hands each call and its callbacks on, and returns the runtime's task without a coroutine of its
// own in between. It is the runtime's sole owner, so the runtime is destroyed with it.
class ChannelScreenRuntime final : public AiSecretaryScreenRuntime {
public:
    explicit ChannelScreenRuntime(std::unique_ptr<DeviceAiSecretaryR4Runtime> runtime)
        : m_runtime(std::move(runtime))
    {
    }
    QCoro::Task<> selectModel(AiSecretaryInstalledModel model) override { return m_runtime->selectModel(model); }
    QCoro::Task<> warmUp(StatusCallback onStatus) override { return m_runtime->warmUp(std::move(onStatus)); }
    QCoro::Task<> startRecording(LevelCallback onLevel, StatusCallback onStatus) override
    {
        return m_runtime->startRecording(std::move(onLevel), std::move(onStatus));
    }
    QCoro::Task<> finishRecording() override { return m_runtime->finishRecording(); }
    QCoro::Task<AiSecretaryTranscriptionResult> stopRecordingAndTranscribe(
        ProgressCallback onProgress, StatusCallback onStatus) override
    {
        return m_runtime->stopRecordingAndTranscribe(std::move(onProgress), std::move(onStatus));
    }
    QCoro::Task<> cancelRecording() override { return m_runtime->cancelRecording(); }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(
        QString path, ProgressCallback onProgress, StatusCallback onStatus) override
    {
        return m_runtime->transcribeFile(std::move(path), std::move(onProgress), std::move(onStatus));
    }
    void dispose() override { m_runtime->dispose(); }
    bool isDisposed() const override { return m_runtime->isDisposed(); }
    bool isPrepared() const override { return m_runtime->isPrepared(); }

private:
    std::unique_ptr<DeviceAiSecretaryR4Runtime> m_runtime;
};

// Reports itself disposed and unprepared. Calls that would have to record or deliver a transcript
// throw; the others finish without doing anything, so clean-up such as cancelRecording needs no
// check first.
class ClosedScreenRuntime final : public AiSecretaryScreenRuntime {
public:
    QCoro::Task<> selectModel(AiSecretaryInstalledModel) override { co_return; }
    QCoro::Task<> warmUp(StatusCallback) override { co_return; }
    QCoro::Task<> startRecording(LevelCallback, StatusCallback) override
    {
        throw AiSecretaryStateError(unavailable());
        // Not reached, but it makes the function a coroutine: the exception is kept in the task
        // and comes out at the caller's co_await, not at the call.
        co_return;
    }
    QCoro::Task<> finishRecording() override { co_return; }
    QCoro::Task<AiSecretaryTranscriptionResult> stopRecordingAndTranscribe(ProgressCallback, StatusCallback) override
    {
        throw AiSecretaryStateError(unavailable());
        co_return {};
    }
    QCoro::Task<> cancelRecording() override { co_return; }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(QString, ProgressCallback, StatusCallback) override
    {
        throw AiSecretaryStateError(unavailable());
        co_return {};
    }
    void dispose() override { }
    bool isDisposed() const override { return true; }
    bool isPrepared() const override { return false; }

private:
    static QString unavailable() { return u"Бұл құрылғыда сөйлеуді тану қолжетімсіз."_s; }
};

} // namespace

// The runtime must not be null, since the wrapper dereferences it without a check.
std::unique_ptr<AiSecretaryScreenRuntime> AiSecretaryScreenRuntime::over(
    std::unique_ptr<DeviceAiSecretaryR4Runtime> runtime)
{
    return std::make_unique<ChannelScreenRuntime>(std::move(runtime));
}

std::unique_ptr<AiSecretaryScreenRuntime> AiSecretaryScreenRuntime::closed()
{
    return std::make_unique<ClosedScreenRuntime>();
}
