/*
 * Drives the bridge through its method channel, as App does, and checks the answers, the files
 * written and the order of the work. Some tests load the tiny archive, others put scripted models
 * behind the bridge to read their inputs or to hold a run midway. Calls arrive through the event
 * queue on the test's thread while synthesis runs on the bridge's own. Tests about timing
 * therefore send a call, deliver it, wait at a gate until a model is running, act, and open the
 * gate before they wait for the held answer.
 */
#include "engine/application_paths.h"
#include "engine/method_channel.h"
#include "fake_tts_models.h"
#include "host/archive/zelmora_tts_archive_reader.h"
#include "host/notification_center.h"
#include "host/tts/split_mix64.h"
#include "host/zelmora_tts_bridge.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/test_paths.h"

#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
const char *const kInvalidArgs = "Дыбыстау параметрлері толық емес.";

fs::path tinyArchive()
{
    return fs::path(testPaths::build(QString()).toStdString()) / "test-models" / "tts_tiny.vspl";
}

std::string upperCased(std::string text)
{
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold.
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::uint8_t> fileBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector, so a comparison with expected bytes
    // fails instead of throwing.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

EncodableValue list(std::initializer_list<std::int64_t> values)
{
    EncodableList encoded;
    for (const std::int64_t value : values)
        encoded.emplace_back(value);
    return encoded;
}

EncodableMap arguments(std::initializer_list<std::pair<const char *, EncodableValue>> entries)
{
    EncodableMap map;
    for (const auto &[key, value] : entries)
        map.emplace(key, value);
    return map;
}

// Holds a model run on the bridge's queue until the test lets it go.
class Gate {
public:
    // Called from inside a model, on the bridge's thread. It waits without a time limit, so a test
    // that never calls open() hangs.
    void enter()
    {
        std::unique_lock guard(m_lock);
        m_entered = true;
        m_changed.notify_all();
        // Waiting releases the lock, which lets the other two methods take it. The condition is
        // tested first, so an open() that came earlier is not missed.
        m_changed.wait(guard, [&] { return m_open; });
    }
    // Blocks the test's thread without running events, so the call that leads to enter() must have
    // been delivered before. The flag is never cleared, so it does not matter whether the model
    // gets there first.
    void waitUntilEntered()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_entered; });
    }
    // Opens the gate for good: later calls of enter() pass straight through.
    void open()
    {
        const std::lock_guard guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    // Guards both flags, which the test's thread and the bridge's thread share.
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

// A bridge on its own bus, App's end of its channel, a private folder and a count of model-release notices.
class BridgeFixture {
public:
    // An empty factory leaves the bridge to load archives itself, as the tests over the tiny
    // archive do. A given one is called for each load in its place.
    explicit BridgeFixture(ZelmoraTtsBridge::EngineFactory factory = {})
        : bridge(std::make_unique<ZelmoraTtsBridge>(hostEnd, std::move(factory)))
        , app(hostEnd.peer(), ZelmoraTtsBridge::kChannelName)
    {
        m_observer = NotificationCenter::defaultCenter().addObserver(
            NotificationCenter::kReleaseInactiveOnnxModels, [this](const void *) { ++releaseNotices; });
    }
    ~BridgeFixture()
    {
        // The order matters. The observer goes first because it counts into this object, then the
        // bridge while its messenger still works, and the messenger is shut down last.
        NotificationCenter::defaultCenter().removeObserver(m_observer);
        bridge.reset();
        hostEnd.shutdown();
    }

    // Sends a call and runs events until it is answered. A synthesis held at a gate needs send()
    // and wait() instead, because its answer cannot come while the test is stuck here.
    MethodResponse call(const std::string &method, EncodableValue args = {})
    {
        return runTask(clock, app.invokeMethod(method, std::move(args)), patient());
    }
    // QCoro tasks start at once, so the call is on its way when this returns, even if nobody
    // awaits the task yet. It reaches the bridge's handler when events next run, in deliver() or
    // during another call.
    QCoro::Task<MethodResponse> send(const std::string &method, EncodableValue args = {})
    {
        return app.invokeMethod(method, std::move(args));
    }
    MethodResponse wait(QCoro::Task<MethodResponse> task) { return runTask(clock, std::move(task), patient()); }
    // Answers come from the bridge's own thread; loading models on a busy machine may take a while before one does.
    static RunTaskOptions patient()
    {
        RunTaskOptions options;
        options.quietLimit = std::chrono::seconds(120);
        return options;
    }
    // Runs the events queued now: calls sent so far reach the bridge's handler.
    void deliver() { clock.advance(std::chrono::milliseconds(0)); }

    fs::path file(const std::string &name) const { return fs::path(dir.path().toStdString()) / name; }

    // The tiny archive under a private name, and its digest.
    fs::path copyOfArchive(const std::string &name = "voice.vspl") const
    {
        // Overwriting lets a test ask for the same name twice.
        fs::copy_file(tinyArchive(), file(name), fs::copy_options::overwrite_existing);
        return file(name);
    }

    // Six tokens with a stress value for each. Voice, speed, step count and seed are left out, so
    // the bridge's defaults apply unless a test adds them.
    EncodableMap synthesisArguments(const fs::path &output) const
    {
        return arguments({{"tokens", list({1, 10, 11, 12, 6, 2})}, {"stress", list({0, 0, 1, 0, 0, 0})},
            {"outputPath", output.string()}});
    }

    // Declared first and so destroyed last, after the bridge that may still use files in it.
    QTemporaryDir dir;
    FakeClock clock;
    // Must stay above bridge and app: both are constructed from it, and members are constructed in
    // the order of their declaration.
    BinaryMessenger hostEnd;
    std::unique_ptr<ZelmoraTtsBridge> bridge;
    MethodChannel app;
    // Atomic, so that it can be counted up on one thread and read on another.
    std::atomic<int> releaseNotices = 0;

private:
    NotificationCenter::Token m_observer = 0;
};

void expectError(const MethodResponse &response, const std::string &code, const std::string &message)
{
    // A failed ASSERT leaves just this helper, which keeps error() from being read on a success.
    // The calling test carries on.
    ASSERT_TRUE(response.isError());
    EXPECT_EQ(response.error().code, code);
    EXPECT_EQ(response.error().message.value_or(""), message);
}

// Fake models behind the bridge: prepare always builds an engine over them.
struct FakeEngineBridge {
    // Must stay above fixture: members are destroyed in reverse order, so the models outlive the
    // bridge and the engine that calls into them.
    FakeTtsModels models;
    // The factory ignores the digest and reads models.config when a load happens, so a test can
    // still change the configuration before prepare().
    BridgeFixture fixture {[this](const fs::path &url, const std::string &) {
        return std::make_shared<const ZelmoraTtsEngine>(url, models.config, models.runs());
    }};

    // No file exists at this path and none is needed, since the factory opens nothing. The digest
    // still has to be 64 characters long to pass the bridge's argument check.
    void prepare()
    {
        ASSERT_TRUE(fixture
                        .call("prepare",
                            arguments({{"modelPath", "/models/fake.vspl"}, {"expectedSha256", std::string(64, 'f')}}))
                        .isSuccess());
    }
};
} // namespace

