/*
 * Drives a speech recogniser on the host side over a method channel and turns the host's events
 * into status, level and progress callbacks. selectModel() only notes the choice, warmUp() has the
 * host load it and can fall back to an earlier model, and transcribe() is the shared path of the
 * calls that return text. m_prepared and m_preparedPath mirror what the host is believed to hold
 * and are cleared when the choice changes, a preparation fails or the host says the model is gone.
 * The callbacks are single slots, so a later call takes over the events of an earlier one.
 */
#include "app/services/secretary/device_ai_secretary_r4_runtime.h"

#include "app/services/secretary/ai_secretary_state_error.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/services/speech_models/ai_secretary_runtime_exception.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/text/content_text.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString kRuntimeClosed = u"Vospel модулі жабылған."_s;
const QString kRecorderClosed = u"Тану модулі жабылған."_s;
const QString kNoModelChosen = u"Алдымен осы құрылғыға арналған Vospel ASR моделін жүктеңіз."_s;
const QString kModelNotForDevice = u"Осы құрылғыға үйлесімді Vospel ASR моделін жүктеңіз."_s;
const QString kModelFileMissing = u"Сөйлеуді тану моделінің файлы табылмады. Модельді қайта жүктеңіз."_s;
const QString kModelSwitched = u"Vospel моделі ауыстырылды."_s;
const QString kModelNotPrepared = u"Vospel ASR моделі дайындалмады."_s;
const QString kNoResult = u"Тану нәтижесі қайтарылмады."_s;
const QString kRecognitionStopped = u"Тану тоқтатылды. Аудио жазбалар сақталды."_s;

// The text form of an event value; none gives the empty text.
QString eventText(const EncodableValue &value)
{
    if (const auto *text = value.getIf<std::string>())
        return QString::fromStdString(*text);
    if (const auto *number = value.getIf<std::int64_t>())
        return QString::number(*number);
    if (const auto *real = value.getIf<double>())
        return QString::number(*real);
    if (const auto *flag = value.getIf<bool>())
        return *flag ? u"true"_s : u"false"_s;
    return {};
}

// Integers and reals are separate types in an EncodableValue, so a level of 3 and one of 3.0 need
// their own branches. Any other type gives 0.
double eventNumber(const EncodableValue &value)
{
    if (const auto *number = value.getIf<std::int64_t>())
        return double(*number);
    if (const auto *real = value.getIf<double>())
        return *real;
    return 0;
}

// The host's message, or the fallback when it gave none.
QString hostMessage(const std::optional<std::string> &message, const QString &fallback)
{
    return message && !message->empty() ? QString::fromStdString(*message) : fallback;
}

// The speech model service as the client uses it.
class ServiceModels final : public DeviceAiSecretaryR4Runtime::Models {
public:
    explicit ServiceModels(AiSecretaryModelService &service)
        : m_service(service)
    {
    }
    QCoro::Task<std::optional<QString>> modelFilePath(AiSecretaryInstalledModel model) override
    {
        return m_service.modelFilePath(std::move(model));
    }
    QCoro::Task<std::optional<AiSecretaryInstalledModel>> restoreAfterPreparationFailure(
        AiSecretaryInstalledModel failed) override
    {
        return m_service.restoreAfterPreparationFailure(std::move(failed));
    }

private:
    // Not owned: the service has to outlive every runtime that holds this adapter.
    AiSecretaryModelService &m_service;
};

} // namespace

// The one listener of the host's recogniser events, shared by every client alive; made on first use.
class DeviceAiSecretaryR4Runtime::SharedEvents {
public:
    explicit SharedEvents(BinaryMessenger messenger)
        : m_channel(std::move(messenger), kEventsChannelName)
    {
        m_channel.listen({}, [this](const EventMessage &message) {
            if (message.kind == EventMessage::Kind::Event) // stream errors are dropped
                m_stream.add(message.value);
        });
    }
    // The channel's callback holds a bare this, so listening has to end before the object goes.
    ~SharedEvents() { m_channel.cancel(); }

