/*
 * Drives the dubbing controller and its screen into a requested state with a server, media tools
 * and file dialogs that answer from memory. There are two paths: restored states save a task and
 * prepare the server's answers before the controller exists, so that its server check finds a job
 * to follow, while the others start idle and pick a video afterwards. Between steps, settle pumps
 * events until the controller reaches the expected phase. The controller owns the server and the
 * tools, but screen keeps references to them to set their switches.
 */
#include "gallery_video_dub.h"

#include "app/platform/files/file_dialogs.h"
#include "app/platform/system/system_clock.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/storage/memory_store.h"
#include "app/utils/async/completion_gate.h"
#include "offline_media.h"
#include "plugins/zelmora_video_translate_plugin/src/media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_controller.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_client.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_screen.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_task_store.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace galleryVideoDub {
namespace {

// One gate for everything that should stay pending. Nothing here opens it, and it is not freed, so
// coroutines still waiting at exit keep a valid gate.
CompletionGate &never()
{
    static auto *gate = new CompletionGate;
    return *gate;
}

// Removed when the program ends.
QTemporaryDir &folder()
{
    static QTemporaryDir made;
    return made;
}

// Creates the parent folders first, since opening a file for writing does not. If the file cannot
// be opened, nothing is written and the caller is not told.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The two lists run in parallel: entry i of one translates entry i of the other, and passage reads
// both by the same index.
const QStringList kSource
    = {u"Welcome to the steppe."_s, u"The wind carries the song far away."_s, u"Horses run across the open land."_s};
const QStringList kTranslated
    = {u"Далаға қош келдіңіз."_s, u"Жел әнді алысқа алып кетеді."_s, u"Жылқылар кең даламен шауып барады."_s};

// Passages start 4 s apart and last 3 s: index 1 runs from 4500 to 7500 ms. The third ends at
// 11500 ms, inside the 12 s length used for the video. An index past the texts gives empty
// strings, not a failure.
VideoDubSegmentArtifact passage(qint64 index, bool ready)
{
    VideoDubSegmentArtifact artifact;
    artifact.index = index;
    artifact.startMs = index * 4000 + 500;
    artifact.endMs = index * 4000 + 3500;
    artifact.dubbedStartMs = artifact.startMs;
    artifact.dubbedEndMs = artifact.endMs;
    artifact.sampleRate = 16000;
    artifact.sourceText = kSource.value(int(index));
    artifact.translatedText = kTranslated.value(int(index));
    artifact.ready = ready;
    return artifact;
}

// Answers from its public fields and ignores the job id it is asked about, so screen decides the
// whole course of a job by setting them beforehand.
class GalleryServer final : public VideoDubJobClient {
public:
    bool down = false;
    VideoDubJobStatus status;
    VideoDubSegments segments {u"gallery"_s, 0, 0, {}};

    QCoro::Task<> ensureAvailable() override
    {
        if (down)
            throw VideoDubUnavailableException();
        co_return;
    }
    QCoro::Task<VideoDubVoices> getVoices() override
    {
        co_return VideoDubVoices {
            u"Kore"_s, {{u"Kore"_s, u"Kore · әйел дауысы"_s}, {u"Puck"_s, u"Puck · ер дауысы"_s}}};
    }
    QCoro::Task<VideoDubToolsManifest> getToolsManifest() override { co_return VideoDubToolsManifest {}; }
    QCoro::Task<QString> createJob(QString, QString, QString, double) override { co_return u"gallery"_s; }
    QCoro::Task<VideoDubJobStatus> getStatus(QString) override
    {
        // Each poll gets a copy of the same status, so a job does not move on by itself and the
        // picture stays at its progress.
        const VideoDubJobStatus answer = status;
        co_return answer;
    }
    QCoro::Task<VideoDubSegments> getSegments(QString) override
    {
        const VideoDubSegments answer = segments;
        co_return answer;
    }
    QCoro::Task<> downloadSegmentAudio(QString, qint64, QString outPath) override
    {
        // Zero-filled, but a real file at the requested path, for the steps that expect the
        // passage to be on disk.
        writeFile(outPath, QByteArray(6400, '\0'));
        co_return;
    }
    QCoro::Task<VideoDubTimeline> getTimeline(QString) override { co_return VideoDubTimeline {}; }
    QCoro::Task<VideoDubJobStatus> pauseJob(QString) override { co_return status; }
    QCoro::Task<VideoDubJobStatus> resumeJob(QString) override { co_return status; }
    QCoro::Task<> deleteJob(QString) override { co_return; }
    QCoro::Task<> cleanupJobArtifacts(QString) override { co_return; }
    void dispose() override { }
};

// Its three switches choose where the work stops: waiting in the preparation, waiting in the final
// assembly, or failing there.
class GalleryTools final : public MediaTools {
public:
    bool holdReady = false;
    bool holdRemux = false;
    bool failRemux = false;

