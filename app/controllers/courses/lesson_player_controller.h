#pragma once

#include "app/controllers/courses/lesson_player_opening.h"
#include "app/models/account/user_model.h"
#include "app/models/courses/content_comment.h"
#include "app/models/courses/content_play_model.h"
#include "app/models/courses/enrollment_status_response.h"
#include "app/models/media/media_progress_entry.h"
#include "app/platform/players/audio_player.h"
#include "app/platform/players/video_player.h"
#include "app/services/media/media_progress_service.h"
#include "app/utils/network/http_headers.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class Clock;
class HttpClient;
class MediaStreamAccessProbe;

// One event of the lesson for the recommendation service.
struct LessonPlayerEvent {
    QString contentId;
    QString contentType;
    QString eventType;
    QString source;
    // The metadata: the course and the lesson's title.
    QString courseId;
    QString courseTitle;
    QString contentTitle;
    std::optional<qint64> percent {};
    std::optional<qint64> seconds {};
};

// The report of a failed run for the back end's error log.
struct LessonErrorReport {
    QString message;
    QString type;
    QString screen;
    QString stackTrace;
    // In the order they are sent.
    std::vector<std::pair<QString, QString>> additionalInfo;
};

// A message the lesson page shows in a snack bar.
struct LessonPlayerNotice {
    enum class Tone { Info, Success, Error };
    Tone tone = Tone::Info;
    QString text;
    std::chrono::milliseconds duration {2000};
};

// The lesson's comments and the enrolment the page offers beside the player.
struct LessonDiscussionSources {
    std::function<QCoro::Task<QList<ContentComment>>(QString contentId)> comments;
    std::function<QCoro::Task<ContentComment>(QString text, QString contentId)> addComment;
    std::function<QCoro::Task<>(QString commentId)> likeComment;
    std::function<QCoro::Task<>(QString commentId)> unlikeComment;
    // True, or a failure with the Kazakh text of the refusal.
    std::function<QCoro::Task<bool>(QString courseId, std::optional<QString> password)> enroll;
};

// The lesson player without widgets: one initialisation run at a time (play information, access, the one media
// address, a video or an audio player with their limits, the stream checks that explain a failed video), the player
// card's state and controls, minimising by scrolling, failures and their report, resuming, saving progress, events
// and the move to the next audio lesson. It keeps itself alive while a wait of its own is pending, so a run that
// outlives the page ends quietly; after dispose() nothing reaches the page.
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

    // What the page's state is made of; each function answers while the sources live.
    struct Sources {
        std::function<QCoro::Task<std::optional<ContentPlayModel>>(QString courseId, QString contentId)> playInfo;
        std::function<QCoro::Task<std::optional<UserModel>>()> currentUser;
        std::function<QCoro::Task<std::optional<QString>>()> authToken;
        std::function<QCoro::Task<EnrollmentStatusResponse>(QString courseId)> enrollmentStatus;
        std::function<QCoro::Task<std::optional<MediaProgressEntry>>(QString courseId, QString contentId)> loadProgress;
        std::function<QCoro::Task<>(MediaProgressUpdate update)> saveProgress;
        std::function<QCoro::Task<>(LessonPlayerEvent event)> trackEvent;
        std::function<QCoro::Task<bool>(LessonErrorReport report)> reportError;
        std::function<QCoro::Task<HttpHeaders>(QUrl uri, std::optional<QString> token, QString userAgent)>
            playbackHeaders;
        // The plain client of the video preflight, and the routing client of one range probe.
        std::function<std::unique_ptr<HttpClient>()> preflightClient;
        std::function<std::unique_ptr<HttpClient>()> probeClient;
        std::function<std::unique_ptr<MediaStreamAccessProbe>()> streamProbe;
        // The stream relay: the loopback address a player opens for a source, and forgetting it.
        std::function<std::optional<QUrl>(QUrl source, HttpHeaders headers)> openRelay;
        std::function<void(QUrl relayUrl)> closeRelay;
        VideoPlayerFactory videoPlayers;
        AudioPlayerFactory audioPlayers;
        // Cleans failure text from outside before the user reads it.
        std::function<QString(const QString &)> sanitize;
        QString primaryBaseUrl;
        QString regionalHttpBase;
        std::function<void()> dispose {};
        LessonDiscussionSources discussion {};
    };

    // What the page does for the controller.
    struct Page {
        std::function<void(LessonPlayerNotice notice)> notify;
        // Replaces this page with the player of another lesson.
        std::function<void(LessonPlayerOpening next)> replaceWith;
    };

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
    std::optional<CourseContent> resolveNextAudioContent() const;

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
    const QString &videoPreflightSummary() const { return m_videoPreflightSummary; }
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
    QCoro::Task<> preflightVideoStream(QString url, std::optional<QString> token);
    QCoro::Task<> probeRangeSupport(QUrl uri, HttpHeaders headers);
    QCoro::Task<> restorePlaybackPosition();
    QCoro::Task<> releasePlayers();
    // Lets go of the relay paths of the players, with the session headers they hold.
    void closeRelays();
    void requireOpenable(const QString &url) const;
    void handleRunFailure(std::exception_ptr error);
    void mark(const QString &step);
    void trackMediaOpen();
    void sendEvent(QString eventType, QString source, std::optional<qint64> percent, std::optional<qint64> seconds);
    QString contentType() const;
    qint64 knownDurationSeconds() const;
    void update();
    bool mounted() const { return !m_disposed; }

    std::shared_ptr<Sources> m_sources;
    Clock &m_clock;
    LessonPlayerOpening m_opening;
    Page m_page;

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
    QString m_videoPreflightSummary = QStringLiteral("not-run");
    bool m_hasAccess = false;
    bool m_accessGrantedByServer = false;
    bool m_autoAdvanceStarted = false;
    bool m_completionTracked = false;
    std::optional<qint64> m_lastSavedPositionSeconds;
    std::optional<qint64> m_lastProgressEventSeconds;
    std::optional<MediaProgressEntry> m_resumeEntry;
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
