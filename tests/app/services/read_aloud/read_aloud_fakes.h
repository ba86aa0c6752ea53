/*
 * Stands in for the two things the read-aloud engine depends on: the synthesis host behind a
 * method channel, and the service that leases the model file. A test scripts both through public
 * fields before or during a reading, and afterwards reads the recorded calls and counters.
 * Synthesis goes through a single running slot, which the timer, releaseHeld or cancel empties,
 * and each of these answers the waiting result. Timing comes from the fake clock, so nothing
 * finishes until a test advances it or releases it.
 */
#pragma once

#include "app/services/account/auth_required_exception.h"
#include "app/services/read_aloud/zelmora_tts_model_access.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/speech_models/zelmora_tts_runtime_exception.h"
#include "app/utils/async/clock.h"
#include "engine/method_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <deque>
#include <optional>

// The host's end of the synthesis channel for read-aloud tests: prepare answers a set engine map or set errors;
// synthesizeToFile writes a real 16 kHz mono WAV of the set length after a set delay on the fake clock, or
// answers set errors; cancel ends a held or delayed synthesis with "cancelled", as the bridge does.
class FakeSynthesisHost {
public:
    struct Request {
        int seed = 0;
        int nfe = 0;
        int voiceIndex = 0;
        double speed = 0;
        QString outputPath;
    };

    // The clock is kept by reference and has to outlive the host. The engine map filled here is a
    // plain 8-core machine with two voices, and tests overwrite single entries before they start a
    // reading.
    explicit FakeSynthesisHost(Clock &clock)
        : m_clock(clock)
        , m_channel(m_hostEnd, ZelmoraTtsRuntime::kChannelName)
    {
        engine.emplace("speakers", EncodableList {EncodableValue("F2"), EncodableValue("M2")});
        engine.emplace("defaultVoiceIndex", 0);
        engine.emplace("defaultNfe", 10);
        engine.emplace("cpuCores", 8);
        engine.emplace("totalMemoryMb", 16384);
        engine.emplace("availableMemoryMb", 8000);
        m_channel.setMethodCallHandler([this](const MethodCall &call, MethodResult result) {
            // Logged before the call is handled, so refused and failed calls are counted as well.
            methods.append(QString::fromStdString(call.method));
            if (call.method == "prepare")
                answerPrepare(call, std::move(result));
            else if (call.method == "synthesizeToFile")
                answerSynthesis(call, std::move(result));
            else if (call.method == "cancel")
                cancelRunning(std::move(result));
            else
                result.notImplemented();
        });
    }
    // The handler on the channel captures this, so the host end is shut down before the members
    // are destroyed.
    ~FakeSynthesisHost() { m_hostEnd.shutdown(); }

    BinaryMessenger appEnd() const { return m_hostEnd.peer(); }

    int count(const QString &method) const { return int(methods.count(method)); }

    // Read at each successful prepare, so a change made between two readings shows up in the
    // second.
    EncodableMap engine;
    // Used up one per prepare, front first; once it is empty, prepare succeeds.
    std::deque<MethodError> prepareErrors;
    // Errors answered to synthesis requests, in turn; an empty code answers normally.
    std::deque<MethodError> synthErrors;
    // With the default clip length this is 100 ms of work for 500 ms of sound, a ratio of 0.2. It
    // is read when a request arrives, so a later change leaves the running synthesis alone.
    std::chrono::milliseconds synthDelay {100};
    std::chrono::milliseconds clipLength {500};
    // Syntheses wait for cancel (or releaseHeld) instead of the delay.
    bool holdSynthesis = false;
    QStringList methods;
    QList<Request> requests;
    QStringList preparedPaths;

    // Serves as the timer's target too. It clears holdSynthesis, so a test that wants the
    // following request held has to set the flag again. The slot is emptied before the answer goes
    // out, which leaves it free for a request sent in reply.
    void releaseHeld()
    {
        holdSynthesis = false;
        if (m_running)
            finish(std::exchange(m_running, std::nullopt).value());
    }

private:
    struct Running {
        QString path;
        MethodResult result;
    };

    void answerPrepare(const MethodCall &call, MethodResult result)
    {
        // The argument is dereferenced without a check, so the caller must send modelPath as a
        // string.
        preparedPaths.append(QString::fromStdString(*call.arguments["modelPath"].getIf<std::string>()));
        if (!prepareErrors.empty()) {
            const MethodError error = prepareErrors.front();
            prepareErrors.pop_front();
            result.error(error.code, error.message);
            return;
        }
        result.success(engine);
    }

    void answerSynthesis(const MethodCall &call, MethodResult result)
    {
        const EncodableValue &args = call.arguments;
        // Whole numbers are expected as 64-bit integers and speed as a double; an argument of
        // another type would leave a null pointer to dereference here.
        Request request {.seed = int(*args["seed"].getIf<std::int64_t>()),
            .nfe = int(*args["nfe"].getIf<std::int64_t>()),
            .voiceIndex = int(*args["voiceIndex"].getIf<std::int64_t>()),
            .speed = *args["speed"].getIf<double>(),
            .outputPath = QString::fromStdString(*args["outputPath"].getIf<std::string>())};
        // Recorded before the scripted errors are looked at, so a refused request and its repeat
        // both appear in the list.
        requests.append(request);
        if (!synthErrors.empty()) {
            const MethodError error = synthErrors.front();
            synthErrors.pop_front();
            // An entry with an empty code is used up and the request goes on normally. That places
            // errors at chosen requests: error, empty, error refuses the first and third and lets
            // the second through.
            if (!error.code.empty()) {
                result.error(error.code, error.message);
                return;
            }
        }
        // There is one slot, so a caller should have one synthesis under way at a time: a second
        // request would replace the first one's result.
        m_running = Running {request.outputPath, std::move(result)};
        if (!holdSynthesis)
            m_timer = m_clock.singleShot(synthDelay, [this] { releaseHeld(); });
    }

