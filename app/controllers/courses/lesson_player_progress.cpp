// The lesson player's controls, resume, progress, events, the next audio lesson and the error report.
#include "app/controllers/courses/lesson_playback_failure.h"
#include "app/controllers/courses/lesson_player_controller.h"
#include "app/controllers/courses/lesson_player_texts.h"
#include "app/services/error_reporting/global_error_handler.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kLessonSecondsBound = 31536000;

qint64 secondsOf(std::chrono::milliseconds value)
{
    return std::chrono::duration_cast<std::chrono::seconds>(value).count();
}

qint64 percentOf(double ratio)
{
    return std::clamp<qint64>(std::llround(ratio * 100), 0, 100);
}

} // namespace

bool LessonPlayerController::shouldUseVideoPlayer() const
{
    return m_playAsVideo && m_video && m_videoControlsReady;
}

double LessonPlayerController::currentAspectRatio() const
{
    if (m_video) {
        const double ratio = m_video->aspectRatio();
        if (std::isfinite(ratio) && ratio > 0)
            return ratio;
    }
    return 16.0 / 9.0;
}

QString LessonPlayerController::formatDuration(std::chrono::milliseconds duration)
{
    const qint64 total = std::max<qint64>(0, secondsOf(duration));
    const qint64 hours = total / 3600;
    const QString rest = u"%1:%2"_s.arg((total / 60) % 60, 2, 10, QChar(u'0')).arg(total % 60, 2, 10, QChar(u'0'));
    return hours > 0 ? QString::number(hours) + u':' + rest : rest;
}

QString LessonPlayerController::sanitize(const QString &text) const
{
    return m_sources->sanitize ? m_sources->sanitize(text) : text;
}

void LessonPlayerController::togglePlay()
{
    if (m_audio) {
        GlobalErrorHandler::startGuarded(m_isPlaying ? m_audio->pause() : m_audio->play());
    } else if (m_video) {
        if (m_isPlaying)
            m_video->pause();
        else
            m_video->play();
    }
}

void LessonPlayerController::seekTo(std::chrono::milliseconds position)
{
    if (m_audio)
        GlobalErrorHandler::startGuarded(m_audio->seek(position));
    else if (m_video)
        m_video->seek(position);
}

void LessonPlayerController::seekBack()
{
    if (m_audio || m_video)
        seekTo(std::max(m_position - std::chrono::milliseconds(kSeekStep), 0ms));
}

void LessonPlayerController::seekForward()
{
    if (m_audio || m_video)
        seekTo(std::min(m_position + std::chrono::milliseconds(kSeekStep), m_duration));
}

void LessonPlayerController::setSpeed(double speed)
{
    m_playbackSpeed = speed;
    if (m_audio)
        GlobalErrorHandler::startGuarded(m_audio->setPlaybackRate(speed));
    else if (m_video)
        m_video->setPlaybackRate(speed);
    update();
}

void LessonPlayerController::minimize()
{
    m_isPlayerMinimized = true;
    update();
}

void LessonPlayerController::onScroll(double offset)
{
    if (m_hasError || m_isAccessDenied) {
        if (m_isPlayerMinimized) {
            m_isPlayerMinimized = false;
            update();
        }
        return;
    }
    const double delta = offset - m_lastScrollOffset;
    if (delta > kMinimizeScroll && !m_isPlayerMinimized) {
        m_isPlayerMinimized = true;
        update();
    } else if ((delta < -kRestoreScroll || offset < kMinimizeScroll) && m_isPlayerMinimized) {
        m_isPlayerMinimized = false;
        update();
    }
    m_lastScrollOffset = offset;
}

void LessonPlayerController::applicationHidden(bool hidden)
{
    if (hidden)
        syncPlaybackProgress(m_position, true);
    else
        qDebug().noquote() << u"📱 Қолданба қайта ашылды"_s;
}

// ---- players' callbacks ----

void LessonPlayerController::videoChanged()
{
    if (!mounted() || !m_video)
        return;
    const std::chrono::milliseconds position = m_video->position();
    trackCompletionIfNeeded(position);
    syncPlaybackProgress(position);
    const bool playing = m_video->isPlaying();
    const std::chrono::milliseconds duration = m_video->duration();
    const bool same = playing == m_isPlaying && secondsOf(position) == secondsOf(m_position) && duration == m_duration;
    m_position = position;
    if (!same) {
        m_isPlaying = playing;
        m_duration = duration;
        update();
    }
}

