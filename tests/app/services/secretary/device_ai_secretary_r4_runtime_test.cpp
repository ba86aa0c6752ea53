/*
 * Tests the client side of speech recognition against a scripted host that records the method
 * names it receives. A model is selected first, and the client prepares it on the host when a
 * transcription or warm-up needs it, remembering that until an error tells it otherwise. Host
 * errors decide what follows: a missing preparation is retried once, memory pressure clears the
 * prepared state, and a broken model makes the client ask for the previous one. Events for levels
 * and statuses come back through one listener shared by the clients. Closing a client bars
 * recording and recognition but not selecting or stopping.
 */
#include "app/services/secretary/ai_secretary_state_error.h"
#include "app/services/secretary/device_ai_secretary_r4_runtime.h"
#include "app/services/speech_models/ai_secretary_runtime_exception.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/voice_hosts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::StringLiterals;

namespace {

AiSecretaryInstalledModel installedModel(const QString &version)
{
    AiSecretaryModelRelease release;
    release.id = u"0123456789abcdef0123456789abcdef"_s;
    release.name = u"Vospel ASR"_s;
    release.version = version;
    release.platform = u"macos"_s;
    release.runtimeId = u"vospel-asr-v1"_s;
    release.sizeBytes = 10;
    // Any 64 hexadecimal digits will do: it has the shape of a SHA-256 digest, and the scripted
    // host has no archive to compare it with.
    release.sha256 = QString(64, u'a');
    return AiSecretaryInstalledModel {release, 1};
}

struct RuntimeFixture {
    QTemporaryDir scratch;
    FakeClock clock;
    RecogniserHost host;
    std::shared_ptr<ScriptedRecogniserModels> models = std::make_shared<ScriptedRecogniserModels>();
    DeviceAiSecretaryR4Runtime runtime {host.appEnd(), models};

