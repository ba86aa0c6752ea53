/*
 * Drives one video dubbing job at a time, from the picked file through sound extraction and upload
 * to polling, fetching segments and handing a completed job to the finalizer. Progress is written
 * into one shared state, and a change signal tells the listener to redraw. The steps are
 * coroutines: each holds a shared copy of the dependencies and checks a QPointer to the controller
 * after waiting. The active job's id is what links the steps: polls, pause, cancel and restore
 * compare it again after a wait and drop results that no longer belong to it. The server check
 * comes first, and a stored task is restored only after it succeeds.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_controller.h"

#include "app/config/installed_sanitizers.h"
#include "app/platform/files/file_dialogs.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"
#include "plugins/zelmora_video_translate_plugin/src/media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_assemblies.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_diagnostics.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_finalizer.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_client.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_source_files.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_task_store.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The count returns to zero when a status arrives or polling starts anew. If polls fail at once on
// the 3 s timer, the fifth failure comes about 12 s after the first.
constexpr int kMaxPollFailures = 5;

void logFailure(const QString &label, std::exception_ptr error)
{
    qDebug().noquote() << videoDubLogError(label, error);
}

// The start sequence's temporary files, deleted when the sequence ends, whatever way, also after the page has gone.
class TemporaryFiles {
public:
    explicit TemporaryFiles(QString root)
        : m_root(std::move(root))
    {
    }
    ~TemporaryFiles()
    {
        // Deletes only files that lie under the root, so an empty root or an outside path leaves
        // the file alone. The existence check keeps a file that was never written, or one listed
        // twice, from being logged as a failed deletion.
        for (const QString &file : std::as_const(m_files)) {
            if (!m_root.isEmpty() && !VideoDubSourceFiles::underRoot(m_root, file).isEmpty() && QFileInfo::exists(file)
                && !QFile::remove(file))
                qDebug().noquote() << "deleteTemporary failed";
        }
    }
    TemporaryFiles(const TemporaryFiles &) = delete;
    TemporaryFiles &operator=(const TemporaryFiles &) = delete;
    void add(const QString &file) { m_files << file; }

private:
    QString m_root;
    QStringList m_files;
};

// A server's status line, when it is fit to show; the line of its state otherwise.
QString stageText(const VideoDubJobStatus &status)
{
    // Any status other than the three below, including an unknown one, falls back to the general
    // processing line.
    QString known = VideoDubTexts::processing;
    if (status.status == u"Transcribing"_s)
        known = VideoDubTexts::recognising;
    else if (status.status == u"Synthesizing"_s)
        known = VideoDubTexts::synthesizing;
    else if (status.status == u"Mixing"_s)
        known = VideoDubTexts::mixing;
    // The server's own text wins when there is one. The line for the known state is passed along
    // as the fallback for the sanitizer.
    return status.stage.isEmpty() ? known : sanitizeVideoDubError(std::optional<QString>(status.stage), known);
}

} // namespace

// The initialisers depend on the member order in the class: the dependencies come first, then the
// source files, then the segment sync, which takes the tasks folder from the source files. The two
// predicates given to the sync read the live state at each call, so it sees a close or a changed
// job at once.
VideoDubController::VideoDubController(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::make_shared<Dependencies>(std::move(dependencies)))
    , m_files(new VideoDubSourceFiles(
          m_deps->clock, {m_deps->documentsDir, m_deps->temporaryDir, m_deps->workspaceDir}, this))
    , m_segments(new VideoDubSegmentSync(
          {m_files->tasksDir(), *m_deps->service, m_deps,
              [this](const QString &jobId) { return !m_closed && m_state.activeJobId == jobId; },
              [this] { return m_state.durationSeconds; }},
          this))
{
    // Built in the body because it takes this controller, its state and both helpers, which must
    // exist by then. As the last member it is also the first one destroyed, while the state it was
    // given is still there.
    m_finalizer = std::make_unique<VideoDubFinalizer>(*this, m_state, m_deps, *m_segments, *m_files);
    connect(m_segments, &VideoDubSegmentSync::applied, this, &VideoDubController::showSegments);
    // An assembly that a closed page left running may end while this page waits to retry it.
    connect(&VideoDubAssemblies::instance(), &VideoDubAssemblies::ended, this, [this](const QString &jobId) {
        if (m_state.activeJobId == jobId)
            notify();
    });
}

VideoDubController::~VideoDubController()
{
    // Harmless after an explicit close, since the closed flag makes the second call return at
    // once.
    close();
}

void VideoDubController::open()
{
    GlobalErrorHandler::startGuarded(initializeServer());
}

void VideoDubController::close()
{
    if (m_closed)
        return;
    // Raised before anything is torn down, so a poll or a server check that resumes later sees it
    // and leaves the state and the stored task alone.
    m_closed = true;
    m_pollTimer.cancel();
    disposePlayer();
    // The argument tells whether a job is still active and therefore still needs its files at the
    // next opening.
    m_files->removeOnClose(m_state.activeJobId.has_value());
    // Only disposed here, not destroyed: running coroutines share the dependencies and may still
    // be inside a call of this client.
    if (m_deps->service)
        m_deps->service->dispose();
}

bool VideoDubController::isDubbingLang(const QString &code)
{
    // Compares the part before the first hyphen without regard to case: "KK-kz" becomes "kk" and
    // matches, while "kk_KZ" stays whole and does not. An empty code splits into one empty part,
    // so taking the first is valid and the answer is false.
    return code.toLower().split(u'-').first() == kDubbingLanguage;
}

bool VideoDubController::isSettled(VideoDubPhase phase)
{
    // Settled means that no step of the sequence is under way. The setters, the picker and the
    // start all rely on this to keep their inputs fixed while a job is being prepared or
    // processed.
    return phase == VideoDubPhase::Idle || phase == VideoDubPhase::Done || phase == VideoDubPhase::Error;
}

bool VideoDubController::canPickVideo() const
{
    // An active task's files belong to it: a pending assembly takes its kept source, so no other video comes in.
    return isSettled(m_state.phase) && !m_state.activeJobId;
}

bool VideoDubController::assemblyRunning() const
{
    // The finalizer knows only about an assembly started by this page. The shared registry also
    // knows one left running by an earlier page for the same job.
    return m_finalizer->assembling()
        || (m_state.activeJobId && VideoDubAssemblies::instance().running(*m_state.activeJobId));
}

bool VideoDubController::canLeave() const
{
    // Between the start and the job's creation leaving is refused, because the extraction or
    // upload would be lost. With a job id the server goes on alone and the stored task can be
    // picked up again.
    return isSettled(m_state.phase) || m_state.activeJobId.has_value();
}

void VideoDubController::setTargetLanguage(const QString &code)
{
    // The comparison is exact, unlike isDubbingLang: a code with a region such as "kk-KZ" is
    // ignored here.
    if (!isSettled(m_state.phase) || code != kDubbingLanguage)
        return;
    m_targetLanguage = code;
    notify();
}

void VideoDubController::setVoice(const QString &name)
{
    // The voice is fixed while a job is prepared or processed, since it is sent when the job is
    // created and saved again with the task.
    if (!isSettled(m_state.phase))
        return;
    m_voice = name;
    notify();
}

void VideoDubController::setStage(const QString &stage)
{
    m_state.stage = stage;
    notify();
}

// ---- Server check -------------------------------------------------------------------------------------------------

QCoro::Task<> VideoDubController::initializeServer()
{
    // The pattern of the coroutines here: the QPointer turns null when the controller is destroyed
    // during a wait, and the shared copy keeps the clients alive until the request has returned.
    // No member may be touched after a wait before the pointer is checked.
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    m_checkingServer = true;
    m_serverError.reset();
    notify();
    try {
        QCoro::Task<> checking = m_deps->service->ensureAvailable();
        co_await std::move(checking);
        if (!self)
            co_return;
        QCoro::Task<VideoDubVoices> asking = m_deps->service->getVoices();
        const VideoDubVoices voices = co_await std::move(asking);
        if (!self || m_closed)
            co_return;
        m_checkingServer = false;
        m_serverReady = true;
        m_voices = voices.voices;
        // Only the label is made fit to show; the other fields of each voice stay as the server
        // sent them.
        for (VideoDubVoice &voice : m_voices)
            voice.label = sanitizePotentialUserVisibleText(voice.label);
        // Set before the restore below, so that the voice of a stored task replaces the server's
        // default and not the other way round.
        m_voice = voices.defaultVoice;
        notify();
        co_await restoreActiveTask();
    } catch (const VideoDubAuthRequiredException &) {
        if (!self)
            co_return;
        // Started as a task of its own because co_await is not allowed inside a catch handler. The
        // same holds for the other handlers that start work this way.
        GlobalErrorHandler::startGuarded(handleAuthRequired());
    } catch (...) {
        if (!self || m_closed)
            co_return;
        m_checkingServer = false;
        m_serverReady = false;
        m_serverError = sanitizeVideoDubError(std::current_exception(), VideoDubTexts::serverConnectFailed);
        notify();
    }
}

// ---- Picking ------------------------------------------------------------------------------------------------------

QCoro::Task<> VideoDubController::pickVideo()
{
    if (!canPickVideo())
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    OpenFileRequest request;
    request.title = VideoDubTexts::videoPickerTitle;
    request.filters
        = {{VideoDubTexts::videoFilesLabel, {u"*.mp4"_s, u"*.mov"_s, u"*.m4v"_s, u"*.webm"_s, u"*.mkv"_s, u"*.avi"_s}}};
    QCoro::Task<std::optional<QString>> opening = m_deps->fileDialogs.openFile(m_dialogParent, request);
    const std::optional<QString> picked = co_await std::move(opening);
    // The condition is checked again because a task may have become active, or a start begun,
    // while the dialog was open. A cancelled dialog changes nothing: the earlier video and its
    // player stay.
    if (!self || !picked || picked->isEmpty() || !canPickVideo())
        co_return;
    const QString name = QFileInfo(*picked).fileName();

    // The old player goes first because it was opened on the prepared copy that is deleted next.
    disposePlayer();
    co_await m_files->deletePreparedVideo();
    co_await m_files->deleteActiveJobVideo();
    if (!self)
        co_return;

    QString prepared;
    try {
        prepared = co_await m_files->prepareVideoForProcessing(*picked, name);
    } catch (...) {
        if (self)
            fail(sanitizeVideoDubError(std::current_exception(), VideoDubTexts::videoReadFailed));
        co_return;
    }
    if (!self)
        co_return;

    double duration = 0.0;
    std::shared_ptr<VideoPlayer> player;
    // Without a player factory the duration stays 0.0, and the media tools are asked for it below.
    if (m_deps->videoPlayers) {
        player = m_deps->videoPlayers(QUrl::fromLocalFile(prepared));
        try {
            QCoro::Task<> initializing = player->initialize();
            co_await std::move(initializing);
            // The count is taken as milliseconds: 12345 becomes 12.345 s.
            duration = static_cast<double>(player->duration().count()) / 1000.0;
        } catch (...) {
            // A player that cannot open the video is not fatal. It is dropped, and the zero
            // duration leads to the probe below.
            GlobalErrorHandler::startGuarded(player->dispose());
            player.reset();
            duration = 0.0;
        }
        if (!self) {
            // The state has not taken over this player yet, so it must be disposed of here when
            // the controller has gone.
            if (player)
                GlobalErrorHandler::startGuarded(player->dispose());
            co_return;
        }
    }
    // Second source for the duration. If this fails too, the video is still accepted with 0.0, and
    // the start sequence probes once more before it refuses.
    if (duration <= 0.0) {
        try {
            QCoro::Task<> readying = m_deps->media->ensureReady(std::nullopt, [](const ToolsProgress &) {});
            co_await std::move(readying);
            if (!self)
                co_return;
            QCoro::Task<double> probing = m_deps->media->probeDurationSeconds(prepared);
            duration = co_await std::move(probing);
        } catch (...) {
            logFailure(u"probeDuration"_s, std::current_exception());
        }
        if (!self)
            co_return;
    }
    // The state is replaced only here, after the last wait, so the screen never sees the new path
    // with the old duration or player. The path is that of the prepared copy, not of the file the
    // user picked; the output and timeline of the previous video go with it.
    m_state.videoPath = prepared;
    m_state.videoName = name.isEmpty() ? QFileInfo(*picked).fileName() : name;
    m_state.durationSeconds = duration;
    m_state.player = player;
    m_state.outputPath.reset();
    m_state.timeline.reset();
    m_state.phase = VideoDubPhase::Idle;
    m_state.error.reset();
    notify();
}

void VideoDubController::disposePlayer()
{
    // The exchange empties the state before the disposal begins, so nobody can reach a player that
    // is being closed, and a repeated call finds nothing to do.
    if (std::shared_ptr<VideoPlayer> old = std::exchange(m_state.player, nullptr))
        GlobalErrorHandler::startGuarded(old->dispose());
}

// ---- Start sequence -----------------------------------------------------------------------------------------------

QCoro::Task<> VideoDubController::start()
{
    if (!m_state.videoPath || !isSettled(m_state.phase))
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    TemporaryFiles temporaryFiles(m_deps->temporaryDir);
    m_state.finalizationPending = false;
    // Leaves the settled phases before the first wait. A second start or a pick made meanwhile
    // therefore returns at its own guard.
    m_state.phase = VideoDubPhase::Preparing;
    m_state.progress = 0.0;
    m_state.stage = VideoDubTexts::preparingTools;
    m_state.error.reset();
    notify();
    try {
        QCoro::Task<> checking = m_deps->service->ensureAvailable();
        co_await std::move(checking);
        if (!self)
            co_return;
        m_serverReady = true;
        m_serverError.reset();
        std::optional<VideoDubToolsManifest> manifest;
        // The manifest is optional: if it cannot be fetched, the tools are prepared without one
        // and the start goes on.
        try {
            QCoro::Task<VideoDubToolsManifest> fetching = m_deps->service->getToolsManifest();
            manifest = co_await std::move(fetching);
        } catch (...) {
            logFailure(u"toolsManifest"_s, std::current_exception());
        }
        if (!self)
            co_return;
        // The callback may be invoked after the controller has gone, so it holds the guarded
        // pointer instead of relying on this.
        QCoro::Task<> readying = m_deps->media->ensureReady(manifest, [self](const ToolsProgress &progress) {
            if (!self)
                return;
            self->m_state.progress = progress.fraction;
            self->setStage(progress.label);
        });
        co_await std::move(readying);
        if (!self)
            co_return;
        // Repeats the probe for a video whose duration was not found when it was picked, now that
        // the tools have been prepared.
        if (m_state.durationSeconds <= 0.0) {
            try {
                QCoro::Task<double> probing = m_deps->media->probeDurationSeconds(*m_state.videoPath);
                const double probed = co_await std::move(probing);
                if (!self)
                    co_return;
                m_state.durationSeconds = probed;
            } catch (...) {
                logFailure(u"probeDuration"_s, std::current_exception());
            }
            if (!self)
                co_return;
        }
        // The finite check is needed as well: NaN <= 0.0 is false, so NaN would pass the second
        // test alone, and so would infinity. The duration goes to the server and into the stored
        // task, hence the stop here.
        if (!std::isfinite(m_state.durationSeconds) || m_state.durationSeconds <= 0.0)
            throw VideoDubException(VideoDubTexts::durationUnknown);

        // From here on a failure can tell whether the video on show is the task's own source,
        // because fail() compares the two paths.
        m_files->setTaskSourcePath(m_state.videoPath);
        const QString kept = co_await m_files->keepVideoUntilTaskFinishes(*m_state.videoPath);
        if (!self)
            co_return;

        m_state.phase = VideoDubPhase::Extracting;
        m_state.progress = 0.0;
        setStage(VideoDubTexts::preparingAudio);
        if (m_deps->temporaryDir.isEmpty())
            throw VideoDubException(VideoDubTexts::jobStartFailed);
        const QString audioTarget = m_deps->temporaryDir + u"/vd_"_s
            + QString::number(m_deps->clock.nowLocal().toMSecsSinceEpoch()) + u".m4a"_s;
        // Listed before the extraction runs, so a half-written file is deleted when it throws. The
        // returned path is listed too, in case it differs; the same path twice does no harm.
        temporaryFiles.add(audioTarget);
        QCoro::Task<QString> extracting = m_deps->media->extractAudio(kept, audioTarget);
        const QString audio = co_await std::move(extracting);
        temporaryFiles.add(audio);
        if (!self)
            co_return;

        m_state.phase = VideoDubPhase::Uploading;
        setStage(VideoDubTexts::uploading);
        // A voice is sent only for the dubbing language. Another language, which a restored task
        // may bring in, gets an empty string.
        const QString voice = isDubbingLang(m_targetLanguage) ? m_voice.value_or(QString()) : QString();
        QCoro::Task<QString> creating
            = m_deps->service->createJob(audio, m_targetLanguage, voice, m_state.durationSeconds);
        const QString jobId = co_await std::move(creating);
        if (!self)
            co_return;

        // The job now exists on the server. With the id set, saving takes effect, leaving is
        // allowed, and a failure clears the whole task instead of only the kept video.
        m_state.activeJobId = jobId;
        m_state.monitoringPaused = false;
        m_segments->ensureWorkspace(jobId);
        // The job is already running, so a task that could not be saved is only logged and does
        // not stop the sequence.
        try {
            co_await saveActiveTask();
        } catch (...) {
            logFailure(u"saveTask"_s, std::current_exception());
        }
        if (!self)
            co_return;
        m_state.phase = VideoDubPhase::Processing;
        setStage(VideoDubTexts::recognising);
        startPolling(jobId);
    } catch (const VideoDubAuthRequiredException &) {
        if (self)
            GlobalErrorHandler::startGuarded(handleAuthRequired());
    } catch (...) {
        if (self)
            fail(sanitizeVideoDubError(std::current_exception()));
    }
}

// ---- Polling ------------------------------------------------------------------------------------------------------

void VideoDubController::startPolling(const QString &jobId)
{
    // Also serves a resume: an earlier timer is dropped and the failure count starts from zero, so
    // a resumed job has all its attempts again.
    m_pollTimer.cancel();
    m_pollFailures = 0;
    // The timer first: a poll that ends at once (and stops polling) must find it to cancel.
    m_pollTimer = m_deps->clock.periodic(3s, [this, jobId] { GlobalErrorHandler::startGuarded(refreshJob(jobId)); });
    GlobalErrorHandler::startGuarded(refreshJob(jobId));
}

// The id is taken by value because a coroutine outlives the call that started it. A reference
// could point to a string that is gone or reset by the time a wait ends.
QCoro::Task<> VideoDubController::refreshJob(QString jobId)
{
    // A poll that takes longer than 3 s makes the following ticks return here; they are skipped,
    // not queued.
    if (m_state.monitoringPaused || m_state.activeJobId != jobId || m_refreshing || m_closed)
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    m_refreshing = true;
    try {
        QCoro::Task<VideoDubJobStatus> asking = m_deps->service->getStatus(jobId);
        const VideoDubJobStatus status = co_await std::move(asking);
        if (!self)
            co_return;
        if (m_closed || m_state.activeJobId != jobId || m_state.monitoringPaused) {
            // Every early return on a living controller must lower the flag itself, or all later
            // polls would stop at the guard above.
            m_refreshing = false;
            co_return;
        }
        m_pollFailures = 0;
        // The server counts in percent, the state in fractions: 45 becomes 0.45.
        m_state.progress = static_cast<double>(status.progress) / 100.0;
        m_state.stage = stageText(status);
        notify();
        // Runs before the status is acted on, so that a completed job has its latest segments
        // fetched before the finalizer takes over. The segment count it shows replaces the stage
        // line set just above.
        co_await m_segments->sync(jobId);
        if (!self)
            co_return;
        // A cancel or a pause during the sync ends this poll: nothing it saw applies any more.
        if (m_closed || m_state.activeJobId != jobId || m_state.monitoringPaused) {
            m_refreshing = false;
            co_return;
        }
        if (status.isCompleted()) {
            // No further poll is wanted once the job is complete. The refreshing flag stays raised
            // during the finalizing as well, so a poll caused by the application's return is
            // turned away too.
            m_pollTimer.cancel();
            co_await m_finalizer->finalize(status);
            if (!self)
                co_return;
        } else if (status.isPaused()) {
            m_pollTimer.cancel();
            // The job was paused on the server's side. Taking this over and saving it keeps a
            // reopened page from polling until the user resumes.
            m_state.monitoringPaused = true;
            notify();
            co_await saveActiveTask();
            if (!self)
                co_return;
        } else if (status.isCancelled()) {
            m_pollTimer.cancel();
            fail(VideoDubTexts::jobCancelled);
        } else if (status.isFailed()) {
            m_pollTimer.cancel();
            fail(status.errorMessage.isEmpty() ? VideoDubTexts::processingFailedShort
                                               : sanitizeVideoDubError(std::optional<QString>(status.errorMessage),
                                                   VideoDubTexts::processingFailedShort));
        }
    } catch (const VideoDubAuthRequiredException &) {
        if (!self)
            co_return;
        m_pollTimer.cancel();
        GlobalErrorHandler::startGuarded(handleAuthRequired());
    } catch (...) {
        // A poll cut by the page's close is no failure of the job's: the stored task stays as it was.
        if (!self || m_closed)
            co_return;
        const std::exception_ptr error = std::current_exception();
        logFailure(u"refreshJob"_s, error);
        // Losing the connection does not fail the job: its id and files stay, and monitoring is
        // only paused. The pause is saved too, so a restart also waits for the user to resume.
        if (++m_pollFailures >= kMaxPollFailures) {
            m_pollTimer.cancel();
            m_state.monitoringPaused = true;
            GlobalErrorHandler::startGuarded(saveActiveTask());
            m_state.stage = VideoDubTexts::connectionStopped;
            m_state.error = sanitizeVideoDubError(error, VideoDubTexts::pressResumeWhenBack);
            notify();
        }
    }
    if (self)
        m_refreshing = false;
}

void VideoDubController::appLifecycleChanged(AppLifecycleState state)
{
    // Asks at once instead of waiting for the next tick. A poll already under way makes this one
    // return without effect.
    if (state == AppLifecycleState::Resumed && m_state.activeJobId && !m_state.monitoringPaused)
        GlobalErrorHandler::startGuarded(refreshJob(*m_state.activeJobId));
}

// ---- Pause, resume, cancel ----------------------------------------------------------------------------------------

QCoro::Task<> VideoDubController::toggleMonitoring()
{
    // The busy flag stops a second press from sending another pause or resume while the first is
    // still unanswered.
    if (!m_state.activeJobId || m_state.actionBusy)
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    const QString jobId = *m_state.activeJobId;
    // The direction is fixed before the request, so the failure message below fits what was asked
    // even if the state has changed since.
    const bool resuming = m_state.monitoringPaused;
    m_state.actionBusy = true;
    notify();
    try {
        if (resuming) {
            // The server must agree first. If it refuses, the exception skips the lines below and
            // the job stays paused here as well.
            QCoro::Task<VideoDubJobStatus> asking = m_deps->service->resumeJob(jobId);
            const VideoDubJobStatus status = co_await std::move(asking);
            if (!self)
                co_return;
            m_state.monitoringPaused = false;
            m_state.stage = status.stage.isEmpty()
                ? VideoDubTexts::checkingTask
                : sanitizeVideoDubError(std::optional<QString>(status.stage), VideoDubTexts::checkingTask);
            m_state.error.reset();
            notify();
            co_await saveActiveTask();
            if (!self)
                co_return;
            startPolling(jobId);
        } else {
            QCoro::Task<VideoDubJobStatus> asking = m_deps->service->pauseJob(jobId);
            const VideoDubJobStatus status = co_await std::move(asking);
            if (!self)
                co_return;
            m_pollTimer.cancel();
            // A poll that was already out when the timer stopped sees this flag after its wait and
            // drops what it brought.
            m_state.monitoringPaused = true;
            m_state.stage = status.stage.isEmpty()
                ? VideoDubTexts::taskPaused
                : sanitizeVideoDubError(std::optional<QString>(status.stage), VideoDubTexts::taskPaused);
            m_state.error.reset();
            notify();
            co_await saveActiveTask();
            if (!self)
                co_return;
        }
    } catch (const VideoDubAuthRequiredException &) {
        if (self)
            GlobalErrorHandler::startGuarded(handleAuthRequired());
    } catch (...) {
        if (self) {
            m_state.error = sanitizeVideoDubError(
                std::current_exception(), resuming ? VideoDubTexts::resumeFailed : VideoDubTexts::pauseFailed);
        }
    }
    if (!self)
        co_return;
    // Reached after success and after failure alike, so the button works again in both cases.
    m_state.actionBusy = false;
    notify();
}

QCoro::Task<> VideoDubController::cancelActiveTask()
{
    // A running assembly reads the task's files: they are not deleted under it.
    if (!m_state.activeJobId || assemblyRunning())
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    const QString jobId = *m_state.activeJobId;
    // Without a confirmation callback the answer stays no, and the task is not cancelled.
    bool confirmed = false;
    if (m_deps->confirmCancel) {
        QCoro::Task<bool> asking = m_deps->confirmCancel(m_dialogParent);
        confirmed = co_await std::move(asking);
    }
    // While the question was open the job may have ended or its assembly begun, so both conditions
    // are tested again.
    if (!self || !confirmed || m_state.activeJobId != jobId || assemblyRunning())
        co_return;
    try {
        // The server's job goes first. If that throws, the local task and its files are untouched
        // and the cancel can be tried again.
        QCoro::Task<> deleting = m_deps->service->deleteJob(jobId);
        co_await std::move(deleting);
        if (!self)
            co_return;
        co_await clearActiveTask();
        if (!self)
            co_return;
        m_state.phase = VideoDubPhase::Idle;
        m_state.progress = 0.0;
        m_state.stage.clear();
        m_state.error.reset();
        // After a restore the video on show is the task's own copy, which may have been deleted
        // just now. A prepared copy that still exists stays picked, so the user can start again
        // with it.
        if (m_state.videoPath && !QFileInfo::exists(*m_state.videoPath)) {
            m_state.videoPath.reset();
            m_state.videoName.reset();
            m_state.durationSeconds = 0.0;
        }
        notify();
    } catch (const VideoDubAuthRequiredException &) {
        if (self)
            GlobalErrorHandler::startGuarded(handleAuthRequired());
    } catch (...) {
        if (self) {
            m_state.error = sanitizeVideoDubError(std::current_exception(), VideoDubTexts::cancelFailed);
            notify();
        }
    }
}

// ---- Failure, sign-in, the stored task ----------------------------------------------------------------------------

void VideoDubController::fail(const QString &message)
{
    // Read before the clean-up below starts, so the comparison further down uses the source path
    // as it was at the failure.
    const std::optional<QString> noted = m_files->taskSourcePath();
    if (!m_state.activeJobId)
        GlobalErrorHandler::startGuarded(m_files->deleteActiveJobVideo());
    else
        GlobalErrorHandler::startGuarded(clearActiveTask());
    // Set after the clean-up has been started. The clearing touches neither phase nor error, so
    // its later steps do not wipe the message.
    m_state.phase = VideoDubPhase::Error;
    m_state.error = message;
    // With the path gone, start() does nothing until another video is picked.
    if (m_state.videoPath && noted && *m_state.videoPath == *noted) {
        m_state.videoPath.reset();
        m_state.videoName.reset();
        m_state.durationSeconds = 0.0;
    }
    notify();
}

QCoro::Task<> VideoDubController::clearActiveTask()
{
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    // The timer and the id go before the first wait, so a poll still out finds another id and
    // stops instead of writing into the cleared state.
    m_pollTimer.cancel();
    m_state.activeJobId.reset();
    m_state.monitoringPaused = false;
    m_state.finalizationPending = false;
    notify();
    // The record is cleared before the files are deleted, so a program ended in between does not
    // leave a stored task that names missing files.
    QCoro::Task<bool> clearing = m_deps->taskStore->clear();
    co_await std::move(clearing);
    if (!self)
        co_return;
    co_await m_files->deleteActiveJobVideo();
    if (!self)
        co_return;
    co_await deleteSegmentWorkspace();
}

QCoro::Task<> VideoDubController::saveActiveTask()
{
    // No guarded pointer is needed: the task is filled in completely before the wait, and no
    // member is touched after it.
    const std::shared_ptr<Dependencies> kept = m_deps;
    // A task can be restored only with both its id and its source, so without either nothing is
    // written.
    if (!m_state.activeJobId || !m_files->taskSourcePath())
        co_return;
    VideoDubActiveTask task;
    task.jobId = *m_state.activeJobId;
    task.sourceVideoPath = *m_files->taskSourcePath();
    task.displayName = m_state.videoName.value_or(QFileInfo(*m_files->taskSourcePath()).fileName());
    task.durationSeconds = m_state.durationSeconds;
    task.targetLanguage = m_targetLanguage;
    task.voice = m_voice;
    task.monitoringPaused = m_state.monitoringPaused;
    task.finalizationPending = m_state.finalizationPending;
    QCoro::Task<bool> saving = m_deps->taskStore->save(task);
    co_await std::move(saving);
}

QCoro::Task<> VideoDubController::handleAuthRequired()
{
    // Several requests may be refused for the same reason at about the same time; only the first
    // opens the prompt.
    if (m_authPromptOpen)
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    m_authPromptOpen = true;
    m_checkingServer = false;
    m_serverReady = false;
    m_serverError.reset();
    // Only the phase is reset. An active job keeps its id, so leaving is allowed but no other
    // video can be picked.
    m_state.phase = VideoDubPhase::Idle;
    m_state.error.reset();
    notify();
    bool signedIn = false;
    if (m_deps->onSignInRequired) {
        try {
            QCoro::Task<bool> asking = m_deps->onSignInRequired();
            signedIn = co_await std::move(asking);
        } catch (...) {
            // A sign-in that throws counts as a refused one.
            signedIn = false;
        }
    }
    if (!self)
        co_return;
    // Lowered before the server check runs again, since that check may itself find the sign-in
    // missing and must be able to ask once more.
    m_authPromptOpen = false;
    if (m_closed)
        co_return;
    if (signedIn)
        co_await initializeServer();
    else if (m_deps->leave)
        m_deps->leave();
}

QCoro::Task<> VideoDubController::restoreActiveTask()
{
    // The server check also runs after a sign-in, when a job may already be active; the stored
    // task must not overwrite it.
    if (m_restoring || m_state.activeJobId)
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    m_restoring = true;
    try {
        std::optional<VideoDubActiveTask> task = m_deps->taskStore->load();
        if (!task || m_closed) {
            m_restoring = false;
            co_return;
        }
        // A task kept while the workspaces were in the person's Documents names its copy there; the start moved it.
        if (const QFileInfo earlier(task->sourceVideoPath); !earlier.isFile() && earlier.dir().dirName() == u"tasks"_s)
            task->sourceVideoPath = m_files->tasksDir() + u'/' + earlier.fileName();
        // Without its source video the task cannot be carried on, so its record is dropped. The
        // server is not told.
        if (!QFileInfo(task->sourceVideoPath).isFile()) {
            QCoro::Task<bool> clearing = m_deps->taskStore->clear();
            co_await std::move(clearing);
            if (self)
                m_restoring = false;
            co_return;
        }
        // Set before the segments are restored, because the predicate given to the segment sync
        // accepts only the active job's id.
        m_state.activeJobId = task->jobId;
        m_files->restoreTaskSource(task->sourceVideoPath);
        m_state.monitoringPaused = task->monitoringPaused;
        m_state.finalizationPending = task->finalizationPending;
        // A page closed during its assembly leaves it running on these files: they stay as they are.
        const bool filesInUse = VideoDubAssemblies::instance().running(task->jobId);
        const QString workspace = m_segments->ensureWorkspace(task->jobId);
        // A track left from before is removed, unless an assembly still running for this job works
        // in the same workspace.
        if (!filesInUse)
            QFile::remove(workspace + u"/"_s + ProgressiveDubAssembler::kTrackName);
        m_state.videoPath = task->sourceVideoPath;
        m_state.videoName = task->displayName;
        m_state.durationSeconds = task->durationSeconds;
        m_targetLanguage = task->targetLanguage;
        m_voice = task->voice;
        if (task->finalizationPending) {
            // The job itself is done and only the assembly is missing, so nothing is polled. The
            // error phase with the id still set waits for the retry, and the id keeps another
            // video from being picked.
            m_state.phase = VideoDubPhase::Error;
            m_state.stage = VideoDubTexts::filesKept;
            m_state.error = VideoDubTexts::restoredPendingAssembly;
        } else {
            m_state.phase = VideoDubPhase::Processing;
            m_state.error.reset();
            m_state.stage = task->monitoringPaused ? VideoDubTexts::monitoringStopped : VideoDubTexts::checkingTask;
        }
        notify();
        if (!filesInUse) {
            // What is already held in the workspace comes first, and the server is asked
            // afterwards. A paused task goes through both as well; only the repeated polling is
            // left out for it.
            co_await m_segments->restoreCached(task->jobId);
            if (!self)
                co_return;
            co_await m_segments->sync(task->jobId);
            if (!self)
                co_return;
        }
        // A cancel during the restore's sync leaves nothing to poll.
        if (m_state.activeJobId == task->jobId && !task->monitoringPaused && !task->finalizationPending && !filesInUse)
            startPolling(task->jobId);
    } catch (...) {
        if (!self)
            co_return;
        logFailure(u"restoreTask"_s, std::current_exception());
    }
    m_restoring = false;
}

// ---- Segments -----------------------------------------------------------------------------------------------------

void VideoDubController::showSegments()
{
    // With no segments held, the timeline already on show is kept instead of being replaced by an
    // empty one.
    const QList<DubSegment> segments = ProgressiveDubAssembler::timeline(m_segments->held());
    if (!segments.isEmpty())
        m_state.timeline = videoDubShownTimeline(VideoDubTimeline {QString(), segments});
    // With 3 of 12 segments ready the line holds "3/12" between its prefix and suffix. While the
    // total is still unknown, the server's stage line stays.
    if (m_segments->total() > 0) {
        m_state.stage = VideoDubTexts::segmentCountPrefix + QString::number(m_segments->ready()) + u"/"_s
            + QString::number(m_segments->total()) + VideoDubTexts::segmentCountSuffix;
    }
    notify();
}

QCoro::Task<> VideoDubController::deleteSegmentWorkspace()
{
    // The sync is cleared first, as the argument of the call, and what it returns is the tree to
    // delete. The files are thus removed only after the sync has let go of them.
    co_await m_files->deleteOwnedTree(m_segments->clear());
}

QCoro::Task<> VideoDubController::retryFinalization()
{
    return m_finalizer->retryFinalization();
}