void LessonPlayerController::audioPlaying(bool playing)
{
    if (!mounted())
        return;
    m_isPlaying = playing;
    update();
}

void LessonPlayerController::audioProcessingState(AudioPlayer::ProcessingState state)
{
    if (mounted() && state == AudioPlayer::ProcessingState::Completed)
        handleAudioPlaybackCompleted();
}

void LessonPlayerController::audioDuration(std::optional<std::chrono::milliseconds> duration)
{
    if (!mounted() || !duration)
        return;
    m_duration = *duration;
    update();
}

void LessonPlayerController::audioPosition(std::chrono::milliseconds position)
{
    if (!mounted())
        return;
    trackCompletionIfNeeded(position);
    syncPlaybackProgress(position);
    m_position = position;
    update();
}

// ---- resume, progress and events ----

qint64 LessonPlayerController::knownDurationSeconds() const
{
    const qint64 own = secondsOf(m_duration);
    if (own >= 1)
        return own;
    return std::clamp<qint64>(m_opening.content.duration.value_or(0), 0, kLessonSecondsBound);
}

std::optional<qint64> LessonPlayerController::resolveResumePosition() const
{
    if (!m_resumeEntry || m_resumeEntry->isCompleted || m_resumeEntry->positionSeconds < 3)
        return std::nullopt;
    const qint64 total = knownDurationSeconds();
    if (total <= 0)
        return m_resumeEntry->positionSeconds;
    const qint64 position = std::min(m_resumeEntry->positionSeconds, std::max<qint64>(total - 5, 0));
    return position < 3 ? std::nullopt : std::optional(position);
}

QCoro::Task<> LessonPlayerController::restorePlaybackPosition()
{
    const auto keep = shared_from_this();
    const std::optional<qint64> seconds = resolveResumePosition();
    if (!seconds)
        co_return;
    const std::chrono::milliseconds target = std::chrono::seconds(*seconds);
    if (m_audio)
        co_await m_audio->seek(target);
    else if (m_video)
        m_video->seek(target);
    else
        co_return;
    m_position = target;
    m_lastSavedPositionSeconds = *seconds;
}

QString LessonPlayerController::contentType() const
{
    return m_playAsVideo ? u"video"_s : u"audio"_s;
}

void LessonPlayerController::syncPlaybackProgress(std::chrono::milliseconds position, bool force, bool isCompleted)
{
    if (m_disposed)
        return;
    const qint64 seconds = secondsOf(position);
    qint64 total = secondsOf(m_duration);
    if (total < 1)
        total = m_opening.content.duration.value_or(0);
    if (seconds <= 0 || total <= 0)
        return;
    const qint64 percent = percentOf(double(seconds) / double(total));
    if (percent == 0 && !isCompleted)
        return;
    const bool save = force || !m_lastSavedPositionSeconds || std::abs(seconds - *m_lastSavedPositionSeconds) >= 5
        || percent >= 90 || isCompleted;
    if (save && m_sources->saveProgress) {
        m_lastSavedPositionSeconds = seconds;
        MediaProgressUpdate saved;
        saved.contentId = m_opening.content.contentId;
        saved.contentTitle = m_opening.content.title;
        saved.contentType = contentType();
        saved.courseId = m_opening.courseId;
        saved.courseTitle = m_opening.courseTitle;
        saved.durationSeconds = total;
        saved.isCompleted = isCompleted || percent >= 90;
        saved.positionSeconds = seconds;
        saved.progressPercent = percent;
        saved.thumbnailUrl = m_opening.thumbnailUrl ? m_opening.thumbnailUrl : m_opening.content.thumbnailUrl;
        GlobalErrorHandler::startGuarded(m_sources->saveProgress(std::move(saved)));
    }
    if (isCompleted || percent >= 90)
        return;
    if (!force && m_lastProgressEventSeconds && seconds < *m_lastProgressEventSeconds + 30)
        return;
    m_lastProgressEventSeconds = seconds;
    sendEvent(u"progress"_s, u"lesson_player_progress"_s, percent, seconds);
}

void LessonPlayerController::sendEvent(
    QString eventType, QString source, std::optional<qint64> percent, std::optional<qint64> seconds)
{
    if (!m_sources->trackEvent)
        return;
    LessonPlayerEvent event {m_opening.content.contentId, contentType(), std::move(eventType), std::move(source),
        m_opening.courseId, m_opening.courseTitle, m_opening.content.title, percent, seconds};
    GlobalErrorHandler::startGuarded(m_sources->trackEvent(std::move(event)));
}