    RuntimeFixture()
    {
        // The model file is created empty; it needs to exist, but its content plays no part
        // because the host's answers are scripted.
        models->file = scratch.filePath(u"model.vspl"_s);
        QFile file(models->file);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        runTask(clock, runtime.selectModel(installedModel(u"1.0"_s)));
    }
    AiSecretaryTranscriptionResult transcribe()
    {
        return runTask(clock, runtime.transcribeFile(u"/notes/a.wav"_s, {}, {}));
    }
    // The message of the runtime exception the call ends with.
    template<typename T>
    QString failure(QCoro::Task<T> task)
    {
        try {
            runTask(clock, std::move(task));
        } catch (const AiSecretaryRuntimeException &error) {
            return error.message();
        }
        // Returned when the call succeeds, so a comparison with the expected message fails with a
        // readable reason. Exceptions of other types pass through to the test.
        return u"no runtime exception"_s;
    }
};

TEST(DeviceAiSecretaryR4Runtime, RetriesOnceWhenTheHostHasNoModel)
{
    RuntimeFixture f;
    f.host.fail("transcribeFile", "not_prepared", "Модель дайын емес.");
    EXPECT_EQ(f.failure(f.runtime.transcribeFile(u"/notes/a.wav"_s, {}, {})), u"Модель дайын емес."_s);
    // The first refusal leads to a new preparation and one more try. The second refusal is final
    // and its message reaches the caller, so a host that keeps refusing cannot cause an endless
    // loop.
    EXPECT_EQ(f.host.methods, (QStringList {u"prepare"_s, u"transcribeFile"_s, u"prepare"_s, u"transcribeFile"_s}));

    // Now the refusal happens once, and the second try within the same call succeeds.
    int calls = 0;
    f.host.answers["transcribeFile"] = [&calls](const MethodCall &, MethodResult &result) {
        if (calls++ == 0)
            result.error("not_prepared");
        else
            result.success(EncodableMap {{"text", "  "}, {"rawText", "raw"}});
    };
    const AiSecretaryTranscriptionResult result = f.transcribe();
    // Text of blanks alone counts as empty, while the raw text is still handed over for the caller
    // to use.
    EXPECT_TRUE(result.isEmpty);
    EXPECT_EQ(result.rawText, u"raw"_s);
}

TEST(DeviceAiSecretaryR4Runtime, PreparesAgainAfterMemoryPressure)
{
    RuntimeFixture f;
    const std::string memory = "Бос жедел жады жеткіліксіз. Басқа қолданбаларды жауып, қайта көріңіз.";
    f.host.fail("transcribeFile", "memory_pressure", memory);
    EXPECT_EQ(f.failure(f.runtime.transcribeFile(u"/notes/a.wav"_s, {}, {})), QString::fromStdString(memory));
    // The client no longer trusts its earlier preparation, although the host did not say
    // "not_prepared".
    EXPECT_FALSE(f.runtime.isPrepared());
    // Without a scripted answer the host goes back to its default reply, which is the text
    // expected below.
    f.host.answers.erase("transcribeFile");
    f.host.methods.clear();
    EXPECT_EQ(f.transcribe().text, u"сәлем"_s);
    // The list was cleared, so "prepare" here belongs to the new call.
    EXPECT_EQ(f.host.methods, (QStringList {u"prepare"_s, u"transcribeFile"_s}));
}

TEST(DeviceAiSecretaryR4Runtime, RollsBackOnlyFromABrokenModel)
{
    // The code alone does not decide: the first two rows share "vospel_error", but the message of
    // a cancelled preparation must not cost the user the new model. When no previous model exists
    // the restore is still asked for once, and the original error is shown.
    const struct {
        const char *name;
        std::string code;
        std::string message;
        bool previousExists;
        int restores;
        const char *shown; // none: the warm-up succeeds with the previous model
    } rows[] = {
        {"cancelled", "vospel_error", "Дайындау тоқтатылды.", true, 0, "Дайындау тоқтатылды."},
        {"noPrevious", "vospel_error", "Модель бұзылған.", false, 1, "Модель бұзылған."},
        {"otherCode", "busy", "Бос емес.", true, 0, "Бос емес."},
        {"restored", "model_missing", "Файл жоқ.", true, 1, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        RuntimeFixture f;
        if (row.previousExists)
            f.models->previous = installedModel(u"0.9"_s);
        // The previous model prepares; the failed one does not.
        f.host.answers["prepare"] = [&f, &row](const MethodCall &, MethodResult &result) {
            if (f.runtime.selected() && f.runtime.selected()->model.version == u"0.9")
                result.success();
            else
                result.error(row.code, row.message);
        };
        if (row.shown) {
            EXPECT_EQ(f.failure(f.runtime.warmUp({})), QString::fromUtf8(row.shown));
            EXPECT_FALSE(f.runtime.isPrepared());
        } else {
            runTask(f.clock, f.runtime.warmUp({}));
            EXPECT_TRUE(f.runtime.isPrepared());
            EXPECT_EQ(f.runtime.selected()->model.version, u"0.9"_s);
        }
        // Counts requests for the previous model, not successful returns: the "noPrevious" row
        // asks once and gets nothing.
        EXPECT_EQ(f.models->restores, row.restores);
    }
}

TEST(DeviceAiSecretaryR4Runtime, TheSamePackageIsPreparedOnce)
{
    RuntimeFixture f;
    runTask(f.clock, f.runtime.warmUp({}));
    // Selecting an equal package again must not discard the preparation, or the second warm-up
    // would send another "prepare".
    runTask(f.clock, f.runtime.selectModel(installedModel(u"1.0"_s)));
    runTask(f.clock, f.runtime.warmUp({}));
    EXPECT_EQ(f.host.methods, QStringList {u"prepare"_s});

    AiSecretaryInstalledModel linuxOnly = installedModel(u"1.0"_s);
    // A package for another platform is refused at selection, before the host hears of it.
    linuxOnly.model.platform = u"android"_s;
    EXPECT_THROW(runTask(f.clock, f.runtime.selectModel(linuxOnly)), AiSecretaryStateError);
}

TEST(DeviceAiSecretaryR4Runtime, ClientsShareOneListenerAndReadItsEvents)
{
    RuntimeFixture f;
    // A second client on the same messenger end. If each client opened its own event stream, the
    // host would see two listens instead of one.
    DeviceAiSecretaryR4Runtime second(f.host.appEnd(), f.models);
    QStringList statuses;
    std::vector<std::pair<double, double>> levels;
    runTask(f.clock,
        f.runtime.startRecording([&levels](double rms, double seconds) { levels.emplace_back(rms, seconds); },
            [&statuses](const QString &message) { statuses << message; }));
    runTask(f.clock, second.selectModel(installedModel(u"1.0"_s)));
    runTask(f.clock, second.warmUp({}));
    ASSERT_TRUE(f.host.sink);
    EXPECT_EQ(f.host.listens, 1);

    // A status without a message is delivered as an empty string rather than dropped.
    f.host.sink->success(EncodableMap {{"event", "status"}});
    // The seconds arrive as an integer and are converted, so the callback gets 2.0.
    f.host.sink->success(EncodableMap {{"event", "level"}, {"rms", 0.5}, {"seconds", 2}});
    // Neither a value that is not a map nor a stream error may reach the callbacks, as the exact
    // lists below confirm.
    f.host.sink->success(EncodableValue("not a map"));
    f.host.sink->error("broken");
    // Advancing by zero runs deliveries that are already queued without moving the time.
    f.clock.advance(std::chrono::microseconds(0));
    f.clock.advance(std::chrono::microseconds(0));
    EXPECT_EQ(statuses, QStringList {QString()});
    EXPECT_EQ(levels, (std::vector<std::pair<double, double>> {{0.5, 2.0}}));

    // The host's sink stays open, yet an event sent after closing must not reach this client's
    // callbacks.
    f.runtime.dispose();
    f.host.sink->success(EncodableMap {{"event", "status"}, {"message", "кеш"}});
    f.clock.advance(std::chrono::microseconds(0));
    f.clock.advance(std::chrono::microseconds(0));
    EXPECT_EQ(statuses.size(), 1);
}

TEST(DeviceAiSecretaryR4Runtime, AClosedClientStillSelectsAndStops)
{
    RuntimeFixture f;
    f.runtime.dispose();
    // These four calls fail in the client itself: none of them appears in the host's method list
    // further down.
    EXPECT_THROW(runTask(f.clock, f.runtime.warmUp({})), AiSecretaryStateError);
    EXPECT_THROW(runTask(f.clock, f.runtime.startRecording({}, {})), AiSecretaryStateError);
    EXPECT_THROW(f.transcribe(), AiSecretaryStateError);
    EXPECT_THROW(runTask(f.clock, f.runtime.stopRecordingAndTranscribe({}, {})), AiSecretaryStateError);
    runTask(f.clock, f.runtime.selectModel(installedModel(u"2.0"_s)));
    EXPECT_EQ(f.runtime.selected()->model.version, u"2.0"_s);
    // Stopping and cancelling still go to the host, so a recording under way can be ended after
    // the client is closed.
    runTask(f.clock, f.runtime.finishRecording());
    runTask(f.clock, f.runtime.cancelRecording());
    f.runtime.dispose();
    // dispose() gives the test nothing to wait for, so a zero step lets its message arrive before
    // the list is compared. Both calls to it are sent on.
    f.clock.advance(std::chrono::microseconds(0));
    EXPECT_EQ(f.host.methods, (QStringList {u"dispose"_s, u"finishRecording"_s, u"cancelRecording"_s, u"dispose"_s}));

    f.host.fail("finishRecording", "not_recording", "Жазу жоқ.");
    // Unlike a failed transcription, a failed stop is not wrapped in a runtime exception; the
    // platform error arrives as it is.
    EXPECT_THROW(runTask(f.clock, f.runtime.finishRecording()), PlatformException);
}

} // namespace
