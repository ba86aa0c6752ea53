// A whole dubbing job against the back-end stand-in, through the real client and the video plug-in. No ffmpeg program
// stands behind the plug-in here, so a video at the end is the plug-in's own.
#include "app/storage/memory_store.h"
#include "app/utils/async/completion_gate.h"
#include "plugins/zelmora_video_translate_plugin/native/zelmora_video_translate_plugin.h"
#include "plugins/zelmora_video_translate_plugin/src/desktop_ffmpeg_media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/hybrid_media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/native_media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_controller.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_service.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_task_store.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/fake_video_player.h"
#include "tests/support/qstring_printer.h"
#include "tools/stand_in/stand_in_dubbing.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace video_dub_end_to_end_test {
namespace {

// A 3 s clip with a picture and a tone, as a user would pick it.
QString makeClip(const QString &path)
{
    QProcess make;
    make.start(u"ffmpeg"_s,
        {u"-y"_s, u"-loglevel"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
            u"testsrc=size=160x120:rate=10:duration=3"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
            u"sine=frequency=330:sample_rate=48000:duration=3"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s,
            u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, path});
    if (!make.waitForFinished(60000) || make.exitCode() != 0)
        return QString::fromUtf8(make.readAllStandardError());
    return {};
}

// Waits until the controller says the condition holds.
QCoro::Task<> until(VideoDubController *controller, std::function<bool()> condition)
{
    while (!condition()) {
        const auto changed = std::make_shared<CompletionGate>();
        const QMetaObject::Connection connection
            = QObject::connect(controller, &VideoDubController::changed, [changed] { changed->open(); });
        co_await changed->wait();
        QObject::disconnect(connection);
    }
}

class VideoDubEndToEnd : public testing::Test, public AccountStandIn {
protected:
    QTemporaryDir documents;
    QTemporaryDir temporary;
    std::shared_ptr<MemoryStore> kv = std::make_shared<MemoryStore>();
    FakeFileDialogs dialogs;
    std::shared_ptr<FakeVideoPlayer::Log> players = std::make_shared<FakeVideoPlayer::Log>();
    StandInDubbing dubbing;
    BinaryMessenger host;
    ZelmoraVideoTranslatePlugin plugin {host};
    std::unique_ptr<VideoDubController> controller;

    void SetUp() override
    {
        dubbing.serve(backEnd);
        make();
    }

    void make()
    {
        if (controller)
            controller->close();
        VideoDubConfig config;
        config.buildApiUrl = [this](QString path) { return session.api.apiUrl(path); };
        config.authTokenProvider = []() -> QCoro::Task<std::optional<QString>> { co_return u"t0k"_s; };
        controller = std::make_unique<VideoDubController>(VideoDubController::Dependencies {
            std::make_unique<VideoDubService>(std::move(config), transport()),
            std::make_unique<HybridMediaTools>(std::make_unique<NativeMediaTools>(host.peer()),
                std::make_unique<DesktopFfmpegMediaTools>(QStringList {})),
            std::make_unique<VideoDubTaskStore>(kv),
            dialogs,
            FakeVideoPlayer::factory(players),
            session.clock,
            documents.path(),
            temporary.path(),
        });
    }
    void TearDown() override
    {
        controller->close();
        controller.reset();
        host.shutdown();
    }

    void runUntil(std::function<bool()> condition)
    {
        RunTaskOptions driving = options();
        driving.quietLimit = 60s; // ffmpeg works outside the event loop
        runTask(session.clock, until(controller.get(), std::move(condition)), driving);
    }

    // A clip picked and its job started; the clip's path.
    QString pickAndStart(const QString &name)
    {
        const QString clip = temporary.filePath(u"picked/"_s + name);
        QDir().mkpath(QFileInfo(clip).absolutePath());
        EXPECT_EQ(makeClip(clip), QString());
        controller->open();
        runUntil([this] { return !controller->checkingServer(); });
        EXPECT_TRUE(controller->serverReady()) << controller->serverError().value_or(QString()).toStdString();
        dialogs.answers.push_back({clip});
        run(controller->pickVideo());
        run(controller->start());
        EXPECT_EQ(controller->phase(), VideoDubPhase::Processing)
            << controller->error().value_or(QString()).toStdString();
        return clip;
    }
};

TEST_F(VideoDubEndToEnd, AGeneratedClipIsDubbedAssembledAndCleared)
{
    pickAndStart(u"dala.mp4"_s);
    EXPECT_EQ(controller->voice(), u"Kore"_s);
    ASSERT_EQ(controller->voices().size(), 2);
    EXPECT_NEAR(controller->durationSeconds(), 3.0, 0.15);
    ASSERT_EQ(dubbing.jobIds().size(), 1);
    const QString jobId = dubbing.jobIds().first();
    const std::optional<StandInDubbing::Job> created = dubbing.job(jobId);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->targetLanguage, u"kk"_s);
    EXPECT_EQ(created->voice, u"Kore"_s);
    EXPECT_GT(created->uploadedBytes, 0);
    EXPECT_EQ(created->passages, 3);

