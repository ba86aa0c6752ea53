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

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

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

// What the page's state is made of; each function answers while the sources live.
struct LessonPlayerSources {
    std::function<QCoro::Task<std::optional<ContentPlayModel>>(QString courseId, QString contentId)> playInfo;
    std::function<QCoro::Task<std::optional<UserModel>>()> currentUser;
    std::function<QCoro::Task<std::optional<QString>>()> authToken;
    std::function<QCoro::Task<EnrollmentStatusResponse>(QString courseId)> enrollmentStatus;
    std::function<QCoro::Task<std::optional<MediaProgressEntry>>(QString courseId, QString contentId)> loadProgress;
    std::function<QCoro::Task<>(MediaProgressUpdate update)> saveProgress;
    std::function<QCoro::Task<>(LessonPlayerEvent event)> trackEvent;
    std::function<QCoro::Task<bool>(LessonErrorReport report)> reportError;
    std::function<QCoro::Task<HttpHeaders>(QUrl uri, std::optional<QString> token, QString userAgent)> playbackHeaders;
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
struct LessonPlayerPage {
    std::function<void(LessonPlayerNotice notice)> notify;
    // Replaces this page with the player of another lesson.
    std::function<void(LessonPlayerOpening next)> replaceWith;
};