    void cancelRunning(MethodResult result)
    {
        // The timer goes first, or it could later finish a newer synthesis ahead of its delay. The
        // running synthesis is then answered with its error before the cancel call itself
        // succeeds; with nothing running, only the success is sent.
        m_timer.cancel();
        if (m_running) {
            const Running running = std::exchange(m_running, std::nullopt).value();
            running.result.error("cancelled", std::string("Дыбыстау тоқтатылды."));
        }
        result.success();
    }

    void finish(const Running &running)
    {
        QDir().mkpath(QFileInfo(running.path).absolutePath());
        QFile file(running.path);
        // 16000 samples a second of 2 bytes each make 32 bytes per millisecond, so the default 500
        // ms gives 16000 bytes.
        const qint64 dataBytes = clipLength.count() * 32;
        if (file.open(QIODevice::WriteOnly)) {
            QByteArray header(44, '\0');
            header.replace(0, 4, "RIFF");
            // The RIFF size leaves out its own first 8 bytes: the 44-byte header counts as 36, so
            // 16000 data bytes give 16036.
            qToLittleEndian<quint32>(quint32(36 + dataBytes), header.data() + 4);
            header.replace(8, 8, "WAVEfmt ");
            qToLittleEndian<quint32>(16, header.data() + 16);
            qToLittleEndian<quint16>(1, header.data() + 20);
            qToLittleEndian<quint16>(1, header.data() + 22);
            qToLittleEndian<quint32>(16000, header.data() + 24);
            qToLittleEndian<quint32>(32000, header.data() + 28);
            qToLittleEndian<quint16>(2, header.data() + 32);
            qToLittleEndian<quint16>(16, header.data() + 34);
            header.replace(36, 4, "data");
            qToLittleEndian<quint32>(quint32(dataBytes), header.data() + 40);
            file.write(header);
            file.write(QByteArray(dataBytes, '\0'));
        }
        // Answered after the file has been written, so whoever receives the path finds the clip on
        // disk. The duration comes from clipLength in seconds, 0.5 for the default.
        EncodableMap answer;
        answer.emplace("path", running.path.toStdString());
        answer.emplace("durationSec", double(clipLength.count()) / 1000.0);
        answer.emplace("sampleRate", 16000);
        running.result.success(answer);
    }

    Clock &m_clock;
    // Declared before the channel because the channel is constructed on it.
    BinaryMessenger m_hostEnd;
    MethodChannel m_channel;
    std::optional<Running> m_running;
    ClockTimer m_timer;
};

// The synthesis model service as the engine sees it, counting the leases it hands out and takes back.
class FakeModelAccess : public ZelmoraTtsModelAccess {
public:
    bool ready = true;
    // ensureInstalled fails with this (AuthRequiredException when authRequired), else makes the model ready.
    std::optional<QString> installFailure;
    bool authRequired = false;
    // One answer per restore call, front first; an empty queue means there is no earlier model.
    std::deque<bool> restoreAnswers;
    int acquired = 0;
    int released = 0;
    int restores = 0;
    QStringList statuses;
    QString archivePath = QStringLiteral("/models/current.vspl");

    // Zero once each lease has been given back, whatever number was taken.
    int held() const { return acquired - released; }

    QCoro::Task<bool> isModelReady() override { co_return ready; }
    QCoro::Task<> ensureInstalled(ProgressCallback onProgress, StatusCallback onStatus) override
    {
        onStatus(QStringLiteral("Zelmora TTS моделі тексерілуде…"));
        onProgress(0.5);
        if (installFailure) {
            if (authRequired)
                throw AuthRequiredException(*installFailure);
            throw ZelmoraTtsRuntimeException(*installFailure);
        }
        ready = true;
        co_return;
    }
    QCoro::Task<ZelmoraTtsInstalledModel> acquireLease() override
    {
        // Refused before the counter moves, so a failed acquire needs no release to balance it.
        if (!ready)
            throw ZelmoraTtsRuntimeException(
                QStringLiteral("Zelmora TTS моделі әлі жүктелмеген."), QStringLiteral("model_missing"));
        ++acquired;
        ZelmoraTtsInstalledModel model;
        model.archivePath = archivePath;
        // Has the length of a SHA-256 digest written in hex, 64 characters.
        model.release.sha256 = QString(64, QLatin1Char('a'));
        co_return model;
    }
    QCoro::Task<> releaseLease() override
    {
        ++released;
        co_return;
    }
    QCoro::Task<bool> restoreAfterPreparationFailure(ZelmoraTtsInstalledModel) override
    {
        ++restores;
        const bool restored = !restoreAnswers.empty() && restoreAnswers.front();
        if (!restoreAnswers.empty())
            restoreAnswers.pop_front();
        // Only leases taken after this point carry the new path, since acquireLease fills it in
        // when called. A caller has to take a fresh lease to see the restored model.
        if (restored)
            archivePath = QStringLiteral("/models/previous.vspl");
        co_return restored;
    }
};