    qint64 mostReady = 0;
    bool taskCleared = false;
    runUntil([this, &mostReady, &taskCleared] {
        mostReady = std::max(mostReady, controller->segmentReady());
        if (controller->phase() == VideoDubPhase::Error || taskCleared)
            return true; // the change after the task is cleared ends the assembly
        taskCleared = controller->phase() == VideoDubPhase::Done && !controller->activeJobId();
        return false;
    });
    ASSERT_EQ(controller->phase(), VideoDubPhase::Done) << controller->error().value_or(QString()).toStdString();
    EXPECT_EQ(controller->stage(), VideoDubTexts::done);
    EXPECT_EQ(mostReady, 3);
    ASSERT_TRUE(controller->timeline());
    ASSERT_EQ(controller->timeline()->segments.size(), 3);

    const QString output = documents.filePath(u"VideoDub/dubbed_"_s + jobId + u".mp4"_s);
    EXPECT_EQ(controller->outputPath(), output);
    // The passages' speech is longer and shorter than their source in turn: the picture is stretched and squeezed
    // by as much (ffmpeg's fallback would only stretch).
    qint64 expectedMs = 3000;
    for (const DubSegment &segment : controller->timeline()->segments)
        expectedMs += segment.dubbedAudioDurationMs - (segment.endMs - segment.startMs);
    EXPECT_EQ(expectedMs, 3200);
    NativeMediaTools probe(host.peer());
    EXPECT_NEAR(run(probe.probeDurationSeconds(output)), expectedMs / 1000.0, 0.15);
    EXPECT_FALSE(QFileInfo::exists(documents.filePath(u"VideoDub/tasks/job_"_s + jobId)));
    EXPECT_FALSE(VideoDubTaskStore(kv).load());
    EXPECT_FALSE(controller->activeJobId());
    EXPECT_TRUE(dubbing.job(jobId)->cleaned);
    // Each passage's speech was fetched once.
    EXPECT_EQ(backEnd.requests("GET", u"/api/VideoDub/"_s + jobId + u"/segments/1/audio"_s).size(), 1u);
}

TEST_F(VideoDubEndToEnd, RepliesThatNameAnotherJobAreRefusedAndNameNoFile)
{
    const struct {
        const char *name;
        std::function<QString(const QString &)> form;
    } rows[] = {
        {"path", [](const QString &) { return u"../../x"_s; }},
        {"caseChanged", [](const QString &id) { return id.toUpper(); }},
    };
    // The documents folder's entries below it.
    const auto entries = [this] {
        QStringList made;
        QDirIterator files(documents.path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (files.hasNext())
            made << QDir(documents.path()).relativeFilePath(files.next());
        return made;
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A store of its own: the earlier row's kept task would be restored in place of a new job.
        kv = std::make_shared<MemoryStore>();
        make();
        backEnd.clearRequests();
        const QStringList earlier = entries();
        dubbing.answerWithJobId(row.form);
        pickAndStart(QString::fromUtf8(row.name) + u".mp4"_s);
        const QString jobId = dubbing.jobIds().last();
        ASSERT_EQ(controller->activeJobId(), jobId);

        // Five refused polls in a row stop the polling, as lost ones do; the job is never taken as done.
        runUntil(
            [this] { return controller->monitoringPaused() || VideoDubController::isSettled(controller->phase()); });
        EXPECT_EQ(controller->phase(), VideoDubPhase::Processing);
        EXPECT_TRUE(controller->monitoringPaused());
        EXPECT_EQ(controller->segmentReady(), 0);
        EXPECT_TRUE(dubbing.job(jobId)->completed) << "the server finished; its replies were not believed";
        for (const StandInRequest &request : backEnd.requests()) {
            if (request.path.startsWith(u"/api/VideoDub/"_s) && request.path != u"/api/VideoDub/readiness"_s
                && request.path != u"/api/VideoDub/voices"_s && request.path != u"/api/VideoDub/tools/manifest"_s) {
                EXPECT_TRUE(request.path.startsWith(u"/api/VideoDub/"_s + jobId)) << request.path.toStdString();
            }
        }
        // Nothing is named after the reply's id: the job's own folders only.
        for (const QString &entry : entries()) {
            if (earlier.contains(entry))
                continue;
            EXPECT_TRUE(entry == u"VideoDub"_s || entry == u"VideoDub/tasks"_s
                || entry.startsWith(u"VideoDub/tasks/source_"_s) || entry.contains(jobId))
                << entry.toStdString();
        }
        dubbing.answerWithJobId({});
    }
}

// The user leaves the page just as a poll's answer comes in: the poll ends on the closed client and changes nothing,
// and the next opening takes the stored task up again.
TEST_F(VideoDubEndToEnd, ClosingThePageAsAPollsAnswerArrivesKeepsTheTaskForTheNextOpening)
{
    pickAndStart(u"kesh.mp4"_s);
    const QString jobId = dubbing.jobIds().last();
    ASSERT_TRUE(controller->polling());
    // A turn of the loop at a time until the first poll's answer is in: its caller resumes on the turn after.
    const std::function<bool()> answerOut = options().outsideWorkPending;
    while (answerOut())
        QCoreApplication::processEvents();
    const QString stage = controller->stage();
    controller->close();
    runPendingEvents();
    EXPECT_EQ(controller->pollFailures(), 0);
    EXPECT_EQ(controller->stage(), stage);
    const std::optional<VideoDubActiveTask> kept = VideoDubTaskStore(kv).load();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->jobId, jobId);
    EXPECT_FALSE(kept->monitoringPaused);

    make();
    controller->open();
    runUntil([this] { return controller->polling(); });
    EXPECT_EQ(controller->activeJobId(), jobId);
    EXPECT_EQ(controller->phase(), VideoDubPhase::Processing);
}

} // namespace
} // namespace video_dub_end_to_end_test