TEST(ZelmoraTtsBridge, PrepareAnswersTheEngineInformation)
{
    BridgeFixture bridge;
    const fs::path archive = bridge.copyOfArchive();
    const std::string sha = ZelmoraTtsArchiveReader::sha256File(archive);
    const MethodResponse response
        = bridge.call("prepare", arguments({{"modelPath", archive.string()}, {"expectedSha256", sha}}));
    // The text after << is evaluated only when the assertion fails, so error() is not read on a
    // success.
    ASSERT_TRUE(response.isSuccess()) << response.error().message.value_or("");
    const EncodableValue &info = response.value();
    EXPECT_EQ(info["version"], EncodableValue("0.3.1-tiny"));
    EXPECT_EQ(info["sampleRate"], EncodableValue(16000));
    EXPECT_EQ(info["speakers"], EncodableValue(EncodableList {"Айгүл", "Ерлан", "Дана"}));
    // Voices are counted from 0, so index 1 is the second name in the list above.
    EXPECT_EQ(info["defaultVoiceIndex"], EncodableValue(1));
    EXPECT_EQ(info["defaultVoiceName"], EncodableValue("Ерлан"));
    EXPECT_EQ(info["defaultNfe"], EncodableValue(8));
    EXPECT_EQ(info["punctuationProsody"], EncodableValue(true));
    const std::int64_t *cores = info["cpuCores"].getIf<std::int64_t>();
    const std::int64_t *total = info["totalMemoryMb"].getIf<std::int64_t>();
    const std::int64_t *available = info["availableMemoryMb"].getIf<std::int64_t>();
    // getIf answers null for a value of another type, so this must hold before the pointers are
    // read below.
    ASSERT_TRUE(cores && total && available);
    EXPECT_GE(*cores, 1);
    EXPECT_GT(*total, 0);
    EXPECT_GT(*available, 0);
    EXPECT_LE(*available, *total);
    // The seven values compared above and the three machine figures make ten, so a key added to
    // the answer fails here until the test knows it.
    EXPECT_EQ(info.getIf<EncodableMap>()->size(), 10u);
}

