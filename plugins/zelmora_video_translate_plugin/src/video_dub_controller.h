#pragma once

#include "app/platform/players/video_player.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/utils/async/clock_timer.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_segment_artifact.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_segment_sync.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_state.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_timeline.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_voices.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class FileDialogs;
class MediaTools;
class QWidget;
class VideoDubFinalizer;
class VideoDubJobClient;
class VideoDubSourceFiles;
class VideoDubTaskStore;
struct VideoDubJobStatus;
struct VideoDubSegments;

// The state of the dubbing screen without its widgets: the server check, the picked video, the start sequence,
// polling every 3 s, pause, resume, cancel, the segments fetched as they become ready and the task kept across
// restarts. The final assembly and its retry are `VideoDubFinalizer`'s, the copies of the video
// `VideoDubSourceFiles`'. The screen draws it and redraws on `changed`. Work that ends after the controller is gone
// changes nothing.
class VideoDubController : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        std::unique_ptr<VideoDubJobClient> service;
        std::unique_ptr<MediaTools> media;
        std::unique_ptr<VideoDubTaskStore> taskStore;
        FileDialogs &fileDialogs;
        VideoPlayerFactory videoPlayers;
        Clock &clock;
        // The user's documents folder: the dubbed videos go to "VideoDub" under it.
        QString documentsDir;
        // The per-user private folder for the prepared copies and the extracted sound.
        QString temporaryDir;
        // Lets the user sign in; true when signed in afterwards.
        std::function<QCoro::Task<bool>()> onSignInRequired {};
        // Asks, over the window, whether the active task may be cancelled.
        std::function<QCoro::Task<bool>(QWidget *window)> confirmCancel {};
        // Leaves the screen (after a refused sign-in).
        std::function<void()> leave {};
        // The program's own folder for the jobs' working files ("VideoDub/tasks" under it); empty: documentsDir.
        QString workspaceDir {};
    };

    static inline const QString kDubbingLanguage = QStringLiteral("kk");

    explicit VideoDubController(Dependencies dependencies, QObject *parent = nullptr);
    ~VideoDubController() override;

    // Starts the server check (and the restore of a stored task after it).
    void open();
    // The window the file picker opens over.
    void setDialogParent(QWidget *parent) { m_dialogParent = parent; }
    void setLeave(std::function<void()> leave) { m_deps->leave = std::move(leave); }

    QCoro::Task<> initializeServer();
    QCoro::Task<> pickVideo();
    QCoro::Task<> start();
    QCoro::Task<> toggleMonitoring();
    QCoro::Task<> cancelActiveTask();
    QCoro::Task<> retryFinalization();
    void setTargetLanguage(const QString &code);
    void setVoice(const QString &name);
    void appLifecycleChanged(AppLifecycleState state);
    // Leaving is allowed in a settled phase or once the job exists.
    bool canLeave() const;
    // A video may be picked in a settled phase while no task is active (a pending assembly keeps its source).
    bool canPickVideo() const;
    // The active job's final assembly runs, here or in a page closed before it ended: its files are not to be
    // touched, and no second assembly starts.
    bool assemblyRunning() const;
    // Ends the screen's work; the server job, the stored task and its files stay for the next opening.
    void close();

    static bool isDubbingLang(const QString &code);
    static bool isSettled(VideoDubPhase phase);

    bool checkingServer() const { return m_checkingServer; }
    bool serverReady() const { return m_serverReady; }
    std::optional<QString> serverError() const { return m_serverError; }
    QString targetLanguage() const { return m_targetLanguage; }
    const QList<VideoDubVoice> &voices() const { return m_voices; }
    std::optional<QString> voice() const { return m_voice; }
    std::optional<QString> videoPath() const { return m_state.videoPath; }
    std::optional<QString> videoName() const { return m_state.videoName; }
    double durationSeconds() const { return m_state.durationSeconds; }
    VideoDubPhase phase() const { return m_state.phase; }
    double progress() const { return m_state.progress; }
    QString stage() const { return m_state.stage; }
    std::optional<QString> error() const { return m_state.error; }
    const std::optional<VideoDubTimeline> &timeline() const { return m_state.timeline; }
    std::optional<QString> outputPath() const { return m_state.outputPath; }
    std::shared_ptr<VideoPlayer> player() const { return m_state.player; }
    std::optional<QString> activeJobId() const { return m_state.activeJobId; }
    bool monitoringPaused() const { return m_state.monitoringPaused; }
    bool actionBusy() const { return m_state.actionBusy; }
    bool finalizationPending() const { return m_state.finalizationPending; }
    bool polling() const { return m_pollTimer.isActive(); }
    int pollFailures() const { return m_pollFailures; }
    qint64 segmentTotal() const { return m_segments->total(); }
    qint64 segmentReady() const { return m_segments->ready(); }
    std::optional<QString> segmentWorkspace() const { return m_segments->workspace(); }

    // ---- the steps the final assembly takes with the rest of the job ----
    void startPolling(const QString &jobId);
    void stopPolling() { m_pollTimer.cancel(); }
    QCoro::Task<> handleAuthRequired();
    void fail(const QString &message);
    QCoro::Task<> clearActiveTask();
    QCoro::Task<> saveActiveTask();
    void disposePlayer();
    void setStage(const QString &stage);
    void notify() { emit changed(); }

signals:
    void changed();

private:
    QCoro::Task<> refreshJob(QString jobId);
    QCoro::Task<> restoreActiveTask();
    // The held segments as the timeline and the segment count line.
    void showSegments();
    QCoro::Task<> deleteSegmentWorkspace();

    // Shared with every running step, so a request still out when the controller goes finishes on live clients.
    std::shared_ptr<Dependencies> m_deps;
    // Before the segments, whose workspaces lie in its tasks folder.
    VideoDubSourceFiles *m_files;
    VideoDubSegmentSync *m_segments;
    QWidget *m_dialogParent = nullptr;
    bool m_closed = false;

    bool m_checkingServer = true;
    bool m_serverReady = false;
    std::optional<QString> m_serverError;
    QString m_targetLanguage = kDubbingLanguage;
    QList<VideoDubVoice> m_voices;
    std::optional<QString> m_voice;
    VideoDubState m_state;
    ClockTimer m_pollTimer;
    int m_pollFailures = 0;
    bool m_authPromptOpen = false;
    bool m_restoring = false;
    bool m_refreshing = false;
    std::unique_ptr<VideoDubFinalizer> m_finalizer;
};