    QCoro::Task<> ensureReady(std::optional<VideoDubToolsManifest>, ToolsProgressCallback) override
    {
        if (holdReady)
            co_await never().wait();
    }
    // Agrees with the durationSeconds of the restored task, so picked and restored videos have the
    // same length.
    QCoro::Task<double> probeDurationSeconds(QString) override { co_return 12.0; }
    QCoro::Task<QString> extractAudio(QString, QString outPath) override { co_return outPath; }
    QCoro::Task<QString> remux(QString, QString, QString outPath, QList<DubSegment>) override
    {
        // Holding comes before failing and writing, so a held assembly leaves no output file.
        if (holdRemux)
            co_await never().wait();
        if (failRemux)
            throw VideoDubToolException(u"Видео файлын өңдеу сәтсіз."_s);
        writeFile(outPath, "mp4");
        co_return outPath;
    }
};

class AnsweringDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QWidget *, OpenFileRequest) override
    {
        // Written before the path is returned, so the controller is handed a file that exists.
        // Each pick gives the same path.
        const QString picked = folder().path() + u"/picked/dala.mp4"_s;
        writeFile(picked, "video");
        co_return picked;
    }
    QCoro::Task<QStringList> openFiles(QWidget *, OpenFileRequest) override { co_return QStringList {}; }
    QCoro::Task<std::optional<QString>> saveFile(QWidget *, SaveFileRequest) override { co_return std::nullopt; }
};

// The condition is checked before each turn, so one that already holds costs a single pass of
// events. After 400 turns it returns anyway, and the caller goes on with the state as it is.
void settle(const std::function<bool()> &done)
{
    for (int turn = 0; turn < 400 && !done(); ++turn) {
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone(20);
    }
    QCoreApplication::processEvents();
}

} // namespace