    static std::shared_ptr<SharedEvents> get(const BinaryMessenger &messenger)
    {
        // The weak pointer does not keep the listener alive: when the last client lets go, the
        // channel is cancelled, and the next call makes a new one. While one exists it is returned
        // whatever messenger is passed. There is no lock around the check and the assignment, so
        // clients call this from one thread.
        static std::weak_ptr<SharedEvents> shared;
        if (std::shared_ptr<SharedEvents> existing = shared.lock())
            return existing;
        auto made = std::make_shared<SharedEvents>(messenger);
        shared = made;
        return made;
    }
    BroadcastStream<EncodableValue> &stream() { return m_stream; }

private:
    // Declared before the channel so that it is built first and destroyed last, because the
    // channel's callback adds to it.
    BroadcastStream<EncodableValue> m_stream;
    EventChannel m_channel;
};

DeviceAiSecretaryR4Runtime::DeviceAiSecretaryR4Runtime(BinaryMessenger appEnd, std::shared_ptr<Models> models)
    : m_messenger(std::move(appEnd))
    , m_models(std::move(models))
{
}

// Destroying the client does not tell the host to drop its engine; dispose() does that.
DeviceAiSecretaryR4Runtime::~DeviceAiSecretaryR4Runtime() = default;

void DeviceAiSecretaryR4Runtime::listen()
{
    // Both warmUp() and startRecording() come through here, as either can be a client's first use.
    // An active subscription is kept, so an event is not delivered twice.
    if (m_subscription.isActive() || m_disposed)
        return;
    m_events = SharedEvents::get(m_messenger);
    m_subscription = m_events->stream().listen([this](const EncodableValue &event) { onEvent(event); });
}

void DeviceAiSecretaryR4Runtime::onEvent(const EncodableValue &event)
{
    if (m_disposed || !event.holds<EncodableMap>())
        return;
    const std::string *kind = event["event"].getIf<std::string>();
    if (!kind)
        return;
    // An event whose callback is not set matches no branch and is dropped. A "progress" event with
    // processed 3 and total 10 reaches the callback as 3.0 and 10.0.
    if (*kind == "status" && m_onStatus)
        m_onStatus(eventText(event["message"]));
    else if (*kind == "level" && m_onLevel)
        m_onLevel(eventNumber(event["rms"]), eventNumber(event["seconds"]));
    else if (*kind == "progress" && m_onProgress)
        m_onProgress(eventNumber(event["processed"]), eventNumber(event["total"]), eventText(event["partial"]));
}

void DeviceAiSecretaryR4Runtime::forgetPrepared()
{
    m_prepared = false;
    m_preparedPath.reset();
}

QCoro::Task<> DeviceAiSecretaryR4Runtime::selectModel(AiSecretaryInstalledModel model)
{
    // Checked before m_selected is touched, so a refused model leaves the earlier choice and its
    // prepared state as they were.
    if (model.model.runtimeId != QLatin1StringView(AiSecretaryModelRelease::kRuntimeId)
        || !model.model.matchesPlatform())
        throw AiSecretaryStateError(kModelNotForDevice);
    // Choosing the package that is already loaded must not clear the prepared state, or the next
    // warmUp() would load it again. Any other choice takes effect on the host only with that
    // warmUp().
    if (m_selected && m_prepared && m_selected->model.samePackage(model.model))
        co_return;
    m_selected = std::move(model);
    forgetPrepared();
}