TEST(ZelmoraTtsBridge, PrepareReusesTheEngineOnlyForTheSamePathAndDigest)
{
    int loads = 0;
    BridgeFixture bridge([&](const fs::path &url, const std::string &sha) {
        // Counts the load and passes it on to the real loader, so a reuse shows as an unchanged
        // count.
        ++loads;
        return ZelmoraTtsBridge::loadEngine(url, sha);
    });
    const fs::path archive = bridge.copyOfArchive();
    const fs::path other = bridge.copyOfArchive("other.vspl");
    const std::string sha = ZelmoraTtsArchiveReader::sha256File(archive);
    // The third row goes through a folder x that does not exist, so paths have to be compared
    // after normalising. Capital digits pass the digest check but differ as text from the digest
    // last used, so the engine is loaded again and the count goes from 1 to 2. The last row loads
    // again, from 3 to 4, because just the latest engine is kept.
    const struct {
        const char *name;
        std::string path;
        std::string sha;
        int loads; // after the call
    } rows[] = {
        {"firstLoad", archive.string(), sha, 1},
        {"samePathAndDigest", archive.string(), sha, 1},
        {"samePathSpelledOtherwise", (archive.parent_path() / "." / "x" / ".." / "voice.vspl").string(), sha, 1},
        {"digestInCapitalsReloads", archive.string(), upperCased(sha), 2},
        {"otherPath", other.string(), sha, 3},
        {"backToTheFirst", archive.string(), sha, 4},
    };
    // The rows share one bridge and the counts are running totals, so moving or removing a row
    // changes what the later ones expect.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const MethodResponse response
            = bridge.call("prepare", arguments({{"modelPath", row.path}, {"expectedSha256", row.sha}}));
        ASSERT_TRUE(response.isSuccess()) << response.error().message.value_or("");
        EXPECT_EQ(response.value()["version"], EncodableValue("0.3.1-tiny"));
        EXPECT_EQ(loads, row.loads);
        EXPECT_EQ(bridge.releaseNotices, row.loads); // a reuse announces nothing
    }
    // The bridge's own notice did not drop the engine it then built.
    EXPECT_TRUE(bridge.call("synthesizeToFile", bridge.synthesisArguments(bridge.file("a.wav"))).isSuccess());
}