// The callbacks are moved into the configuration, and the page is returned without a parent for
// the caller to take over.
QWidget *screen(DubState state, std::function<QString(QString)> localize, std::function<bool()> zaze)
{
    static SystemClock clock;
    static AnsweringDialogs dialogs;
    static int made = 0;
    // Each picture has folders of its own, so no picture finds another's task.
    const QString root = folder().path() + u"/"_s + QString::number(++made);
    auto store = std::make_shared<MemoryStore>();
    auto server = std::make_unique<GalleryServer>();
    auto tools = std::make_unique<GalleryTools>();
    // Taken before the unique_ptrs are moved into the controller, which then owns both objects.
    // The references are good only as long as that controller lives.
    GalleryServer &answers = *server;
    GalleryTools &media = *tools;
    answers.down = state == DubState::ServerFailed;
    // A job of its own too: a running assembly holds its job for the rest of the process.
    const QString jobId = u"gallery-"_s + QString::number(made);
    answers.status.jobId = jobId;
    answers.segments.jobId = jobId;
    // The answer for a running job, which Processing uses as it is; the paused and finished states
    // overwrite it below.
    answers.status.status = u"Synthesizing"_s;
    answers.status.progress = 45;
    media.failRemux = state == DubState::PendingAssembly;
    media.holdRemux = state == DubState::Assembling;

    // These states begin with a saved job. Picked, ServerFailed and Starting have none and take
    // the second path further down.
    const bool restored = state == DubState::Processing || state == DubState::Paused
        || state == DubState::PendingAssembly || state == DubState::Assembling || state == DubState::Done;
    if (restored) {
        // Lies below the same docs folder that the controller is given, and is written before the
        // task that names it is saved.
        const QString source = root + u"/docs/VideoDub/tasks/source_1.mp4"_s;
        writeFile(source, "video");
        VideoDubActiveTask task;
        task.jobId = jobId;
        task.sourceVideoPath = source;
        task.displayName = u"dala.mp4"_s;
        task.durationSeconds = 12;
        task.voice = u"Kore"_s;
        task.monitoringPaused = state == DubState::Paused;
        // Saved to the same memory store that the controller's task store gets, and waited for,
        // because the server check below has to find the task there.
        QCoro::Task<bool> saving = VideoDubTaskStore(store).save(task);
        settle([&] { return saving.isReady(); });
        answers.segments.totalCount = 3;
        // Processing leaves the third passage unfinished, so its counter stands at 2 of 3; the
        // other restored states have all three ready.
        answers.segments.segments = {passage(0, true), passage(1, true), passage(2, state != DubState::Processing)};
        if (state == DubState::Paused)
            answers.status.status = u"Paused"_s;
        // All three rest on a finished job. What sets them apart is the remux, which fails, is
        // held or succeeds.
        if (state == DubState::PendingAssembly || state == DubState::Assembling || state == DubState::Done) {
            answers.status.status = u"Completed"_s;
            answers.status.progress = 100;
            answers.status.dubbingAvailable = true;
            answers.status.hasAudio = true;
        }
    }

    VideoDubConfig config;
    config.textLocalizer = std::move(localize);
    config.isZazeScriptEnabled = std::move(zaze);
    auto controller = std::make_unique<VideoDubController>(VideoDubController::Dependencies {
        std::move(server),
        std::move(tools),
        std::make_unique<VideoDubTaskStore>(store),
        dialogs,
        offlineMedia::stillVideoPlayers(),
        clock,
        root + u"/docs"_s,
        root + u"/tmp"_s,
    });
    auto *page = new VideoDubScreen(config, std::move(controller));
    page->setMinimumHeight(state == DubState::Done ? 1300 : 1000);
    VideoDubController &c = page->controller();
    QCoro::Task<> checking = c.initializeServer();
    settle([&] { return checking.isReady(); });
    // Idle states pass at once. A job being processed is waited for until its segments have
    // arrived, so the counter is not drawn without a total.
    settle([&] { return !restored || c.phase() != VideoDubPhase::Processing || c.segmentTotal() > 0; });
    // The phase alone is not enough here: the wait is for the stage that joins the audio. The held
    // remux then keeps the assembly from finishing.
    if (state == DubState::Assembling)
        settle([&] { return c.assemblyRunning() && c.stage() == VideoDubTexts::joiningAudio; });
    // A successful assembly ends in Done and counts only once videoPath is empty; the failing
    // remux ends in Error. Either outcome stops the wait for both states.
    if (state == DubState::Done || state == DubState::PendingAssembly)
        settle(
            [&] { return (c.phase() == VideoDubPhase::Done && !c.videoPath()) || c.phase() == VideoDubPhase::Error; });
    if (restored) {
        // Builds the page again from the state the controller has reached after all the waits.
        page->rebuild();
        return page;
    }
    if (state == DubState::ServerFailed)
        return page;
    // Reached by Picked and Starting only; Picked is complete once the pick has finished.
    QCoro::Task<> picking = c.pickVideo();
    settle([&] { return picking.isReady(); });
    if (state == DubState::Starting) {
        // Set through the reference kept above, and before start runs, so that the preparation
        // waits on the gate. The start therefore does not finish, which is why it is launched on
        // its own and only the Preparing phase is waited for.
        media.holdReady = true;
        GlobalErrorHandler::startGuarded(c.start());
        settle([&] { return c.phase() == VideoDubPhase::Preparing; });
    }
    return page;
}

} // namespace galleryVideoDub