QCoro::Task<> DeviceAiSecretaryR4Runtime::warmUp(StatusCallback onStatus)
{
    if (m_disposed)
        throw AiSecretaryStateError(kRuntimeClosed);
    m_onStatus = onStatus;
    listen();
    if (!m_selected)
        throw AiSecretaryStateError(kNoModelChosen);
    if (m_prepared && m_preparedPath)
        co_return;
    // A copy, because selectModel() can replace m_selected while this coroutine is suspended.
    const AiSecretaryInstalledModel model = *m_selected;
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and dealt
    // with after the try block.
    std::exception_ptr failure;
    try {
        QCoro::Task<> preparing = prepareSelectedModel(model);
        co_await preparing;
        co_return;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    forgetPrepared();
    bool rollBack = false;
    std::optional<QString> platformMessage;
    // Rethrown only to sort it by type. An AiSecretaryRuntimeException, which a missing model file
    // raises, leads to a rollback, as do two of the host's error codes; anything else leaves
    // rollBack false and goes on to the caller.
    try {
        std::rethrow_exception(failure);
    } catch (const AiSecretaryRuntimeException &) {
        rollBack = true;
    } catch (const PlatformException &error) {
        // Kept because a platform error does not leave this function as such: its message is
        // carried by an AiSecretaryRuntimeException further down.
        platformMessage = hostMessage(error.message(), kModelNotPrepared);
        // A cancelled preparation is not a broken model.
        rollBack = (error.code() == "vospel_error" || error.code() == "model_missing")
            && !QString::fromStdString(error.message().value_or(std::string())).contains(u"тоқтатылды");
    } catch (const std::exception &) {
    }
    if (rollBack && !m_disposed) {
        QCoro::Task<std::optional<AiSecretaryInstalledModel>> restoring
            = m_models->restoreAfterPreparationFailure(model);
        const std::optional<AiSecretaryInstalledModel> previous = co_await restoring;
        // With no earlier model to return to, or after a dispose() during the wait, the first
        // failure is the one reported.
        if (previous && !m_disposed) {
            // Has to come before the preparation, since prepareSelectedModel refuses a model that
            // is not the selected one.
            m_selected = *previous;
            std::optional<QString> secondMessage;
            try {
                QCoro::Task<> preparing = prepareSelectedModel(*previous);
                co_await preparing;
                // The call succeeds with the earlier model, and the first failure is not reported
                // to the caller.
                co_return;
            } catch (const PlatformException &error) {
                // There is no second rollback. If the first model failed with one message and the
                // earlier model with another, the caller gets the second; an exception of another
                // type passes through unchanged.
                secondMessage = hostMessage(error.message(), kModelNotPrepared);
            }
            forgetPrepared();
            throw AiSecretaryRuntimeException(*secondMessage);
        }
    }
    if (platformMessage)
        throw AiSecretaryRuntimeException(*platformMessage);
    // Reached when the failure was not a platform error, so the caller gets the original exception
    // with its own type.
    std::rethrow_exception(failure);
}

QCoro::Task<> DeviceAiSecretaryR4Runtime::prepareSelectedModel(AiSecretaryInstalledModel model)
{
    if (m_onStatus)
        m_onStatus(model.model.name + u" дайындалуда…"_s);
    QCoro::Task<std::optional<QString>> finding = m_models->modelFilePath(model);
    const std::optional<QString> path = co_await finding;
    if (!path || !QFileInfo(*path).isFile())
        throw AiSecretaryRuntimeException(kModelFileMissing);
    // dispose() or selectModel() can run while the path is being looked up. Without this check the
    // host would load a model that is no longer wanted.
    if (m_disposed || !m_selected || !m_selected->model.samePackage(model.model))
        throw AiSecretaryStateError(kModelSwitched);
    EncodableMap arguments;
    arguments.emplace(std::string("modelPath"), path->toStdString());
    arguments.emplace(std::string("expectedSha256"), model.model.sha256.toStdString());
    arguments.emplace(std::string("modelName"), model.model.name.toStdString());
    const MethodChannel channel(m_messenger, kChannelName);
    QCoro::Task<MethodResponse> asking = channel.invokeMethod(std::string("prepare"), std::move(arguments));
    const MethodResponse response = co_await asking;
    // Throws on an error response, so the prepared state below is set only after the host has
    // accepted the model.
    response.valueOrThrow("prepare", kChannelName);
    m_preparedPath = *path;
    m_prepared = true;
}

// Sends one recognition call and turns the answer into a result. The flag limits the recursion to
// one retry: a first "not_prepared" leads to warmUp() and a second call with the flag set, and
// another "not_prepared" then ends as an AiSecretaryRuntimeException.
QCoro::Task<AiSecretaryTranscriptionResult> DeviceAiSecretaryR4Runtime::transcribe(
    std::string method, EncodableValue arguments, StatusCallback onStatus, bool retriedAfterEviction)
{
    if (m_disposed)
        throw AiSecretaryStateError(kRuntimeClosed);
    m_onStatus = onStatus;
    // Levels belong to a running recording, so one that arrives late is dropped from here on.
    m_onLevel = nullptr;
    const MethodChannel channel(m_messenger, kChannelName);
    // Neither argument is moved from, because the retry below sends the same call again.
    QCoro::Task<MethodResponse> asking = channel.invokeMethod(method, arguments);
    const MethodResponse response = co_await asking;
    if (response.isError()) {
        const MethodError &error = response.error();
        if (!retriedAfterEviction && error.code == "not_prepared") {
            // Another client's dispose or the host's own release dropped the model: prepare it again, once.
            forgetPrepared();
            QCoro::Task<> warming = warmUp(onStatus);
            co_await warming;
            QCoro::Task<AiSecretaryTranscriptionResult> again
                = transcribe(std::move(method), std::move(arguments), std::move(onStatus), true);
            AiSecretaryTranscriptionResult result = co_await again;
            co_return result;
        }
        // If the prepared state stayed set, the next warmUp() would return early and rely on a
        // model that is gone.
        if (error.code == "memory_pressure")
            forgetPrepared(); // the host dropped the model
        throw AiSecretaryRuntimeException(hostMessage(error.message, kRecognitionStopped));
    }
    const EncodableValue answer = response.valueOrThrow(method, kChannelName);
    const std::string *text = answer["text"].getIf<std::string>();
    if (!answer.holds<EncodableMap>() || !text)
        throw AiSecretaryStateError(kNoResult);
    AiSecretaryTranscriptionResult result;
    result.text = QString::fromStdString(*text);
    if (const std::string *raw = answer["rawText"].getIf<std::string>())
        result.rawText = QString::fromStdString(*raw);
    // Judged by text alone, so the flag can be set while rawText still holds something.
    result.isEmpty = contentText::isBlank(result.text);
    co_return result;
}

// Does not call warmUp() first, unlike the file methods: a model the host has dropped shows up as
// "not_prepared" and is handled in transcribe().
QCoro::Task<AiSecretaryTranscriptionResult> DeviceAiSecretaryR4Runtime::stopRecordingAndTranscribe(
    ProgressCallback onProgress, StatusCallback onStatus)
{
    m_onProgress = std::move(onProgress);
    try {
        QCoro::Task<AiSecretaryTranscriptionResult> transcribing
            = transcribe(std::string("stopRecording"), EncodableValue(), std::move(onStatus), false);
        AiSecretaryTranscriptionResult result = co_await transcribing;
        m_onProgress = nullptr;
        co_return result;
    } catch (const std::exception &) {
        // Cleared on failure as well as on success, so a late progress event does not reach a
        // caller that has already had its answer.
        m_onProgress = nullptr;
        throw;
    }
}

QCoro::Task<AiSecretaryTranscriptionResult> DeviceAiSecretaryR4Runtime::transcribeFile(
    QString path, ProgressCallback onProgress, StatusCallback onStatus)
{
    // onStatus is passed on without a move because transcribe() needs it again below.
    QCoro::Task<> warming = warmUp(onStatus);
    co_await warming;
    EncodableMap arguments;
    arguments.emplace(std::string("path"), path.toStdString());
    // Set only after the warm-up, so a model that fails to load leaves no progress callback
    // behind.
    m_onProgress = std::move(onProgress);
    try {
        QCoro::Task<AiSecretaryTranscriptionResult> transcribing
            = transcribe(std::string("transcribeFile"), std::move(arguments), std::move(onStatus), false);
        AiSecretaryTranscriptionResult result = co_await transcribing;
        m_onProgress = nullptr;
        co_return result;
    } catch (const std::exception &) {
        m_onProgress = nullptr;
        throw;
    }
}

QCoro::Task<AiSecretaryTranscriptionResult> DeviceAiSecretaryR4Runtime::transcribeFiles(
    QStringList paths, AiSecretarySpeechContext context, ProgressCallback onProgress, StatusCallback onStatus)
{
    QCoro::Task<> warming = warmUp(onStatus);
    co_await warming;
    EncodableList pathList;
    for (const QString &path : paths)
        pathList.emplace_back(path.toStdString());
    EncodableList hotwords;
    for (const QString &word : context.hotwords)
        hotwords.emplace_back(word.toStdString());
    EncodableList clipEnds;
    // A clip without an end is sent as null and not skipped, so the list keeps its positions: 4.5,
    // none, 9 goes out as 4.5, null, 9.
    for (const std::optional<double> &end : context.clipEndSeconds)
        clipEnds.push_back(end ? EncodableValue(*end) : EncodableValue());
    EncodableMap arguments;
    arguments.emplace(std::string("paths"), std::move(pathList));
    arguments.emplace(std::string("contextPrompt"), context.contextPrompt.toStdString());
    arguments.emplace(std::string("hotwords"), std::move(hotwords));
    arguments.emplace(std::string("clipEndSeconds"), std::move(clipEnds));
    m_onProgress = std::move(onProgress);
    try {
        QCoro::Task<AiSecretaryTranscriptionResult> transcribing
            = transcribe(std::string("transcribeFiles"), std::move(arguments), std::move(onStatus), false);
        AiSecretaryTranscriptionResult result = co_await transcribing;
        m_onProgress = nullptr;
        co_return result;
    } catch (const std::exception &) {
        m_onProgress = nullptr;
        throw;
    }
}

QCoro::Task<> DeviceAiSecretaryR4Runtime::startRecording(LevelCallback onLevel, StatusCallback onStatus)
{
    if (m_disposed)
        throw AiSecretaryStateError(kRecorderClosed);
    m_onStatus = std::move(onStatus);
    // The subscription and the level callback are in place before the command goes out, so the
    // first levels are not missed.
    listen();
    m_onLevel = std::move(onLevel);
    QCoro::Task<> sending = send(std::string("startRecording"));
    co_await sending;
}

// Passes back no text, only the host's error if there is one; stopRecordingAndTranscribe() is the
// call that ends a recording with a result.
QCoro::Task<> DeviceAiSecretaryR4Runtime::finishRecording()
{
    m_onLevel = nullptr;
    QCoro::Task<> sending = send(std::string("finishRecording"));
    co_await sending;
}

QCoro::Task<> DeviceAiSecretaryR4Runtime::cancelRecording()
{
    m_onLevel = nullptr;
    QCoro::Task<> sending = send(std::string("cancelRecording"));
    co_await sending;
}

QCoro::Task<> DeviceAiSecretaryR4Runtime::send(std::string method)
{
    const MethodChannel channel(m_messenger, kChannelName);
    QCoro::Task<MethodResponse> asking = channel.invokeMethod(method);
    const MethodResponse response = co_await asking;
    response.valueOrThrow(method, kChannelName); // host errors reach the caller as platform errors
}

void DeviceAiSecretaryR4Runtime::dispose()
{
    // Set before anything is released, so that a warmUp() resumed later sees it and neither
    // prepares a model nor starts a rollback.
    m_disposed = true;
    m_onStatus = nullptr;
    m_onLevel = nullptr;
    m_onProgress = nullptr;
    // Cancelled before m_events is released, because this may be the last client and the stream
    // would go with it.
    m_subscription.cancel();
    m_events.reset();
    // Not awaited: the host drops its engine, and a failure changes nothing here.
    const MethodChannel channel(m_messenger, kChannelName);
    // The callback captures nothing, so the answer may arrive after this object is gone.
    channel.invokeMethod("dispose", EncodableValue(), [](const MethodResponse &) {});
}

std::unique_ptr<DeviceAiSecretaryR4Runtime> createAiSecretaryR4Runtime(
    BinaryMessenger appEnd, AiSecretaryModelService &models)
{
    return std::make_unique<DeviceAiSecretaryR4Runtime>(std::move(appEnd), std::make_shared<ServiceModels>(models));
}