void LessonPlayerController::trackMediaOpen()
{
    if (!mounted())
        return; // a player that finished opening after its page had gone
    sendEvent(u"open"_s, u"lesson_player"_s, std::nullopt, std::nullopt);
}

void LessonPlayerController::trackCompletionIfNeeded(std::chrono::milliseconds position)
{
    if (m_completionTracked || m_duration <= 0ms)
        return;
    const qint64 percent = percentOf(double(position.count()) / double(m_duration.count()));
    if (percent < 90)
        return;
    m_completionTracked = true;
    syncPlaybackProgress(position, true, true);
    sendEvent(u"complete"_s, u"lesson_player"_s, percent, secondsOf(position));
}

std::optional<CourseContent> LessonPlayerController::resolveNextAudioContent() const
{
    const QList<CourseContent> &contents = m_opening.contents;
    if (contents.isEmpty())
        return std::nullopt;
    qsizetype start = -1;
    if (m_opening.initialIndex) {
        start = *m_opening.initialIndex;
    } else {
        for (qsizetype i = 0; i < contents.size(); ++i) {
            if (contents[i].contentId == m_opening.content.contentId) {
                start = i;
                break;
            }
        }
    }
    if (start < 0)
        return std::nullopt;
    for (qsizetype i = start + 1; i < contents.size(); ++i) {
        if (contents[i].contentType.value_or(QString()).trimmed().toLower() == u"audio"_s)
            return contents[i];
    }
    return std::nullopt;
}

void LessonPlayerController::handleAudioPlaybackCompleted()
{
    if (m_playAsVideo || m_autoAdvanceStarted || !mounted())
        return;
    const std::optional<CourseContent> next = resolveNextAudioContent();
    if (!next)
        return;
    m_autoAdvanceStarted = true;
    std::optional<qsizetype> index;
    for (qsizetype i = 0; i < m_opening.contents.size(); ++i) {
        if (m_opening.contents[i].contentId == next->contentId) {
            index = i;
            break;
        }
    }
    if (m_page.notify)
        m_page.notify({LessonPlayerNotice::Tone::Info, LessonPlayerTexts::nextAudio + next->title, 2s});
    LessonPlayerOpening opening = m_opening;
    opening.content = *next;
    opening.isOpen = true;
    opening.hasAccess = m_hasAccess;
    opening.initialIndex = index;
    if (m_page.replaceWith)
        m_page.replaceWith(std::move(opening));
}

// ---- the error report ----

QCoro::Task<> LessonPlayerController::sendErrorReport()
{
    const auto keep = shared_from_this();
    if (m_errorDetails.isEmpty())
        co_return;
    const auto notify = [this](LessonPlayerNotice::Tone tone, const QString &text) {
        if (mounted() && m_page.notify)
            m_page.notify({tone, text, 2s});
    };
    notify(LessonPlayerNotice::Tone::Info, LessonPlayerTexts::reportSending);
    LessonErrorReport report;
    report.message = m_errorMessage;
    report.type = u"PlayerError"_s;
    report.screen = u"LessonPlayerScreen"_s;
    report.stackTrace = m_errorDetails;
    const CourseContent &content = m_opening.content;
    report.additionalInfo = {{u"courseId"_s, m_opening.courseId}, {u"contentId"_s, content.contentId},
        {u"contentTitle"_s, content.title}, {u"contentType"_s, content.contentType.value_or(QString())},
        {u"videoUrl"_s, lessonPlaybackFailure::describeMediaUrlForLog(content.videoUrl)},
        {u"mediaFileId"_s, content.mediaFileId.value_or(QString())}};
    try {
        QCoro::Task<bool> sending = m_sources->reportError(std::move(report));
        const bool sent = co_await std::move(sending);
        notify(sent ? LessonPlayerNotice::Tone::Success : LessonPlayerNotice::Tone::Error,
            sent ? LessonPlayerTexts::reportSent : LessonPlayerTexts::reportNotSent);
    } catch (const std::exception &error) {
        qDebug().noquote() << u"❌ Қате есебін жіберу сәтсіз: "_s + QString::fromUtf8(error.what());
        notify(LessonPlayerNotice::Tone::Error, LessonPlayerTexts::reportFailed);
    }
}
