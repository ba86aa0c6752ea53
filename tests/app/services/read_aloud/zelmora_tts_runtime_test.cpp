/*
 * Checks how replies crossing a method channel become engine facts, clips and typed errors. A
 * scripted host holds the far end of the channel, and each step of a test swaps in the reply it
 * wants before calling the runtime. `runTask` drives each coroutine to its end on a fake clock.
 * The map and exception checks are plain value tests and need neither host nor clock.
 */
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/speech_models/zelmora_tts_runtime_exception.h"
#include "app/utils/errors/format_error.h"
#include "engine/method_channel.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The host's end answering every call with the same script, and remembering the last arguments.
class ScriptedHost {
public:
    // Must be set before the first call arrives, since invoking an empty `std::function` throws.
    std::function<void(const MethodCall &, MethodResult)> answer;
    EncodableValue lastArguments;

    ScriptedHost()
        : m_channel(m_hostEnd, ZelmoraTtsRuntime::kChannelName)
    {
        // The handler captures `this`, so the host has to stay at one address while the channel
        // lives. Arguments are stored before the answer runs, so they are there to inspect
        // whatever the reply is.
        m_channel.setMethodCallHandler([this](const MethodCall &call, MethodResult result) {
            lastArguments = call.arguments;
            answer(call, std::move(result));
        });
    }
    // The body runs before either member is destroyed, so the messenger is shut down while the
    // handler and its captures still exist.
    ~ScriptedHost() { m_hostEnd.shutdown(); }
    BinaryMessenger appEnd() const { return m_hostEnd.peer(); }

private:
    // Declared before the channel because members are built in declaration order and the channel
    // is constructed from it.
    BinaryMessenger m_hostEnd;
    MethodChannel m_channel;
};

} // namespace

TEST(ZelmoraTtsEngineInfo, AbsentKeysTakeTheirDefaults)
{
    const ZelmoraTtsEngineInfo empty = ZelmoraTtsEngineInfo::fromMap({});
    EXPECT_EQ(empty.speakers, QStringList {u"F2"_s});
    EXPECT_EQ(empty.defaultVoiceIndex, 0);
    EXPECT_EQ(empty.defaultNfe, 16);
    EXPECT_EQ(empty.cpuCores, std::max(1, QThread::idealThreadCount()));
    EXPECT_FALSE(empty.punctuationProsody);

    // Conversions are lenient here: the number 7 becomes the name "7" and 1.9 is cut to 1, not
    // rounded to 2.
    EncodableMap map;
    map.emplace("speakers", EncodableList {EncodableValue("F2"), EncodableValue(7)});
    map.emplace("defaultVoiceIndex", 1.9);
    map.emplace("punctuationProsody", "true");
    const ZelmoraTtsEngineInfo given = ZelmoraTtsEngineInfo::fromMap(map);
    EXPECT_EQ(given.speakers, (QStringList {u"F2"_s, u"7"_s}));
    EXPECT_EQ(given.defaultVoiceIndex, 1);
    EXPECT_FALSE(given.punctuationProsody); // only the boolean true counts

    // A default covers an absent key only; a present value that is not a number throws.
    map.insert_or_assign(EncodableValue("cpuCores"), EncodableValue("eight"));
    EXPECT_THROW(ZelmoraTtsEngineInfo::fromMap(map), FormatError);
}

TEST(ZelmoraTtsRuntimeException, OnlyANonMemoryLoadFailureRollsBack)
{
    // Code and message decide together: the same `tts_prepare_failed` rolls back or not depending
    // on whether its message speaks of memory, in any letter case and in Kazakh too.
    const struct {
        const char *name;
        QString code;
        QString message;
        bool rollBack;
    } rows[] = {
        {"loadFailure", u"tts_prepare_failed"_s, u"Zelmora TTS жүктелмеді."_s, true},
        {"missing", u"model_missing"_s, u"Модель табылмады."_s, true},
        {"memoryAnyCase", u"tts_prepare_failed"_s, u"Out of Memory"_s, false},
        {"badAlloc", u"tts_prepare_failed"_s, u"std::bad_alloc"_s, false},
        {"kazakhMemory", u"tts_prepare_failed"_s, u"Жедел жады жетпейді"_s, false},
        {"otherCode", u"tts_synth_failed"_s, u"x"_s, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ZelmoraTtsRuntimeException(row.message, row.code).isModelPreparationFailure(), row.rollBack);
    }
    EXPECT_TRUE(ZelmoraTtsRuntimeException(u"x"_s, u"cancelled"_s).isCancelled());
}

TEST(ZelmoraTtsRuntime, AnswersBecomeClipsOrRuntimeErrors)
{
    FakeClock clock;
    ScriptedHost host;
    ZelmoraTtsRuntime runtime(host.appEnd(), clock);
    // Reads `host.answer` only when the call arrives, so one lambda serves all the replies set
    // below.
    auto synthesize = [&] {
        return runTask(clock, runtime.synthesizeToFile({1, 2}, {0, 1}, 3, 1.25, u"/tmp/x.wav"_s, 8, 45));
    };

    host.answer = [](const MethodCall &, MethodResult result) {
        EncodableMap answer;
        answer.emplace("path", "/tmp/x.wav");
        result.success(answer);
    };
    const ZelmoraTtsSynthesizedClip clip = synthesize();
    EXPECT_EQ(clip.path, u"/tmp/x.wav"_s);
    // The reply held a path but no duration, which gives zero and not an error.
    EXPECT_EQ(clip.audioSeconds, 0.0);
    EXPECT_EQ(*host.lastArguments["seed"].getIf<std::int64_t>(), 45);
    EXPECT_EQ(*host.lastArguments["speed"].getIf<double>(), 1.25);

    // Success without a path is a failure too; having no code from the host, the exception carries
    // an empty one.
    host.answer = [](const MethodCall &, MethodResult result) { result.success(EncodableMap {}); };
    try {
        synthesize();
        // Without this line a call that wrongly returned normally would skip the catch block and
        // let the test pass.
        ADD_FAILURE() << "no failure";
    } catch (const ZelmoraTtsRuntimeException &error) {
        EXPECT_EQ(error.message(), u"Дыбыс генерациясы сәтсіз."_s);
        EXPECT_TRUE(error.code().isEmpty());
    }

    // The host's code is kept, while the missing message is replaced by the runtime's own text.
    host.answer = [](const MethodCall &, MethodResult result) { result.error("not_prepared"); };
    try {
        synthesize();
        ADD_FAILURE() << "no failure";
    } catch (const ZelmoraTtsRuntimeException &error) {
        EXPECT_EQ(error.message(), u"Дыбыс генерациясы сәтсіз."_s);
        EXPECT_EQ(error.code(), u"not_prepared"_s);
    }

    host.answer = [](const MethodCall &, MethodResult result) { result.success(); };
    try {
        runTask(clock, runtime.prepare(u"/m.vspl"_s, QString(64, u'a')));
        ADD_FAILURE() << "no failure";
    } catch (const ZelmoraTtsRuntimeException &error) {
        EXPECT_EQ(error.message(), u"Zelmora TTS дайындалмады."_s);
    }

    host.answer = [](const MethodCall &, MethodResult result) { result.error("boom", std::string("x")); };
    runTask(clock, runtime.cancel()); // never fails
}
