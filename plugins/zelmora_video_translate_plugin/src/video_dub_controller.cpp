#include "plugins/zelmora_video_translate_plugin/src/video_dub_controller.h"

#include "app/config/installed_sanitizers.h"
#include "app/platform/files/file_dialogs.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"
#include "engine/thread_hand_off.h"
#include "plugins/zelmora_video_translate_plugin/src/media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_assemblies.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_diagnostics.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_client.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_task_store.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kMaxPollFailures = 5;

void logFailure(const QString &label, std::exception_ptr error)
{
    qDebug().noquote() << videoDubLogError(label, error);
}

// The extension with its dot, ".mp4" when there is none.
QString extensionOf(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix();
    return suffix.isEmpty() ? u".mp4"_s : u"."_s + suffix;
}

QCoro::Task<> copyOnWorker(QString from, QString to)
{
    auto copying = threadHandOff::run([from, to] {
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::remove(to);
        if (!QFile::copy(from, to))
            throw VideoDubException(VideoDubTexts::videoReadFailed);
    });
    co_await std::move(copying);
}

QCoro::Task<> removeTreeOnWorker(QString dir)
{
    auto removing = threadHandOff::run([dir] { QDir(dir).removeRecursively(); });
    co_await std::move(removing);
}

QString underRoot(const QString &root, const QString &path)
{
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString cleanPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return cleanPath.startsWith(cleanRoot + u'/') ? cleanPath : QString();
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
        for (const QString &file : std::as_const(m_files)) {
            if (!m_root.isEmpty() && !underRoot(m_root, file).isEmpty() && QFileInfo::exists(file)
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
    QString known = VideoDubTexts::processing;
    if (status.status == u"Transcribing"_s)
        known = VideoDubTexts::recognising;
    else if (status.status == u"Synthesizing"_s)
        known = VideoDubTexts::synthesizing;
    else if (status.status == u"Mixing"_s)
        known = VideoDubTexts::mixing;
    return status.stage.isEmpty() ? known : sanitizeVideoDubError(std::optional<QString>(status.stage), known);
}

// The texts of a timeline as the screen may show them: a server's words, never its technical details.
VideoDubTimeline shownTimeline(VideoDubTimeline timeline)
{
    timeline.summary = sanitizePotentialUserVisibleText(timeline.summary);
    for (DubSegment &segment : timeline.segments) {
        segment.sourceText = sanitizePotentialUserVisibleText(segment.sourceText);
        segment.translatedText = sanitizePotentialUserVisibleText(segment.translatedText);
    }
    return timeline;
}

} // namespace

VideoDubController::VideoDubController(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::make_shared<Dependencies>(std::move(dependencies)))
    , m_segments(
          new VideoDubSegmentSync({tasksDir(), *m_deps->service, m_deps,
                                      [this](const QString &jobId) { return !m_closed && m_activeJobId == jobId; },
                                      [this] { return m_durationSeconds; }},
              this))
{
    connect(m_segments, &VideoDubSegmentSync::applied, this, &VideoDubController::showSegments);
    // An assembly that a closed page left running may end while this page waits to retry it.
    connect(&VideoDubAssemblies::instance(), &VideoDubAssemblies::ended, this, [this](const QString &jobId) {
        if (m_activeJobId == jobId)
            notify();
    });
}

VideoDubController::~VideoDubController()
{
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
    m_closed = true;
    m_pollTimer.cancel();
    disposePlayer();
    // Clean-up runs on after the screen is gone: it only touches files and the store.
    const std::optional<QString> prepared = std::exchange(m_preparedVideoPath, std::nullopt);
    if (prepared && ownsPath(*prepared))
        QFile::remove(*prepared);
    if (!m_activeJobId) {
        const std::optional<QString> kept = std::exchange(m_jobVideoPath, std::nullopt);
        if (kept && ownsPath(*kept))
            QFile::remove(*kept);
    }
    if (m_deps->service)
        m_deps->service->dispose();
}

bool VideoDubController::isDubbingLang(const QString &code)
{
    return code.toLower().split(u'-').first() == kDubbingLanguage;
}

bool VideoDubController::isSettled(VideoDubPhase phase)
{
    return phase == VideoDubPhase::Idle || phase == VideoDubPhase::Done || phase == VideoDubPhase::Error;
}

bool VideoDubController::canPickVideo() const
{
    // An active task's files belong to it: a pending assembly takes its kept source, so no other video comes in.
    return isSettled(m_phase) && !m_activeJobId;
}

bool VideoDubController::assemblyRunning() const
{
    return m_assembling || (m_activeJobId && VideoDubAssemblies::instance().running(*m_activeJobId));
}

bool VideoDubController::canLeave() const
{
    return isSettled(m_phase) || m_activeJobId.has_value();
}

void VideoDubController::setTargetLanguage(const QString &code)
{
    if (!isSettled(m_phase) || code != kDubbingLanguage)
        return;
    m_targetLanguage = code;
    notify();
}

void VideoDubController::setVoice(const QString &name)
{
    if (!isSettled(m_phase))
        return;
    m_voice = name;
    notify();
}

void VideoDubController::setStage(const QString &stage)
{
    m_stage = stage;
    notify();
}

QString VideoDubController::tasksDir() const
{
    return (m_deps->workspaceDir.isEmpty() ? m_deps->documentsDir : m_deps->workspaceDir) + u"/VideoDub/tasks"_s;
}

bool VideoDubController::ownsPath(const QString &path) const
{
    if (path.isEmpty())
        return false;
    if (!m_deps->documentsDir.isEmpty() && !underRoot(tasksDir(), path).isEmpty())
        return true;
    return !m_deps->temporaryDir.isEmpty() && !underRoot(m_deps->temporaryDir, path).isEmpty();
}

QCoro::Task<> VideoDubController::deleteOwnedFile(std::optional<QString> path)
{
    if (!path || !ownsPath(*path))
        co_return;
    try {
        if (QFileInfo::exists(*path) && !QFile::remove(*path))
            throw std::runtime_error("file not deleted");
    } catch (...) {
        logFailure(u"deleteFile"_s, std::current_exception());
    }
}

// ---- Server check -------------------------------------------------------------------------------------------------

QCoro::Task<> VideoDubController::initializeServer()
{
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
        for (VideoDubVoice &voice : m_voices)
            voice.label = sanitizePotentialUserVisibleText(voice.label);
        m_voice = voices.defaultVoice;
        notify();
        co_await restoreActiveTask();
    } catch (const VideoDubAuthRequiredException &) {
        if (!self)
            co_return;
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
    if (!self || !picked || picked->isEmpty() || !canPickVideo())
        co_return;
    const QString name = QFileInfo(*picked).fileName();

    disposePlayer();
    co_await deletePreparedVideo();
    co_await deleteActiveJobVideo();
    if (!self)
        co_return;

    QString prepared;
    try {
        prepared = co_await prepareVideoForProcessing(*picked, name);
    } catch (...) {
        if (self)
            fail(sanitizeVideoDubError(std::current_exception(), VideoDubTexts::videoReadFailed));
        co_return;
    }
    if (!self)
        co_return;

    double duration = 0.0;
    std::shared_ptr<VideoPlayer> player;
    if (m_deps->videoPlayers) {
        player = m_deps->videoPlayers(QUrl::fromLocalFile(prepared));
        try {
            QCoro::Task<> initializing = player->initialize();
            co_await std::move(initializing);
            duration = static_cast<double>(player->duration().count()) / 1000.0;
        } catch (...) {
            GlobalErrorHandler::startGuarded(player->dispose());
            player.reset();
            duration = 0.0;
        }
        if (!self) {
            if (player)
                GlobalErrorHandler::startGuarded(player->dispose());
            co_return;
        }
    }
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
    m_videoPath = prepared;
    m_videoName = name.isEmpty() ? QFileInfo(*picked).fileName() : name;
    m_durationSeconds = duration;
    m_player = player;
    m_outputPath.reset();
    m_timeline.reset();
    m_phase = VideoDubPhase::Idle;
    m_error.reset();
    notify();
}

QCoro::Task<QString> VideoDubController::prepareVideoForProcessing(QString path, QString displayName)
{
    const std::shared_ptr<Dependencies> kept = m_deps;
    if (!QFileInfo(path).isFile())
        throw VideoDubException(VideoDubTexts::videoNotFound);
    // No private folder: nothing is written at the root instead.
    if (m_deps->temporaryDir.isEmpty())
        throw VideoDubException(VideoDubTexts::videoReadFailed);
    const QString ext = extensionOf(displayName.trimmed().isEmpty() ? path : displayName);
    const QString target = m_deps->temporaryDir + u"/zelmora_videodub_sources/source_"_s
        + QString::number(m_deps->clock.nowLocal().toMSecsSinceEpoch()) + ext;
    QPointer self = this;
    co_await copyOnWorker(path, target);
    if (!self) {
        QFile::remove(target); // the page closed while the copy ran: nobody will use or delete it
        co_return target;
    }
    m_preparedVideoPath = target;
    co_return target;
}

QCoro::Task<> VideoDubController::deletePreparedVideo()
{
    co_await deleteOwnedFile(std::exchange(m_preparedVideoPath, std::nullopt));
}

QCoro::Task<> VideoDubController::deleteActiveJobVideo()
{
    const std::optional<QString> path = std::exchange(m_jobVideoPath, std::nullopt);
    m_taskSourcePath.reset();
    co_await deleteOwnedFile(path);
}

void VideoDubController::disposePlayer()
{
    if (std::shared_ptr<VideoPlayer> old = std::exchange(m_player, nullptr))
        GlobalErrorHandler::startGuarded(old->dispose());
}

// ---- Start sequence -----------------------------------------------------------------------------------------------

QCoro::Task<QString> VideoDubController::keepVideoUntilTaskFinishes(QString path)
{
    const std::shared_ptr<Dependencies> kept = m_deps;
    const QString target = tasksDir() + u"/source_"_s + QString::number(m_deps->clock.nowLocal().toMSecsSinceEpoch())
        + extensionOf(path);
    QPointer self = this;
    co_await copyOnWorker(path, target);
    if (!self) {
        QFile::remove(target); // the page closed before a job could keep it
        co_return target;
    }
    if (m_jobVideoPath && *m_jobVideoPath != target)
        co_await deleteOwnedFile(m_jobVideoPath);
    m_jobVideoPath = target;
    m_taskSourcePath = target;
    co_return target;
}

QCoro::Task<> VideoDubController::start()
{
    if (!m_videoPath || !isSettled(m_phase))
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    TemporaryFiles temporaryFiles(m_deps->temporaryDir);
    m_finalizationPending = false;
    m_phase = VideoDubPhase::Preparing;
    m_progress = 0.0;
    m_stage = VideoDubTexts::preparingTools;
    m_error.reset();
    notify();
    try {
        QCoro::Task<> checking = m_deps->service->ensureAvailable();
        co_await std::move(checking);
        if (!self)
            co_return;
        m_serverReady = true;
        m_serverError.reset();
        std::optional<VideoDubToolsManifest> manifest;
        try {
            QCoro::Task<VideoDubToolsManifest> fetching = m_deps->service->getToolsManifest();
            manifest = co_await std::move(fetching);
        } catch (...) {
            logFailure(u"toolsManifest"_s, std::current_exception());
        }
        if (!self)
            co_return;
        QCoro::Task<> readying = m_deps->media->ensureReady(manifest, [self](const ToolsProgress &progress) {
            if (!self)
                return;
            self->m_progress = progress.fraction;
            self->setStage(progress.label);
        });
        co_await std::move(readying);
        if (!self)
            co_return;
        if (m_durationSeconds <= 0.0) {
            try {
                QCoro::Task<double> probing = m_deps->media->probeDurationSeconds(*m_videoPath);
                const double probed = co_await std::move(probing);
                if (!self)
                    co_return;
                m_durationSeconds = probed;
            } catch (...) {
                logFailure(u"probeDuration"_s, std::current_exception());
            }
            if (!self)
                co_return;
        }
        if (!std::isfinite(m_durationSeconds) || m_durationSeconds <= 0.0)
            throw VideoDubException(VideoDubTexts::durationUnknown);

        m_taskSourcePath = m_videoPath;
        const QString kept = co_await keepVideoUntilTaskFinishes(*m_videoPath);
        if (!self)
            co_return;

        m_phase = VideoDubPhase::Extracting;
        m_progress = 0.0;
        setStage(VideoDubTexts::preparingAudio);
        if (m_deps->temporaryDir.isEmpty())
            throw VideoDubException(VideoDubTexts::jobStartFailed);
        const QString audioTarget = m_deps->temporaryDir + u"/vd_"_s
            + QString::number(m_deps->clock.nowLocal().toMSecsSinceEpoch()) + u".m4a"_s;
        temporaryFiles.add(audioTarget);
        QCoro::Task<QString> extracting = m_deps->media->extractAudio(kept, audioTarget);
        const QString audio = co_await std::move(extracting);
        temporaryFiles.add(audio);
        if (!self)
            co_return;

        m_phase = VideoDubPhase::Uploading;
        setStage(VideoDubTexts::uploading);
        const QString voice = isDubbingLang(m_targetLanguage) ? m_voice.value_or(QString()) : QString();
        QCoro::Task<QString> creating = m_deps->service->createJob(audio, m_targetLanguage, voice, m_durationSeconds);
        const QString jobId = co_await std::move(creating);
        if (!self)
            co_return;

        m_activeJobId = jobId;
        m_monitoringPaused = false;
        m_segments->ensureWorkspace(jobId);
        try {
            co_await saveActiveTask();
        } catch (...) {
            logFailure(u"saveTask"_s, std::current_exception());
        }
        if (!self)
            co_return;
        m_phase = VideoDubPhase::Processing;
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
    m_pollTimer.cancel();
    m_pollFailures = 0;
    // The timer first: a poll that ends at once (and stops polling) must find it to cancel.
    m_pollTimer = m_deps->clock.periodic(3s, [this, jobId] { GlobalErrorHandler::startGuarded(refreshJob(jobId)); });
    GlobalErrorHandler::startGuarded(refreshJob(jobId));
}

QCoro::Task<> VideoDubController::refreshJob(QString jobId)
{
    if (m_monitoringPaused || m_activeJobId != jobId || m_refreshing || m_closed)
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    m_refreshing = true;
    try {
        QCoro::Task<VideoDubJobStatus> asking = m_deps->service->getStatus(jobId);
        const VideoDubJobStatus status = co_await std::move(asking);
        if (!self)
            co_return;
        if (m_closed || m_activeJobId != jobId || m_monitoringPaused) {
            m_refreshing = false;
            co_return;
        }
        m_pollFailures = 0;
        m_progress = static_cast<double>(status.progress) / 100.0;
        m_stage = stageText(status);
        notify();
        co_await m_segments->sync(jobId);
        if (!self)
            co_return;
        // A cancel or a pause during the sync ends this poll: nothing it saw applies any more.
        if (m_closed || m_activeJobId != jobId || m_monitoringPaused) {
            m_refreshing = false;
            co_return;
        }
        if (status.isCompleted()) {
            m_pollTimer.cancel();
            co_await finalize(status);
            if (!self)
                co_return;
        } else if (status.isPaused()) {
            m_pollTimer.cancel();
            m_monitoringPaused = true;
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
        if (++m_pollFailures >= kMaxPollFailures) {
            m_pollTimer.cancel();
            m_monitoringPaused = true;
            GlobalErrorHandler::startGuarded(saveActiveTask());
            m_stage = VideoDubTexts::connectionStopped;
            m_error = sanitizeVideoDubError(error, VideoDubTexts::pressResumeWhenBack);
            notify();
        }
    }
    if (self)
        m_refreshing = false;
}

void VideoDubController::appLifecycleChanged(AppLifecycleState state)
{
    if (state == AppLifecycleState::Resumed && m_activeJobId && !m_monitoringPaused)
        GlobalErrorHandler::startGuarded(refreshJob(*m_activeJobId));
}

// ---- Pause, resume, cancel ----------------------------------------------------------------------------------------

QCoro::Task<> VideoDubController::toggleMonitoring()
{
    if (!m_activeJobId || m_actionBusy)
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    const QString jobId = *m_activeJobId;
    const bool resuming = m_monitoringPaused;
    m_actionBusy = true;
    notify();
    try {
        if (resuming) {
            QCoro::Task<VideoDubJobStatus> asking = m_deps->service->resumeJob(jobId);
            const VideoDubJobStatus status = co_await std::move(asking);
            if (!self)
                co_return;
            m_monitoringPaused = false;
            m_stage = status.stage.isEmpty()
                ? VideoDubTexts::checkingTask
                : sanitizeVideoDubError(std::optional<QString>(status.stage), VideoDubTexts::checkingTask);
            m_error.reset();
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
            m_monitoringPaused = true;
            m_stage = status.stage.isEmpty()
                ? VideoDubTexts::taskPaused
                : sanitizeVideoDubError(std::optional<QString>(status.stage), VideoDubTexts::taskPaused);
            m_error.reset();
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
            m_error = sanitizeVideoDubError(
                std::current_exception(), resuming ? VideoDubTexts::resumeFailed : VideoDubTexts::pauseFailed);
        }
    }
    if (!self)
        co_return;
    m_actionBusy = false;
    notify();
}

QCoro::Task<> VideoDubController::cancelActiveTask()
{
    // A running assembly reads the task's files: they are not deleted under it.
    if (!m_activeJobId || assemblyRunning())
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    const QString jobId = *m_activeJobId;
    bool confirmed = false;
    if (m_deps->confirmCancel) {
        QCoro::Task<bool> asking = m_deps->confirmCancel(m_dialogParent);
        confirmed = co_await std::move(asking);
    }
    if (!self || !confirmed || m_activeJobId != jobId || assemblyRunning())
        co_return;
    try {
        QCoro::Task<> deleting = m_deps->service->deleteJob(jobId);
        co_await std::move(deleting);
        if (!self)
            co_return;
        co_await clearActiveTask();
        if (!self)
            co_return;
        m_phase = VideoDubPhase::Idle;
        m_progress = 0.0;
        m_stage.clear();
        m_error.reset();
        if (m_videoPath && !QFileInfo::exists(*m_videoPath)) {
            m_videoPath.reset();
            m_videoName.reset();
            m_durationSeconds = 0.0;
        }
        notify();
    } catch (const VideoDubAuthRequiredException &) {
        if (self)
            GlobalErrorHandler::startGuarded(handleAuthRequired());
    } catch (...) {
        if (self) {
            m_error = sanitizeVideoDubError(std::current_exception(), VideoDubTexts::cancelFailed);
            notify();
        }
    }
}

// ---- Failure, sign-in, the stored task ----------------------------------------------------------------------------

void VideoDubController::fail(const QString &message)
{
    const std::optional<QString> noted = m_taskSourcePath;
    if (!m_activeJobId)
        GlobalErrorHandler::startGuarded(deleteActiveJobVideo());
    else
        GlobalErrorHandler::startGuarded(clearActiveTask());
    m_phase = VideoDubPhase::Error;
    m_error = message;
    if (m_videoPath && noted && *m_videoPath == *noted) {
        m_videoPath.reset();
        m_videoName.reset();
        m_durationSeconds = 0.0;
    }
    notify();
}

QCoro::Task<> VideoDubController::clearActiveTask()
{
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    m_pollTimer.cancel();
    m_activeJobId.reset();
    m_monitoringPaused = false;
    m_finalizationPending = false;
    notify();
    QCoro::Task<bool> clearing = m_deps->taskStore->clear();
    co_await std::move(clearing);
    if (!self)
        co_return;
    co_await deleteActiveJobVideo();
    if (!self)
        co_return;
    co_await deleteSegmentWorkspace();
}

QCoro::Task<> VideoDubController::saveActiveTask()
{
    const std::shared_ptr<Dependencies> kept = m_deps;
    if (!m_activeJobId || !m_taskSourcePath)
        co_return;
    VideoDubActiveTask task;
    task.jobId = *m_activeJobId;
    task.sourceVideoPath = *m_taskSourcePath;
    task.displayName = m_videoName.value_or(QFileInfo(*m_taskSourcePath).fileName());
    task.durationSeconds = m_durationSeconds;
    task.targetLanguage = m_targetLanguage;
    task.voice = m_voice;
    task.monitoringPaused = m_monitoringPaused;
    task.finalizationPending = m_finalizationPending;
    QCoro::Task<bool> saving = m_deps->taskStore->save(task);
    co_await std::move(saving);
}

QCoro::Task<> VideoDubController::handleAuthRequired()
{
    if (m_authPromptOpen)
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    m_authPromptOpen = true;
    m_checkingServer = false;
    m_serverReady = false;
    m_serverError.reset();
    m_phase = VideoDubPhase::Idle;
    m_error.reset();
    notify();
    bool signedIn = false;
    if (m_deps->onSignInRequired) {
        try {
            QCoro::Task<bool> asking = m_deps->onSignInRequired();
            signedIn = co_await std::move(asking);
        } catch (...) {
            signedIn = false;
        }
    }
    if (!self)
        co_return;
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
    if (m_restoring || m_activeJobId)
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
            task->sourceVideoPath = tasksDir() + u'/' + earlier.fileName();
        if (!QFileInfo(task->sourceVideoPath).isFile()) {
            QCoro::Task<bool> clearing = m_deps->taskStore->clear();
            co_await std::move(clearing);
            if (self)
                m_restoring = false;
            co_return;
        }
        m_activeJobId = task->jobId;
        m_taskSourcePath = task->sourceVideoPath;
        m_jobVideoPath = task->sourceVideoPath;
        m_monitoringPaused = task->monitoringPaused;
        m_finalizationPending = task->finalizationPending;
        // A page closed during its assembly leaves it running on these files: they stay as they are.
        const bool filesInUse = VideoDubAssemblies::instance().running(task->jobId);
        const QString workspace = m_segments->ensureWorkspace(task->jobId);
        if (!filesInUse)
            QFile::remove(workspace + u"/"_s + ProgressiveDubAssembler::kTrackName);
        m_videoPath = task->sourceVideoPath;
        m_videoName = task->displayName;
        m_durationSeconds = task->durationSeconds;
        m_targetLanguage = task->targetLanguage;
        m_voice = task->voice;
        if (task->finalizationPending) {
            m_phase = VideoDubPhase::Error;
            m_stage = VideoDubTexts::filesKept;
            m_error = VideoDubTexts::restoredPendingAssembly;
        } else {
            m_phase = VideoDubPhase::Processing;
            m_error.reset();
            m_stage = task->monitoringPaused ? VideoDubTexts::monitoringStopped : VideoDubTexts::checkingTask;
        }
        notify();
        if (!filesInUse) {
            co_await m_segments->restoreCached(task->jobId);
            if (!self)
                co_return;
            co_await m_segments->sync(task->jobId);
            if (!self)
                co_return;
        }
        // A cancel during the restore's sync leaves nothing to poll.
        if (m_activeJobId == task->jobId && !task->monitoringPaused && !task->finalizationPending && !filesInUse)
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
    const QList<DubSegment> segments = ProgressiveDubAssembler::timeline(m_segments->held());
    if (!segments.isEmpty())
        m_timeline = shownTimeline(VideoDubTimeline {QString(), segments});
    if (m_segments->total() > 0) {
        m_stage = VideoDubTexts::segmentCountPrefix + QString::number(m_segments->ready()) + u"/"_s
            + QString::number(m_segments->total()) + VideoDubTexts::segmentCountSuffix;
    }
    notify();
}

QCoro::Task<> VideoDubController::deleteSegmentWorkspace()
{
    const std::optional<QString> workspace = m_segments->clear();
    if (!workspace || !ownsPath(*workspace))
        co_return;
    try {
        co_await removeTreeOnWorker(*workspace);
    } catch (...) {
        logFailure(u"deleteWorkspace"_s, std::current_exception());
    }
}

// ---- Final assembly -----------------------------------------------------------------------------------------------

QCoro::Task<> VideoDubController::finalize(VideoDubJobStatus status)
{
    // Only the job this device created names files: a status reply's own id is never used.
    if (!m_activeJobId)
        co_return;
    const QString jobId = *m_activeJobId;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    // One assembly at a time over a job's files, in this page or in one closed before it finished.
    const std::shared_ptr<void> held = VideoDubAssemblies::instance().hold(jobId);
    if (!held) {
        m_finalizationPending = true;
        m_phase = VideoDubPhase::Error;
        setStage(VideoDubTexts::filesKept);
        co_return;
    }
    m_assembling = true;
    const auto assembled = qScopeGuard([self] {
        if (self)
            self->m_assembling = false;
    });
    try {
        m_finalizationPending = true;
        co_await saveActiveTask();
        if (!self)
            co_return;
        m_phase = VideoDubPhase::Finalizing;
        setStage(VideoDubTexts::preparing);
        try {
            QCoro::Task<VideoDubTimeline> asking = m_deps->service->getTimeline(jobId);
            VideoDubTimeline timeline = co_await std::move(asking);
            if (!self)
                co_return;
            m_timeline = shownTimeline(std::move(timeline));
        } catch (...) {
            if (!self)
                co_return;
            logFailure(u"getTimeline"_s, std::current_exception());
        }
        if (status.dubbingAvailable && status.hasAudio) {
            const std::optional<QString> source = m_taskSourcePath ? m_taskSourcePath : m_videoPath;
            const std::optional<VideoDubSegments> manifest = co_await m_segments->sync(jobId);
            if (!self)
                co_return;
            QList<VideoDubSegmentArtifact> ready;
            if (manifest) {
                for (const VideoDubSegmentArtifact &artifact : manifest->segments) {
                    if (artifact.ready)
                        ready << artifact;
                }
            } else {
                ready = m_segments->held();
            }
            if (ready.isEmpty() || ready.size() < m_segments->total()
                || (manifest && ready.size() < manifest->totalCount))
                throw VideoDubException(VideoDubTexts::segmentsIncomplete);
            if (!source)
                throw VideoDubException(VideoDubTexts::videoNotFound);
            const QString workspace = m_segments->ensureWorkspace(jobId);
            m_timeline = VideoDubTimeline {
                m_timeline ? m_timeline->summary : QString(), ProgressiveDubAssembler::timeline(ready)};
            m_progress = 0.96;
            setStage(VideoDubTexts::stretching);
            QDir().mkpath(m_deps->documentsDir + u"/VideoDub"_s);
            const QString output = m_deps->documentsDir + u"/VideoDub/dubbed_"_s + jobId + u".mp4"_s;
            const QString wav = workspace + u"/dubbed.wav"_s;
            setStage(VideoDubTexts::joiningAudio);
            QCoro::Task<QString> joining
                = m_segments->assembler().finalizeWav(wav, ready, workspace, m_durationSeconds);
            co_await std::move(joining);
            if (!self)
                co_return;
            QCoro::Task<QString> remuxing
                = m_deps->media->remux(*source, wav, output, m_timeline ? m_timeline->segments : QList<DubSegment>());
            co_await std::move(remuxing);
            if (!self)
                co_return;
            m_outputPath = output;
            disposePlayer();
            if (m_deps->videoPlayers) {
                std::shared_ptr<VideoPlayer> player = m_deps->videoPlayers(QUrl::fromLocalFile(output));
                try {
                    QCoro::Task<> initializing = player->initialize();
                    co_await std::move(initializing);
                    if (!self) {
                        GlobalErrorHandler::startGuarded(player->dispose());
                        co_return;
                    }
                    player->setLooping(false);
                    player->play();
                    m_player = player;
                } catch (...) {
                    if (!self)
                        co_return;
                    GlobalErrorHandler::startGuarded(player->dispose());
                }
            }
        }
        m_phase = VideoDubPhase::Done;
        m_progress = 1.0;
        setStage(status.dubbingAvailable ? VideoDubTexts::done : VideoDubTexts::subtitlesDone);
        try {
            QCoro::Task<> cleaning = m_deps->service->cleanupJobArtifacts(jobId);
            co_await std::move(cleaning);
        } catch (...) {
            if (!self)
                co_return;
            logFailure(u"cleanupJob"_s, std::current_exception());
        }
        if (!self)
            co_return;
        const std::optional<QString> noted = m_taskSourcePath;
        m_assembling = false; // the files are the task's to clear now
        co_await clearActiveTask();
        if (!self)
            co_return;
        if (m_videoPath && noted && *m_videoPath == *noted) {
            m_videoPath.reset();
            m_videoName.reset();
            m_durationSeconds = 0.0;
        }
        notify();
    } catch (const VideoDubAuthRequiredException &) {
        if (self) {
            m_assembling = false;
            GlobalErrorHandler::startGuarded(handleAuthRequired());
        }
    } catch (const VideoDubException &error) {
        if (!self)
            co_return;
        m_assembling = false;
        if (error.message().contains(VideoDubTexts::segmentsIncompleteMarker) && m_activeJobId) {
            m_phase = VideoDubPhase::Processing;
            m_stage = VideoDubTexts::redownloading;
            m_error = VideoDubTexts::segmentsRetryLater;
            notify();
            startPolling(jobId);
        } else {
            preserveFailedFinalization(std::current_exception());
        }
    } catch (...) {
        if (self) {
            m_assembling = false;
            preserveFailedFinalization(std::current_exception());
        }
    }
}

void VideoDubController::preserveFailedFinalization(std::exception_ptr error)
{
    m_pollTimer.cancel();
    m_finalizationPending = true;
    m_monitoringPaused = false;
    GlobalErrorHandler::startGuarded([](QPointer<VideoDubController> self) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->saveActiveTask();
        } catch (...) {
            logFailure(u"saveTask"_s, std::current_exception());
        }
    }(this));
    m_phase = VideoDubPhase::Error;
    m_stage = VideoDubTexts::filesKept;
    m_error = sanitizeVideoDubError(error) + VideoDubTexts::keepFilesSentence;
    notify();
}

QCoro::Task<> VideoDubController::retryFinalization()
{
    if (!m_activeJobId || m_actionBusy || assemblyRunning())
        co_return;
    QPointer self = this;
    const std::shared_ptr<Dependencies> kept = m_deps;
    const QString jobId = *m_activeJobId;
    m_actionBusy = true;
    m_phase = VideoDubPhase::Finalizing;
    m_stage = VideoDubTexts::retryingAssembly;
    m_error.reset();
    notify();
    try {
        co_await m_segments->restoreCached(jobId);
        if (!self)
            co_return;
        QCoro::Task<VideoDubJobStatus> asking = m_deps->service->getStatus(jobId);
        const VideoDubJobStatus status = co_await std::move(asking);
        if (!self)
            co_return;
        if (status.isCompleted()) {
            co_await finalize(status);
        } else if (status.isFailed() || status.isCancelled()) {
            fail(status.errorMessage.isEmpty() ? VideoDubTexts::jobCannotContinue
                                               : sanitizeVideoDubError(std::optional<QString>(status.errorMessage)));
        } else {
            m_finalizationPending = false;
            co_await saveActiveTask();
            if (!self)
                co_return;
            m_phase = VideoDubPhase::Processing;
            notify();
            startPolling(jobId);
        }
    } catch (const VideoDubAuthRequiredException &) {
        if (self)
            GlobalErrorHandler::startGuarded(handleAuthRequired());
    } catch (...) {
        if (self)
            preserveFailedFinalization(std::current_exception());
    }
    if (!self)
        co_return;
    m_actionBusy = false;
    notify();
}