TEST(ZelmoraTtsBridge, PrepareRefusals)
{
    BridgeFixture bridge;
    const fs::path archive = bridge.copyOfArchive();
    const std::string sha = ZelmoraTtsArchiveReader::sha256File(archive);
    // The code tells two kinds of failure apart: model_missing for arguments that cannot be used,
    // tts_prepare_failed for a load that was tried. Digests of 63 and 65 characters belong to the
    // first kind. 64 times the letter a is well formed, so it fails only when compared with the
    // file.
    const struct {
        const char *name;
        EncodableValue arguments;
        const char *code;
        const char *message; // empty: not checked
    } rows[] = {
        {"noArguments", EncodableValue(), "model_missing", ""},
        {"noPath", arguments({{"expectedSha256", sha}}), "model_missing", ""},
        {"emptyPath", arguments({{"modelPath", ""}, {"expectedSha256", sha}}), "model_missing", ""},
        {"pathNotText", arguments({{"modelPath", 5}, {"expectedSha256", sha}}), "model_missing", ""},
        {"digest63", arguments({{"modelPath", archive.string()}, {"expectedSha256", sha.substr(1)}}), "model_missing",
            ""},
        {"digest65", arguments({{"modelPath", archive.string()}, {"expectedSha256", sha + "0"}}), "model_missing", ""},
        {"wrongDigest", arguments({{"modelPath", archive.string()}, {"expectedSha256", std::string(64, 'a')}}),
            "tts_prepare_failed", "Zelmora TTS модель файлының бүтіндігі расталмады."},
        {"noFile", arguments({{"modelPath", bridge.file("absent.vspl").string()}, {"expectedSha256", sha}}),
            "tts_prepare_failed", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const MethodResponse response = bridge.call("prepare", row.arguments);
        ASSERT_TRUE(response.isError());
        EXPECT_EQ(response.error().code, row.code);
        const std::string message = response.error().message.value_or("");
        // Holds for the rows without an expected text too: a refusal must say something.
        EXPECT_FALSE(message.empty());
        if (*row.message) {
            EXPECT_EQ(message, row.message);
        }
        // App tells memory failures from model failures by these words.
        for (const char *word : {"memory", "bad_alloc", "жедел жады"})
            EXPECT_EQ(message.find(word), std::string::npos) << word;
    }
}

TEST(ZelmoraTtsBridge, FailedLoadLeavesNoEngine)
{
    // The factory holds this by reference, so the test switches the outcome of later loads by
    // changing it.
    bool fail = false;
    BridgeFixture bridge([&](const fs::path &url, const std::string &sha) {
        return fail ? nullptr : ZelmoraTtsBridge::loadEngine(url, sha);
    });
    const fs::path archive = bridge.copyOfArchive();
    const std::string sha = ZelmoraTtsArchiveReader::sha256File(archive);
    ASSERT_TRUE(
        bridge.call("prepare", arguments({{"modelPath", archive.string()}, {"expectedSha256", sha}})).isSuccess());
    // The digest has the right length but does not match, so the load is tried and fails. The
    // engine prepared before must be gone afterwards, which the synthesis below shows by answering
    // not_prepared.
    const MethodResponse wrong = bridge.call(
        "prepare", arguments({{"modelPath", archive.string()}, {"expectedSha256", std::string(64, '0')}}));
    EXPECT_EQ(wrong.error().code, "tts_prepare_failed");
    expectError(bridge.call("synthesizeToFile", bridge.synthesisArguments(bridge.file("a.wav"))), "not_prepared",
        "Zelmora TTS моделі әлі дайындалмаған.");

    fail = true; // the construction ends without an engine
    // A factory that returns null has its own message, unlike a digest that does not match.
    expectError(bridge.call("prepare", arguments({{"modelPath", archive.string()}, {"expectedSha256", sha}})),
        "tts_prepare_failed", "Zelmora TTS жүктелмеді.");
    fail = false;
    // A failed load does not stand in the way of the next one.
    EXPECT_TRUE(
        bridge.call("prepare", arguments({{"modelPath", archive.string()}, {"expectedSha256", sha}})).isSuccess());
}

TEST(ZelmoraTtsBridge, SynthesisWritesTheClipInsideItsFolder)
{
    BridgeFixture bridge;
    const fs::path archive = bridge.copyOfArchive();
    const std::string sha = ZelmoraTtsArchiveReader::sha256File(archive);
    // Synthesis does not load a model by itself; prepare has to come first.
    expectError(bridge.call("synthesizeToFile", bridge.synthesisArguments(bridge.file("early.wav"))), "not_prepared",
        "Zelmora TTS моделі әлі дайындалмаған.");
    ASSERT_TRUE(
        bridge.call("prepare", arguments({{"modelPath", archive.string()}, {"expectedSha256", sha}})).isSuccess());

    const fs::path output = bridge.file("chunks/book 7/0001.wav"); // folders made on the way
    EncodableMap args = bridge.synthesisArguments(output);
    // The four optional arguments differ from what applies when they are absent (voice 0, speed 1,
    // 8 steps, seed 42), so a value lost on the way can show as different bytes below.
    args.insert_or_assign("voiceIndex", 2);
    args.insert_or_assign("speed", 1.25);
    args.insert_or_assign("nfe", 6);
    args.insert_or_assign("seed", 99);
    const MethodResponse response = bridge.call("synthesizeToFile", args);
    ASSERT_TRUE(response.isSuccess()) << response.error().message.value_or("");
    EXPECT_EQ(response.value()["path"], EncodableValue(output.string()));
    EXPECT_EQ(response.value()["sampleRate"], EncodableValue(16000));

    ZelmoraORTRunControl control;
    // A second engine over the same archive, called directly with the same inputs. The noise
    // depends on the seed alone, so the clip written through the bridge must match this one byte
    // for byte.
    const ZelmoraTtsEngine engine(archive, std::nullopt);
    const ZelmoraTtsEngine::Synthesis expected = engine.synthesizeWav(std::vector<std::int64_t> {1, 10, 11, 12, 6, 2},
        std::vector<std::int64_t> {0, 0, 1, 0, 0, 0}, 2, 1.25f, 6, 99, control);
    EXPECT_EQ(fileBytes(output), expected.wav);
    EXPECT_EQ(response.value()["durationSec"], EncodableValue(expected.durationSec));
    // Nothing but the clip was left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(output.parent_path()), fs::directory_iterator()), 1);

    // A folder that cannot be made, and a failed synthesis, leave the engine prepared and no file behind.
    std::ofstream(bridge.file("blocker")) << "x";
    // The parent of this path is a regular file, so no folder can be made there.
    const MethodResponse blocked
        = bridge.call("synthesizeToFile", bridge.synthesisArguments(bridge.file("blocker/a.wav")));
    EXPECT_EQ(blocked.error().code, "tts_synth_failed");
    EXPECT_TRUE(bridge.call("synthesizeToFile", bridge.synthesisArguments(bridge.file("b.wav"))).isSuccess());
}

TEST(ZelmoraTtsBridge, SynthesisArgumentsAreCheckedBeforeAnyWork)
{
    BridgeFixture bridge; // nothing prepared: a call that passed the check would answer not_prepared
    const std::string out = bridge.file("x.wav").string();
    // After the first two rows, each row has a single fault and is otherwise usable, so it tests
    // one rule. In emptyTokens both lists have length 0 and agree, which shows that emptiness
    // itself is refused.
    const struct {
        const char *name;
        EncodableValue arguments;
    } rows[] = {
        {"noArguments", EncodableValue()},
        {"argumentsNotAMap", EncodableValue(list({1, 2}))},
        {"noTokens", arguments({{"stress", list({0})}, {"outputPath", out}})},
        {"tokensNotAList", arguments({{"tokens", 1}, {"stress", list({0})}, {"outputPath", out}})},
        {"tokenNotANumber",
            arguments({{"tokens", EncodableList {1, "b"}}, {"stress", list({0, 0})}, {"outputPath", out}})},
        {"emptyTokens", arguments({{"tokens", list({})}, {"stress", list({})}, {"outputPath", out}})},
        {"noStress", arguments({{"tokens", list({1, 2})}, {"outputPath", out}})},
        {"stressShorter", arguments({{"tokens", list({1, 2})}, {"stress", list({0})}, {"outputPath", out}})},
        {"noOutputPath", arguments({{"tokens", list({1, 2})}, {"stress", list({0, 0})}})},
        {"outputPathNotText", arguments({{"tokens", list({1, 2})}, {"stress", list({0, 0})}, {"outputPath", 3}})},
        {"emptyOutputPath", arguments({{"tokens", list({1, 2})}, {"stress", list({0, 0})}, {"outputPath", ""}})},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        expectError(bridge.call("synthesizeToFile", row.arguments), "invalid_args", kInvalidArgs);
    }
    // One fraction is zero and the other is not, so the check takes any real number and not just
    // whole values.
    expectError(bridge.call("synthesizeToFile",
                    arguments({{"tokens", EncodableList {1.0, 2.9}}, {"stress", list({0, 0})}, {"outputPath", out}})),
        "not_prepared", "Zelmora TTS моделі әлі дайындалмаған."); // real numbers are numbers too
    EXPECT_TRUE(bridge.call("launchRockets").isNotImplemented());
}

TEST(ZelmoraTtsBridge, SeedsAndDefaultsReachTheEngine)
{
    // The last column is the seed the engine should end up with: an absent seed becomes 42, zero
    // and negative ones become 1, and the real number 3.0 becomes 3.
    const struct {
        const char *name;
        std::optional<EncodableValue> seed;
        std::uint64_t drawn;
    } rows[] = {
        {"noSeed", std::nullopt, 42},
        {"zero", EncodableValue(0), 1},
        {"negative", EncodableValue(-5), 1},
        {"positive", EncodableValue(7), 7},
        {"real", EncodableValue(3.0), 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so the recorded inputs start empty and front() below is this
        // row's first flow run.
        FakeEngineBridge fake;
        fake.prepare();
        EncodableMap args = fake.fixture.synthesisArguments(fake.fixture.file("a.wav"));
        if (row.seed)
            args.emplace("seed", *row.seed);
        ASSERT_TRUE(fake.fixture.call("synthesizeToFile", args).isSuccess());
        // The fake frontend answers 3 frames of width 2, so x holds 6 values. In the first flow
        // run x is still the untouched starting noise, which makes the seed visible.
        std::vector<float> noise(6);
        SplitMix64 {row.drawn}.fillGaussian(noise);
        EXPECT_EQ(fake.models.flowInputs.front().at("x").floatValues(), noise);
        // An absent voice is voice 0, an absent speed 1, an absent step count the configured one.
        EXPECT_EQ(fake.models.frontendInputs.at("voice").int64Values(), (std::vector<std::int64_t> {0}));
        EXPECT_EQ(fake.models.frontendInputs.at("speed").floatValues(), (std::vector<float> {1.0f}));
        // The step count comes from mobileNfe, which is 8, and not from defaultNfe, which is 16.
        // The euler solver runs the flow once per step.
        EXPECT_EQ(fake.models.flowInputs.size(), 8u);
    }
}

TEST(ZelmoraTtsBridge, CancelEndsTheRunningSynthesisAndALaterCallClearsIt)
{
    FakeEngineBridge fake;
    fake.prepare();
    BridgeFixture &bridge = fake.fixture;
    // Shared with the hook, which keeps its own reference to the gate for as long as it is set.
    auto gate = std::make_shared<Gate>();
    std::atomic<int> flowRuns = 0;
    // Set while no model is running, because the bridge's thread reads the hook without a lock.
    fake.models.during = [&, gate](const char *model, ZelmoraORTRunControl &) {
        // The model's name is tested first, so flowRuns counts flow runs alone and is 0 just once.
        if (std::string(model) == "flow" && flowRuns++ == 0)
            gate->enter(); // only the first flow run of the first synthesis waits
    };

    auto first = bridge.send("synthesizeToFile", bridge.synthesisArguments(bridge.file("1.wav")));
    // The call has to arrive before this thread blocks at the gate, since no events run while it
    // waits there.
    bridge.deliver();
    gate->waitUntilEntered();
    // Answered while the model is still held, so cancel cannot be waiting its turn behind the
    // synthesis. If it were queued, this line would never get its answer.
    EXPECT_TRUE(bridge.call("cancel").isSuccess());
    gate->open();
    expectError(bridge.wait(std::move(first)), "cancelled", "Дыбыстау тоқтатылды.");
    // A cancelled synthesis leaves no file at its output path.
    EXPECT_FALSE(fs::exists(bridge.file("1.wav")));

    // The flag stays set until the next call arrives, which clears it.
    const MethodResponse second = bridge.call("synthesizeToFile", bridge.synthesisArguments(bridge.file("2.wav")));
    EXPECT_TRUE(second.isSuccess());
    EXPECT_TRUE(fs::exists(bridge.file("2.wav")));
}

TEST(ZelmoraTtsBridge, CancelReachesCallsQueuedBeforeItUnlessALaterCallArrives)
{
    // One cancel flag serves all calls of a bridge. Set while one synthesis runs and another
    // waits, it ends both; cleared by a third call before either has acted on it, it ends neither.
    // Both rows hold the first synthesis at the gate, so that the calls arrive in a known order.
    const struct {
        const char *name;
        bool laterCall; // a third call arrives after the cancel, before the queued one starts
        const char *queuedAnswer;
    } rows[] = {
        {"queuedBeforeTheCancel", false, "cancelled"},
        {"laterCallClearsTheFlag", true, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeEngineBridge fake;
        fake.prepare();
        BridgeFixture &bridge = fake.fixture;
        auto gate = std::make_shared<Gate>();
        std::atomic<int> flowRuns = 0;
        fake.models.during = [&, gate](const char *model, ZelmoraORTRunControl &) {
            if (std::string(model) == "flow" && flowRuns++ == 0)
                gate->enter();
        };
        auto running = bridge.send("synthesizeToFile", bridge.synthesisArguments(bridge.file("1.wav")));
        bridge.deliver();
        gate->waitUntilEntered();
        // Needs no deliver() of its own: it is sent before the cancel, so it has arrived by the
        // time the cancel is answered.
        auto queued = bridge.send("synthesizeToFile", bridge.synthesisArguments(bridge.file("2.wav")));
        EXPECT_TRUE(bridge.call("cancel").isSuccess());
        // The third call exists in one row only, and its task must be kept until its answer is
        // awaited at the end.
        std::optional<QCoro::Task<MethodResponse>> later;
        if (row.laterCall) {
            later.emplace(bridge.send("synthesizeToFile", bridge.synthesisArguments(bridge.file("3.wav"))));
            bridge.deliver(); // the flag is cleared on arrival
        }
        // Comes after all arrivals. Opened earlier, the running synthesis could see the flag
        // before the third call clears it.
        gate->open();
        const MethodResponse runningAnswer = bridge.wait(std::move(running));
        const MethodResponse queuedAnswer = bridge.wait(std::move(queued));
        if (row.queuedAnswer) {
            expectError(runningAnswer, "cancelled", "Дыбыстау тоқтатылды.");
            expectError(queuedAnswer, "cancelled", "Дыбыстау тоқтатылды.");
        } else {
            // Even the synthesis that was running at the cancel succeeds: it was held inside a
            // model the whole time, and the flag was clear again when it went on.
            EXPECT_TRUE(runningAnswer.isSuccess());
            EXPECT_TRUE(queuedAnswer.isSuccess());
            EXPECT_TRUE(bridge.wait(std::move(*later)).isSuccess());
        }
    }
}

TEST(ZelmoraTtsBridge, DisposeCancelsAtOnceAndDropsTheEngineAfterTheRunningJob)
{
    FakeEngineBridge fake;
    fake.prepare();
    BridgeFixture &bridge = fake.fixture;
    auto gate = std::make_shared<Gate>();
    // Each flow run enters the gate, but once open it stays open, so just the first one waits.
    fake.models.during = [gate](const char *model, ZelmoraORTRunControl &) {
        if (std::string(model) == "flow")
            gate->enter();
    };
    // Filled in the order in which the answers arrive. The callback form notes the synthesis
    // answer at that moment, which a task awaited later could not show.
    std::vector<std::string> answers;
    bridge.app.invokeMethod("synthesizeToFile", bridge.synthesisArguments(bridge.file("1.wav")),
        [&](const MethodResponse &response) { answers.push_back("synthesis:" + response.error().code); });
    bridge.deliver();
    gate->waitUntilEntered();
    // Sent without waiting, because its answer comes only after the held synthesis has ended.
    auto dispose = bridge.send("dispose");
    bridge.deliver(); // the dispose call arrives and cancels at once
    gate->open();
    // The dispose job runs after the running synthesis, so the synthesis is answered first.
    EXPECT_TRUE(bridge.wait(std::move(dispose)).isSuccess());
    // Added once dispose is answered, so the synthesis entry comes before it only if that answer
    // arrived during the wait.
    answers.push_back("dispose");
    // Dispose drops the engine but the bridge goes on answering, so this is an ordinary
    // not_prepared error.
    const MethodResponse after = bridge.call("synthesizeToFile", bridge.synthesisArguments(bridge.file("2.wav")));
    EXPECT_EQ(answers, (std::vector<std::string> {"synthesis:cancelled", "dispose"}));
    expectError(after, "not_prepared", "Zelmora TTS моделі әлі дайындалмаған.");
}

TEST(ZelmoraTtsBridge, AnotherBridgesLoadReleasesTheIdleEngine)
{
    // Each bridge has its own messenger; what the two share is the notification centre of the
    // process, through which one load reaches the other.
    BridgeFixture first;
    BridgeFixture second;
    const fs::path archive = first.copyOfArchive();
    const std::string sha = ZelmoraTtsArchiveReader::sha256File(archive);
    const EncodableMap prepare = arguments({{"modelPath", archive.string()}, {"expectedSha256", sha}});
    ASSERT_TRUE(first.call("prepare", prepare).isSuccess());
    ASSERT_TRUE(second.call("prepare", prepare).isSuccess()); // announces its load
    expectError(first.call("synthesizeToFile", first.synthesisArguments(first.file("a.wav"))), "not_prepared",
        "Zelmora TTS моделі әлі дайындалмаған.");
    // The second bridge announced the load itself and does not act on its own notice, so it keeps
    // its engine.
    EXPECT_TRUE(second.call("synthesizeToFile", second.synthesisArguments(second.file("b.wav"))).isSuccess());

    // A notice from anyone else (the speech recogniser) does the same; the first bridge then loads again.
    static const int recogniser = 0;
    // The sender's address belongs to neither bridge, so neither takes the notice for its own and
    // the second now drops its engine as well.
    NotificationCenter::defaultCenter().post(NotificationCenter::kReleaseInactiveOnnxModels, &recogniser);
    expectError(second.call("synthesizeToFile", second.synthesisArguments(second.file("c.wav"))), "not_prepared",
        "Zelmora TTS моделі әлі дайындалмаған.");
}

TEST(ZelmoraTtsBridge, ArchiveDigestCheck)
{
    BridgeFixture bridge;
    const fs::path archive = bridge.copyOfArchive();
    const std::string sha = ZelmoraTtsArchiveReader::sha256File(archive);
    // Unlike prepare, this method answers true or false and no error: a missing file, path or
    // argument map counts as a digest that does not match. Capital digits are accepted.
    const struct {
        const char *name;
        EncodableValue arguments;
        bool matches;
    } rows[] = {
        {"sameDigest", arguments({{"modelPath", archive.string()}, {"expectedSha256", sha}}), true},
        {"digestInCapitals", arguments({{"modelPath", archive.string()}, {"expectedSha256", upperCased(sha)}}), true},
        {"otherDigest", arguments({{"modelPath", archive.string()}, {"expectedSha256", std::string(64, 'b')}}), false},
        {"noFile", arguments({{"modelPath", bridge.file("absent").string()}, {"expectedSha256", sha}}), false},
        {"noPath", arguments({{"expectedSha256", sha}}), false},
        {"emptyPath", arguments({{"modelPath", ""}, {"expectedSha256", sha}}), false},
        {"noArguments", EncodableValue(), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const MethodResponse response = bridge.call("verifyModelArchiveSha256", row.arguments);
        ASSERT_TRUE(response.isSuccess());
        EXPECT_EQ(response.value(), EncodableValue(row.matches));
    }
}

TEST(ZelmoraTtsBridge, DigestOfTheWrongLengthIsRefusedWithoutReading)
{
    BridgeFixture bridge;
    // A reader would wait on this pipe for a writer: opening it for writing without waiting fails unless one did.
    const fs::path pipe = bridge.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string sha = ZelmoraTtsArchiveReader::sha256File(tinyArchive());
    // One digest of 63 characters and one of 65, both made from a real digest. Neither may be cut
    // or padded to 64.
    for (const std::string &digest : {sha.substr(1), sha + "a"}) {
        SCOPED_TRACE(digest.size());
        const MethodResponse response = bridge.call(
            "verifyModelArchiveSha256", arguments({{"modelPath", pipe.string()}, {"expectedSha256", digest}}));
        EXPECT_EQ(response.value(), EncodableValue(false));
        // A pipe that nobody has open for reading refuses a writer that will not wait, so -1 shows
        // that the bridge did not open it.
        const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        EXPECT_EQ(writer, -1) << "the file was opened";
        if (writer >= 0)
            close(writer); // lets a stray reader finish
    }
}

TEST(ZelmoraTtsBridge, BundledArchiveIsCopiedOnlyToAStagingNameInTheModelsFolder)
{
    BridgeFixture bridge;
    const fs::path assets = bridge.file("bundle");
    fs::create_directories(assets / "assets/offline/tts");
    std::ofstream(assets / "assets/offline/tts/model.vspl") << "bundled archive";
    // The asset root applies to the whole process and the models folder lies outside the fixture's
    // temporary folder, so both are put back at the end of the test.
    ApplicationPaths::setAssetRoot(QString::fromStdString(assets.string()));
    const fs::path models = fs::path(ApplicationPaths::supportDirectory().toStdString()) / "zelmora_tts_models";
    fs::create_directories(models);
    // The accepted form: 32 lowercase hexadecimal digits followed by this exact suffix.
    const std::string name = "0123456789abcdef0123456789abcdef.vspl.bundled.tmp";
    // The link's own name has the accepted form, with f for the first digit, and its target does
    // not exist. A copy that followed the link would create a file outside the models folder.
    fs::create_symlink(bridge.file("elsewhere.vspl.bundled.tmp"), models / ("f" + name.substr(1)));
    // The folder exists, so the subfolder row below cannot fail just because its parent is
    // missing.
    fs::create_directories(models / "sub");

    const auto copy = [&](EncodableValue destination) {
        EncodableMap args;
        // A null destination leaves the key out of the call altogether.
        if (!destination.isNull())
            args.emplace("destination", destination);
        return bridge.call("copyBundledTtsArchive", args);
    };
    // Must succeed before the rows below, since the repeated row relies on the file it creates.
    const MethodResponse first = copy((models / name).string());
    ASSERT_TRUE(first.isSuccess()) << first.error().message.value_or("");
    EXPECT_EQ(fileBytes(models / name),
        std::vector<std::uint8_t>({'b', 'u', 'n', 'd', 'l', 'e', 'd', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'}));

    // The first row shows that an existing file is not overwritten. The others break one part of
    // the rule each: the folder, the case of the digits, their number (31 in shortName), the
    // suffix, the link or the argument's type. capitalDigits swaps the first six digits for ABCDEF
    // and so keeps the length at 32.
    const struct {
        const char *name;
        EncodableValue destination;
    } refused[] = {
        {"repeated", (models / name).string()},
        {"anotherFolder", bridge.file(name).string()},
        {"aSubfolder", (models / "sub" / name).string()},
        {"climbingOut", (models / ".." / name).string()},
        {"capitalDigits", (models / ("ABCDEF" + name.substr(6))).string()},
        {"shortName", (models / name.substr(1)).string()},
        {"otherSuffix", (models / (name.substr(0, 32) + ".vspl")).string()},
        {"linkLeadingOut", (models / ("f" + name.substr(1))).string()},
        {"noDestination", EncodableValue()},
        {"destinationNotText", EncodableValue(12)},
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.name);
        expectError(copy(row.destination), "bundle_unavailable", "Қолданбадағы Zelmora TTS архиві дайындалмады.");
    }
    // The answers alone do not prove that nothing was written, so the link's target and the path
    // in the other folder are looked at too.
    EXPECT_FALSE(fs::exists(bridge.file("elsewhere.vspl.bundled.tmp")));
    EXPECT_FALSE(fs::exists(bridge.file(name)));

    // Without the asset in the bundle nothing is copied.
    ApplicationPaths::setAssetRoot(QString::fromStdString(bridge.file("empty").string()));
    // The name is new and has the accepted form, so the missing asset is the one reason left for
    // the refusal.
    expectError(copy((models / ("1" + name.substr(1))).string()), "bundle_unavailable",
        "Қолданбадағы Zelmora TTS архиві дайындалмады.");
    ApplicationPaths::setAssetRoot({});
    fs::remove_all(models);
}
