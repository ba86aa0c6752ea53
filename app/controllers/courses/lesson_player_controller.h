#pragma once

#include "app/controllers/courses/lesson_player_sources.h"
#include "app/controllers/courses/lesson_progress_tracker.h"
#include "app/controllers/courses/lesson_stream_check.h"
#include "app/platform/players/audio_player.h"
#include "app/platform/players/video_player.h"

#include <QObject>
#include <QStringList>
#include <exception>

class Clock;

// The lesson player without widgets: one initialisation run at a time (play information, access, the one media
// address, a video or an audio player with their limits), the player card's state and controls, minimising by
// scrolling, failures and their report, and the move to the next audio lesson. The stream checks that explain a
// failed video are `LessonStreamCheck`'s, resuming, saving progress and events `LessonProgressTracker`'s. It keeps
// itself alive while a wait of its own is pending, so a run that outlives the page ends quietly; after dispose()
// nothing reaches the page.
class LessonPlayerController : public QObject, public std::enable_shared_from_this<LessonPlayerController> {
    Q_OBJECT

public:
    static constexpr int kPlayInfoAttempts = 3;
    static constexpr std::chrono::milliseconds kPlayInfoPauses[]
        = {std::chrono::milliseconds(300), std::chrono::milliseconds(600)};
    static constexpr int kVideoAttempts = 2;
    static constexpr std::chrono::seconds kVideoInitLimit {60};
    static constexpr std::chrono::seconds kStreamCheckLimit {15};
    static constexpr qsizetype kProbeBytes = 8192;
    static constexpr std::chrono::seconds kSeekStep {15};
    static constexpr int kMinimizeScroll = 30;
    static constexpr int kRestoreScroll = 20;

    using Sources = LessonPlayerSources;
    using Page = LessonPlayerPage;

    LessonPlayerController(Sources sources, Clock &clock, LessonPlayerOpening opening);
    ~LessonPlayerController() override;

    void setPage(Page page) { m_page = std::move(page); }
    // Starts loading the user and the first run, without waiting.
    void initState();
    // Saves the progress once more and releases the players and the services; idempotent.
    void dispose();

    QCoro::Task<> loadCurrentUser();
    QCoro::Task<> loadEnrollmentStatus();
    // One run, unless one is running.
    QCoro::Task<> initializePlayer();

    // The player card's controls; without a player they do nothing.
    void togglePlay();
    void seekTo(std::chrono::milliseconds position);
    void seekBack();
    void seekForward();
    void setSpeed(double speed);
    void minimize();
    // One scroll notification of the page at `offset` logical pixels.
    void onScroll(double offset);
    // The application went to the background (true) or came back (false).
    void applicationHidden(bool hidden);
    QCoro::Task<> sendErrorReport();

    // The players' callbacks.
    void videoChanged();
    void audioPlaying(bool playing);
    void audioProcessingState(AudioPlayer::ProcessingState state);
    void audioDuration(std::optional<std::chrono::milliseconds> duration);
    void audioPosition(std::chrono::milliseconds position);

    // Progress and events.
    std::optional<qint64> resolveResumePosition() const;
    void syncPlaybackProgress(std::chrono::milliseconds position, bool force = false, bool isCompleted = false);
    void trackCompletionIfNeeded(std::chrono::milliseconds position);
    void handleAudioPlaybackCompleted();

