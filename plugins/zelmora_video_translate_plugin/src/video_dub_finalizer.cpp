/*
 * Turns a finished server job into a playable dubbed video and decides what is kept when a step
 * fails. The main path takes hold of the job's files, saves the task, fetches the timeline, syncs
 * the segments, joins them into a WAV, remuxes it with the source, starts a player, and then
 * cleans up the job and the task. A retry restores cached segments, asks for the job's status and
 * goes back into that path, to polling or to a failure. State is shared with the controller, which
 * can vanish during a wait, so it is checked again before members are used.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_finalizer.h"

#include "app/config/installed_sanitizers.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "plugins/zelmora_video_translate_plugin/src/media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/progressive_dub_assembler.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_assemblies.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_diagnostics.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_client.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_status.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_source_files.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QScopeGuard>
#include <QUrl>

using namespace Qt::StringLiterals;

VideoDubFinalizer::VideoDubFinalizer(VideoDubController &dub, VideoDubState &state,
    std::shared_ptr<VideoDubController::Dependencies> deps, VideoDubSegmentSync &segments, VideoDubSourceFiles &files)
    : m_dub(dub)
    , m_state(state)
    , m_deps(std::move(deps))
    , m_segments(segments)
    , m_files(files)
{
}

QCoro::Task<> VideoDubFinalizer::finalize(VideoDubJobStatus status)
{
    // Only the job this device created names files: a status reply's own id is never used.
    if (!m_state.activeJobId)
        co_return;
    const QString jobId = *m_state.activeJobId;
    // Stands for the life of this object and the state as well: after a wait, members may be read
    // only once this pointer is found non-null.
    QPointer<VideoDubController> self = &m_dub;
    // Keeps the service and media clients alive in the coroutine frame if the page closes while
    // one of their calls is running.
    const std::shared_ptr<VideoDubController::Dependencies> kept = m_deps;
    // One assembly at a time over a job's files, in this page or in one closed before it finished.
    const std::shared_ptr<void> held = VideoDubAssemblies::instance().hold(jobId);
    // Another assembly owns the files, so this run leaves them alone and only marks the finalizing
    // as still owed. It returns before `m_assembling` is set, so that flag stays as it was.
    if (!held) {
        m_state.finalizationPending = true;
        m_state.phase = VideoDubPhase::Error;
        m_dub.setStage(VideoDubTexts::filesKept);
        co_return;
    }
    m_assembling = true;
    // Lowers the flag on every way out, early returns included. Locals are destroyed in reverse
    // order, so this happens before the hold on the job is released.
    const auto assembled = qScopeGuard([self, this] {
        if (self)
            m_assembling = false;
    });
    try {
        // Set before the save, so the task is stored at a point where the state already says that
        // assembly is owed.
        m_state.finalizationPending = true;
        co_await m_dub.saveActiveTask();
        if (!self)
            co_return;
        m_state.phase = VideoDubPhase::Finalizing;
        m_dub.setStage(VideoDubTexts::preparing);
        try {
            QCoro::Task<VideoDubTimeline> asking = m_deps->service->getTimeline(jobId);
            VideoDubTimeline timeline = co_await std::move(asking);
            if (!self)
                co_return;
            m_state.timeline = videoDubShownTimeline(std::move(timeline));
        } catch (...) {
            if (!self)
                co_return;
            // A failed timeline request does not stop the assembly. With audio, the segment list
            // is rebuilt from the artifacts below and the summary stays what the state already
            // held.
            qDebug().noquote() << videoDubLogError(u"getTimeline"_s, std::current_exception());
        }
        if (status.dubbingAvailable && status.hasAudio) {
            // The task's own source wins over the video now chosen on the screen, since the two
            // can differ.
            const std::optional<QString> source
                = m_files.taskSourcePath() ? m_files.taskSourcePath() : m_state.videoPath;
            const std::optional<VideoDubSegments> manifest = co_await m_segments.sync(jobId);
            if (!self)
                co_return;
            QList<VideoDubSegmentArtifact> ready;
            if (manifest) {
                for (const VideoDubSegmentArtifact &artifact : manifest->segments) {
                    if (artifact.ready)
                        ready << artifact;
                }
            } else {
                // With no manifest from the sync, the segments already held have to do; the count
                // check below still applies to them.
                ready = m_segments.held();
            }
            // The track is built only from a full set: with a total of 12, 11 ready segments
            // throw. The handler below tells this case by a marker in the message, so the wording
            // of that text steers the control flow.
            if (ready.isEmpty() || ready.size() < m_segments.total()
                || (manifest && ready.size() < manifest->totalCount))
                throw VideoDubException(VideoDubTexts::segmentsIncomplete);
            if (!source)
                throw VideoDubException(VideoDubTexts::videoNotFound);
            const QString workspace = m_segments.ensureWorkspace(jobId);
            // Rebuilt from the very segments that are joined, so the shown lines and the audio
            // come from one list; only the summary is carried over.
            m_state.timeline = VideoDubTimeline {
                m_state.timeline ? m_state.timeline->summary : QString(), ProgressiveDubAssembler::timeline(ready)};
            m_state.progress = 0.96;
            m_dub.setStage(VideoDubTexts::stretching);
            QDir().mkpath(m_deps->documentsDir + u"/VideoDub"_s);
            // Named by the job alone, so a retry of the same job aims at the same file.
            const QString output = m_deps->documentsDir + u"/VideoDub/dubbed_"_s + jobId + u".mp4"_s;
            const QString wav = workspace + u"/dubbed.wav"_s;
            m_dub.setStage(VideoDubTexts::joiningAudio);
            QCoro::Task<QString> joining
                = m_segments.assembler().finalizeWav(wav, ready, workspace, m_state.durationSeconds);
            co_await std::move(joining);
            if (!self)
                co_return;
            QCoro::Task<QString> remuxing = m_deps->media->remux(
                *source, wav, output, m_state.timeline ? m_state.timeline->segments : QList<DubSegment>());
            co_await std::move(remuxing);
            if (!self)
                co_return;
            // Published only after the remux has finished, so the state does not point at a file
            // still being written.
            m_state.outputPath = output;
            m_dub.disposePlayer();
            if (m_deps->videoPlayers) {
                std::shared_ptr<VideoPlayer> player = m_deps->videoPlayers(QUrl::fromLocalFile(output));
                // The video already exists here, so a player that fails to start is dropped and
                // the job still ends as done, without playback.
                try {
                    QCoro::Task<> initializing = player->initialize();
                    co_await std::move(initializing);
                    if (!self) {
                        // The page has gone and the state never received this player, so it is
                        // disposed of here.
                        GlobalErrorHandler::startGuarded(player->dispose());
                        co_return;
                    }
                    player->setLooping(false);
                    player->play();
                    m_state.player = player;
                } catch (...) {
                    if (!self)
                        co_return;
                    GlobalErrorHandler::startGuarded(player->dispose());
                }
            }
        }
        // A job without dubbing or audio arrives here directly, having skipped the assembly; the
        // stage text then depends on whether dubbing was available.
        m_state.phase = VideoDubPhase::Done;
        m_state.progress = 1.0;
        m_dub.setStage(status.dubbingAvailable ? VideoDubTexts::done : VideoDubTexts::subtitlesDone);
        // Cleaning up on the server is optional for the result: a failure is logged and the
        // finished video stands.
        try {
            QCoro::Task<> cleaning = m_deps->service->cleanupJobArtifacts(jobId);
            co_await std::move(cleaning);
        } catch (...) {
            if (!self)
                co_return;
            qDebug().noquote() << videoDubLogError(u"cleanupJob"_s, std::current_exception());
        }
        if (!self)
            co_return;
        // Read before the task is cleared, because the comparison afterwards needs the task's
        // path.
        const std::optional<QString> noted = m_files.taskSourcePath();
        m_assembling = false; // the files are the task's to clear now
        co_await m_dub.clearActiveTask();
        if (!self)
            co_return;
        // The chosen video is forgotten only if it is the one this task used. A different video
        // picked in the meantime keeps its path, name and duration.
        if (m_state.videoPath && noted && *m_state.videoPath == *noted) {
            m_state.videoPath.reset();
            m_state.videoName.reset();
            m_state.durationSeconds = 0.0;
        }
        m_dub.notify();
    } catch (const VideoDubAuthRequiredException &) {
        // Must stand before the VideoDubException handler, as this type derives from it and would
        // be caught there instead.
        if (self) {
            // The scope guard runs only when the coroutine ends, so the flag is lowered by hand
            // before the controller is called.
            m_assembling = false;
            GlobalErrorHandler::startGuarded(m_dub.handleAuthRequired());
        }
    } catch (const VideoDubException &error) {
        if (!self)
            co_return;
        m_assembling = false;
        // Missing segments are not a final failure: the job goes back to processing and polling,
        // with a note that a retry follows.
        if (error.message().contains(VideoDubTexts::segmentsIncompleteMarker) && m_state.activeJobId) {
            m_state.phase = VideoDubPhase::Processing;
            m_state.stage = VideoDubTexts::redownloading;
            m_state.error = VideoDubTexts::segmentsRetryLater;
            m_dub.notify();
            m_dub.startPolling(jobId);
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

// Keeps the job for a later retry: polling stops, the pending flag is set and saved, and the user
// sees the cleaned error with the sentence about the kept files. It starts the save without
// awaiting it, because co_await is not allowed inside the catch handlers that call it.
void VideoDubFinalizer::preserveFailedFinalization(std::exception_ptr error)
{
    m_dub.stopPolling();
    m_state.finalizationPending = true;
    m_state.monitoringPaused = false;
    // The pointer is a parameter rather than a capture: parameters are copied into the coroutine
    // frame, while captures would die with this temporary lambda at the first suspension.
    GlobalErrorHandler::startGuarded([](QPointer<VideoDubController> self) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->saveActiveTask();
        } catch (...) {
            // A failed save is only logged, so it cannot replace the error that led here.
            qDebug().noquote() << videoDubLogError(u"saveTask"_s, std::current_exception());
        }
    }(&m_dub));
    m_state.phase = VideoDubPhase::Error;
    m_state.stage = VideoDubTexts::filesKept;
    m_state.error = sanitizeVideoDubError(error) + VideoDubTexts::keepFilesSentence;
    m_dub.notify();
}

QCoro::Task<> VideoDubFinalizer::retryFinalization()
{
    // Refuses to start without a job, during another action or while an assembly runs, so two runs
    // do not change the same state.
    if (!m_state.activeJobId || m_state.actionBusy || m_dub.assemblyRunning())
        co_return;
    QPointer<VideoDubController> self = &m_dub;
    const std::shared_ptr<VideoDubController::Dependencies> kept = m_deps;
    const QString jobId = *m_state.activeJobId;
    m_state.actionBusy = true;
    m_state.phase = VideoDubPhase::Finalizing;
    m_state.stage = VideoDubTexts::retryingAssembly;
    m_state.error.reset();
    m_dub.notify();
    try {
        // Comes before finalize, which falls back on the held segments when the sync yields no
        // manifest.
        co_await m_segments.restoreCached(jobId);
        if (!self)
            co_return;
        QCoro::Task<VideoDubJobStatus> asking = m_deps->service->getStatus(jobId);
        const VideoDubJobStatus status = co_await std::move(asking);
        if (!self)
            co_return;
        if (status.isCompleted()) {
            // finalize deals with its own failures and returns normally, so the handlers below
            // serve the other steps of the retry.
            co_await finalize(status);
        } else if (status.isFailed() || status.isCancelled()) {
            m_dub.fail(status.errorMessage.isEmpty()
                    ? VideoDubTexts::jobCannotContinue
                    : sanitizeVideoDubError(std::optional<QString>(status.errorMessage)));
        } else {
            // The server is still working, so nothing is owed yet: the flag is dropped and saved
            // before polling resumes.
            m_state.finalizationPending = false;
            co_await m_dub.saveActiveTask();
            if (!self)
                co_return;
            m_state.phase = VideoDubPhase::Processing;
            m_dub.notify();
            m_dub.startPolling(jobId);
        }
    } catch (const VideoDubAuthRequiredException &) {
        if (self)
            GlobalErrorHandler::startGuarded(m_dub.handleAuthRequired());
    } catch (...) {
        if (self)
            preserveFailedFinalization(std::current_exception());
    }
    // Success and both handlers meet here, so the busy flag is released in each case. The earlier
    // returns after it was set are taken only when the controller is gone.
    if (!self)
        co_return;
    m_state.actionBusy = false;
    m_dub.notify();
}
