/*
 * Turns the player's position into saved progress and events, and a stored entry into a resume
 * position. A run starts with reset(), which also drops the resume entry, so setResumeEntry() has
 * to come after it. Saving and progress events keep separate last positions because they have
 * different intervals. Completion passes through syncPlaybackProgress() first, then sends its own
 * event.
 */
#include "app/controllers/courses/lesson_progress_tracker.h"

#include "app/controllers/courses/lesson_player_controller.h"
#include "app/services/error_reporting/global_error_handler.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kLessonSecondsBound = 31536000;

// Cuts off the fraction: 4999 ms gives 4.
qint64 secondsOf(std::chrono::milliseconds value)
{
    return std::chrono::duration_cast<std::chrono::seconds>(value).count();
}

// Rounds to the nearest whole percent, so a ratio of 0.896 already counts as 90. The clamp covers
// a position beyond the duration.
qint64 percentOf(double ratio)
{
    return std::clamp<qint64>(std::llround(ratio * 100), 0, 100);
}

} // namespace

LessonProgressTracker::LessonProgressTracker(
    const LessonPlayerController &player, std::shared_ptr<const LessonPlayerSources> sources)
    : m_player(player)
    , m_sources(std::move(sources))
{
}

void LessonProgressTracker::reset()
{
    m_completionTracked = false;
    m_lastSavedPositionSeconds.reset();
    m_lastProgressEventSeconds.reset();
    m_resumeEntry.reset();
}

void LessonProgressTracker::setResumeEntry(std::optional<MediaProgressEntry> entry)
{
    m_resumeEntry = std::move(entry);
}

void LessonProgressTracker::resumedAt(qint64 seconds)
{
    // With 120 here, an ordinary save below 90 percent waits until the position is at least 5
    // seconds away, such as 125.
    m_lastSavedPositionSeconds = seconds;
}

void LessonProgressTracker::trackOpen()
{
    sendEvent(u"open"_s, u"lesson_player"_s, std::nullopt, std::nullopt);
}

const LessonPlayerOpening &LessonProgressTracker::opening() const
{
    return m_player.opening();
}

qint64 LessonProgressTracker::knownDurationSeconds() const
{
    const qint64 own = secondsOf(m_player.duration());
    if (own >= 1)
        return own;
    // Used while the player reports less than one second; the clamp keeps negative or huge stored
    // durations out.
    return std::clamp<qint64>(opening().content.duration.value_or(0), 0, kLessonSecondsBound);
}

std::optional<qint64> LessonProgressTracker::resolveResumePosition() const
{
    if (!m_resumeEntry || m_resumeEntry->isCompleted || m_resumeEntry->positionSeconds < 3)
        return std::nullopt;
    const qint64 total = knownDurationSeconds();
    if (total <= 0)
        return m_resumeEntry->positionSeconds;
    // Leaves at least 5 seconds to play: an entry at 118 of 120 resumes at 115. In a lesson of 6
    // seconds the limit is 1, which is below 3, so it starts from the beginning.
    const qint64 position = std::min(m_resumeEntry->positionSeconds, std::max<qint64>(total - 5, 0));
    return position < 3 ? std::nullopt : std::optional(position);
}

QString LessonProgressTracker::contentType() const
{
    return m_player.playAsVideo() ? u"video"_s : u"audio"_s;
}

void LessonProgressTracker::syncPlaybackProgress(std::chrono::milliseconds position, bool force, bool isCompleted)
{
    const qint64 seconds = secondsOf(position);
    qint64 total = secondsOf(m_player.duration());
    if (total < 1)
        total = opening().content.duration.value_or(0);
    if (seconds <= 0 || total <= 0)
        return;
    const qint64 percent = percentOf(double(seconds) / double(total));
    // Holds even with force: 2 seconds of 600 round to 0 percent and are not saved.
    if (percent == 0 && !isCompleted)
        return;
    // The absolute difference makes a jump backwards count as well as playing on.
    const bool save = force || !m_lastSavedPositionSeconds || std::abs(seconds - *m_lastSavedPositionSeconds) >= 5
        || percent >= 90 || isCompleted;
    if (save && m_sources->saveProgress) {
        // The position counts as saved once the task is started, not when it finishes.
        m_lastSavedPositionSeconds = seconds;
        MediaProgressUpdate saved;
        saved.contentId = opening().content.contentId;
        saved.contentTitle = opening().content.title;
        saved.contentType = contentType();
        saved.courseId = opening().courseId;
        saved.courseTitle = opening().courseTitle;
        saved.durationSeconds = total;
        saved.isCompleted = isCompleted || percent >= 90;
        saved.positionSeconds = seconds;
        saved.progressPercent = percent;
        saved.thumbnailUrl = opening().thumbnailUrl ? opening().thumbnailUrl : opening().content.thumbnailUrl;
        GlobalErrorHandler::startGuarded(m_sources->saveProgress(std::move(saved)));
    }
    // From 90 percent on there are no progress events; trackCompletionIfNeeded() reports that
    // stage.
    if (isCompleted || percent >= 90)
        return;
    // After an event at 60 the next one is due at 90, and a jump back delays it until playback
    // passes 90 again. force skips the wait.
    if (!force && m_lastProgressEventSeconds && seconds < *m_lastProgressEventSeconds + 30)
        return;
    m_lastProgressEventSeconds = seconds;
    sendEvent(u"progress"_s, u"lesson_player_progress"_s, percent, seconds);
}

void LessonProgressTracker::sendEvent(
    QString eventType, QString source, std::optional<qint64> percent, std::optional<qint64> seconds)
{
    if (!m_sources->trackEvent)
        return;
    LessonPlayerEvent event {opening().content.contentId, contentType(), std::move(eventType), std::move(source),
        opening().courseId, opening().courseTitle, opening().content.title, percent, seconds};
    GlobalErrorHandler::startGuarded(m_sources->trackEvent(std::move(event)));
}

void LessonProgressTracker::trackCompletionIfNeeded(std::chrono::milliseconds position)
{
    if (m_completionTracked || m_player.duration() <= 0ms)
        return;
    const qint64 percent = percentOf(double(position.count()) / double(m_player.duration().count()));
    if (percent < 90)
        return;
    // Set before the save and the event, so further position changes in this run return early.
    m_completionTracked = true;
    syncPlaybackProgress(position, true, true);
    sendEvent(u"complete"_s, u"lesson_player"_s, percent, secondsOf(position));
}