    const LessonPlayerOpening &opening() const { return m_opening; }
    bool isLoading() const { return m_isLoading; }
    bool hasError() const { return m_hasError; }
    const QString &errorMessage() const { return m_errorMessage; }
    const QString &errorDetails() const { return m_errorDetails; }
    bool isAccessDenied() const { return m_isAccessDenied; }
    const QString &accessDeniedMessage() const { return m_accessDeniedMessage; }
    bool isPlaying() const { return m_isPlaying; }
    std::chrono::milliseconds duration() const { return m_duration; }
    std::chrono::milliseconds position() const { return m_position; }
    double playbackSpeed() const { return m_playbackSpeed; }
    bool playAsVideo() const { return m_playAsVideo; }
    bool isPlayerMinimized() const { return m_isPlayerMinimized; }
    bool hasAccess() const { return m_hasAccess; }
    bool isInitializingPlayer() const { return m_isInitializingPlayer; }
    const std::optional<UserModel> &currentUser() const { return m_currentUser; }
    const std::optional<EnrollmentStatusResponse> &enrollmentStatus() const { return m_enrollmentStatus; }
    const QString &resolvedMediaUrlForLog() const { return m_resolvedMediaUrlForLog; }
    const QString &videoPreflightSummary() const { return m_streamCheck.summary(); }
    const QString &initTimeline() const { return m_initTimeline; }
    VideoPlayer *videoPlayer() const { return m_video.get(); }
    // Shared, so a view may keep drawing a player the next run has already let go of.
    std::shared_ptr<VideoPlayer> sharedVideoPlayer() const { return m_video; }
    bool hasAudioPlayer() const { return m_audio != nullptr; }
    // The video's controls layer exists: autoplay started and the view draws the player.
    bool shouldUseVideoPlayer() const;
    double currentAspectRatio() const;
    static QString formatDuration(std::chrono::milliseconds duration);
    // Failure text from outside, cleaned for the user.
    QString sanitize(const QString &text) const;

signals:
    void changed();

private:
    QCoro::Task<> initializePlayerInternal();
    QCoro::Task<std::optional<ContentPlayModel>> fetchPlayInfo();
    QString chooseMediaAddress(const std::optional<ContentPlayModel> &info) const;
    QCoro::Task<> initializeVideoPlayer(QString url);
    QCoro::Task<> initializeAudioPlayer(QString url);
    QCoro::Task<> restorePlaybackPosition();
    QCoro::Task<> releasePlayers();
    // Lets go of the relay paths of the players, with the session headers they hold.
    void closeRelays();
    void requireOpenable(const QString &url) const;
    void handleRunFailure(std::exception_ptr error);
    void mark(const QString &step);
    void trackMediaOpen();
    void update();
    bool mounted() const { return !m_disposed; }

    std::shared_ptr<Sources> m_sources;
    Clock &m_clock;
    LessonPlayerOpening m_opening;
    Page m_page;
    LessonStreamCheck m_streamCheck;
    LessonProgressTracker m_progress;

    std::shared_ptr<VideoPlayer> m_video;
    QUrl m_videoRelay;
    bool m_videoControlsReady = false;
    std::shared_ptr<AudioPlayer> m_audio;
    QUrl m_audioRelay;
    std::vector<Subscription> m_playerSubscriptions;

    bool m_playAsVideo = false;
    bool m_isLoading = true;
    bool m_hasError = false;
    QString m_errorMessage;
    QString m_errorDetails;
    bool m_isPlaying = false;
    std::chrono::milliseconds m_duration {0};
    std::chrono::milliseconds m_position {0};
    double m_playbackSpeed = 1.0;
    std::optional<UserModel> m_currentUser;
    bool m_isPlayerMinimized = false;
    double m_lastScrollOffset = 0;
    QString m_resolvedMediaUrlForLog = QStringLiteral("empty");
    bool m_hasAccess = false;
    bool m_accessGrantedByServer = false;
    bool m_autoAdvanceStarted = false;
    bool m_isAccessDenied = false;
    QString m_accessDeniedMessage;
    std::optional<EnrollmentStatusResponse> m_enrollmentStatus;
    bool m_isInitializingPlayer = false;
    QString m_initTimeline;
    qint64 m_runStartMicros = 0;
    // The step the run is in and the failures it replaced, for the report's trace.
    QString m_runStep;
    QStringList m_nestedFailures;
    bool m_started = false;
    bool m_disposed = false;
};
