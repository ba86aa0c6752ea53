#pragma once

#include "app/services/secretary/device_ai_secretary_r4_runtime.h"
#include "app/services/secretary/device_ai_voice_audio_exporter.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"

#include <QStringList>
#include <functional>
#include <map>
#include <optional>

// The host's ends of the voice channels as tests script them: the speech recogniser and the voice audio merge.

// The host's end of both recogniser channels: each method answers from its script (success when none), every
// call is noted, and the event stream's listeners are counted.
class RecogniserHost {
public:
    using Answer = std::function<void(const MethodCall &, MethodResult &)>;
    std::map<std::string, Answer> answers;
    QStringList methods;
    int listens = 0;
    std::optional<EventSink> sink;

    RecogniserHost()
        : m_channel(m_hostEnd, DeviceAiSecretaryR4Runtime::kChannelName)
        , m_events(m_hostEnd, DeviceAiSecretaryR4Runtime::kEventsChannelName)
    {
        m_channel.setMethodCallHandler([this](const MethodCall &call, MethodResult result) {
            methods << QString::fromStdString(call.method);
            const auto answer = answers.find(call.method);
            if (answer != answers.end())
                answer->second(call, result);
            else if (call.method == "transcribeFile")
                result.success(EncodableMap {{"text", "сәлем"}, {"duration", 1.0}, {"segments", 1}});
            else
                result.success();
        });
        m_events.setStreamHandler({[this](const EncodableValue &, EventSink given) -> std::optional<MethodError> {
                                       ++listens;
                                       sink = given;
                                       return std::nullopt;
                                   },
            [](const EncodableValue &) -> std::optional<MethodError> { return std::nullopt; }});
    }
    ~RecogniserHost() { m_hostEnd.shutdown(); }
    BinaryMessenger appEnd() const { return m_hostEnd.peer(); }

    // Fails the method with the code and message every time it is called.
    void fail(const std::string &method, const std::string &code, const std::string &message)
    {
        answers[method] = [code, message](const MethodCall &, MethodResult &result) { result.error(code, message); };
    }

private:
    BinaryMessenger m_hostEnd;
    MethodChannel m_channel;
    EventChannel m_events;
};

// The model file the recogniser's client prepares, and the model a failed preparation rolls back to.
class ScriptedRecogniserModels final : public DeviceAiSecretaryR4Runtime::Models {
public:
    QString file;
    std::optional<AiSecretaryInstalledModel> previous;
    int restores = 0;

    QCoro::Task<std::optional<QString>> modelFilePath(AiSecretaryInstalledModel) override
    {
        const QString path = file;
        co_return path;
    }
    QCoro::Task<std::optional<AiSecretaryInstalledModel>> restoreAfterPreparationFailure(
        AiSecretaryInstalledModel) override
    {
        ++restores;
        const std::optional<AiSecretaryInstalledModel> restored = previous;
        co_return restored;
    }
};

// The host's end of the voice audio channel: "mergeAudio" runs the script, every call is noted.
class VoiceAudioHost {
public:
    std::function<void(MethodResult &)> merge;
    QStringList methods;
    EncodableValue mergeArguments;

    VoiceAudioHost()
        : m_channel(m_hostEnd, DeviceAiVoiceAudioExporter::kChannelName)
    {
        m_channel.setMethodCallHandler([this](const MethodCall &call, MethodResult result) {
            methods << QString::fromStdString(call.method);
            if (call.method == "mergeAudio") {
                mergeArguments = call.arguments;
                merge(result);
            } else {
                result.success();
            }
        });
    }
    ~VoiceAudioHost() { m_hostEnd.shutdown(); }
    BinaryMessenger appEnd() const { return m_hostEnd.peer(); }

private:
    BinaryMessenger m_hostEnd;
    MethodChannel m_channel;
};
