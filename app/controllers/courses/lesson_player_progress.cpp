// The lesson player's controls, the players' callbacks, the next audio lesson and the error report.
#include "app/controllers/courses/lesson_playback_failure.h"
#include "app/controllers/courses/lesson_player_controller.h"
#include "app/controllers/courses/lesson_player_texts.h"
#include "app/controllers/courses/lesson_playlist.h"
#include "app/services/error_reporting/global_error_handler.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Keeps one playback state (position, duration, playing flag and speed) in step with the user's
// controls and the players' callbacks. Controls go to the audio player when there is one and to
// the video player otherwise. Callbacks that carry a position pass it to m_progress for completion
// and saving before they store it, and update() then asks for a redraw. The end of an audio lesson
// can make the page open the next one, and a failed run can be sent as an error report.
qint64 wholeSecondsOf(std::chrono::milliseconds value)
{
    return std::chrono::duration_cast<std::chrono::seconds>(value).count();
}

} // namespace

bool LessonPlayerController::shouldUseVideoPlayer() const
{
    // initializeVideoPlayer sets m_videoControlsReady only after play(), so this stays false while
    // the player is opening or seeking to the resume point.
    return m_playAsVideo && m_video && m_videoControlsReady;
}

double LessonPlayerController::currentAspectRatio() const
{
    if (m_video) {
        const double ratio = m_video->aspectRatio();
        // A player can report zero, a negative number, NaN or infinity, none of which can size a
        // picture; these fall through to 16:9, as does having no video player.
        if (std::isfinite(ratio) && ratio > 0)
            return ratio;
    }
    return 16.0 / 9.0;
}

QString LessonPlayerController::formatDuration(std::chrono::milliseconds duration)
{
    // Negative durations count as zero and parts of a second are dropped. For 3725000 ms the total
    // is 3725, hours is 1 and rest is "02:05", which gives "1:02:05"; 65000 ms has no hours and
    // gives "01:05".
    const qint64 total = std::max<qint64>(0, wholeSecondsOf(duration));
    const qint64 hours = total / 3600;
    const QString rest = u"%1:%2"_s.arg((total / 60) % 60, 2, 10, QChar(u'0')).arg(total % 60, 2, 10, QChar(u'0'));
    return hours > 0 ? QString::number(hours) + u':' + rest : rest;
}

QString LessonPlayerController::sanitize(const QString &text) const
{
    // Calling an empty std::function throws, so without a sanitizer the text is returned
    // unchanged.
    return m_sources->sanitize ? m_sources->sanitize(text) : text;
}

void LessonPlayerController::togglePlay()
{
    if (m_audio) {
        // The audio calls return tasks, which are started here without being awaited. m_isPlaying
        // is not flipped here: audioPlaying and videoChanged set it once the player reports the
        // change.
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
    // A position less than one step from the start goes to 0 instead of a negative time.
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
    // Stored before the player is told, so the page shows the chosen speed at once, even with no
    // player open.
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
    // An error or a refusal must stay readable, so the player area is expanded and scrolling
    // cannot minimize it.
    if (m_hasError || m_isAccessDenied) {
        if (m_isPlayerMinimized) {
            m_isPlayerMinimized = false;
            update();
        }
        return;
    }
    // The difference is taken between two successive calls, because the offset is stored at the
    // end of each one; it is not the distance of the whole gesture.
    const double delta = offset - m_lastScrollOffset;
    if (delta > kMinimizeScroll && !m_isPlayerMinimized) {
        m_isPlayerMinimized = true;
        // Restoring needs either a quick scroll up or an offset near the top, so a slow scroll
        // back, with small differences, still restores the player once it reaches the top.
        update();
    } else if ((delta < -kRestoreScroll || offset < kMinimizeScroll) && m_isPlayerMinimized) {
        m_isPlayerMinimized = false;
        update();
    }
    m_lastScrollOffset = offset;
}

void LessonPlayerController::applicationHidden(bool hidden)
{
    // The save is forced because the system may end a hidden application without another callback.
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
    // Completion and saving run on each callback, before the comparison below, so they do not
    // depend on whether the page is redrawn.
    trackCompletionIfNeeded(position);
    syncPlaybackProgress(position);
    const bool playing = m_video->isPlaying();
    const std::chrono::milliseconds duration = m_video->duration();
    // Limits redraws to visible changes: going from 5200 to 5900 ms stays in second 5 and draws
    // nothing, while 5900 to 6050 ms does.
    const bool same
        = playing == m_isPlaying && wholeSecondsOf(position) == wholeSecondsOf(m_position) && duration == m_duration;
    // Stored even without a redraw, so seekBack and seekForward start from the exact position.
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
    // An unknown duration leaves the last known one in place.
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

std::optional<qint64> LessonPlayerController::resolveResumePosition() const
{
    return m_progress.resolveResumePosition();
}

QCoro::Task<> LessonPlayerController::restorePlaybackPosition()
{
    // Holds the controller while the coroutine is suspended; its own this pointer would not keep
    // the object alive.
    const auto keep = shared_from_this();
    const std::optional<qint64> seconds = m_progress.resolveResumePosition();
    if (!seconds)
        co_return;
    const std::chrono::milliseconds target = std::chrono::seconds(*seconds);
    // The audio seek is awaited, so if it throws, neither m_position nor m_progress records a
    // resume that did not happen.
    if (m_audio)
        co_await m_audio->seek(target);
    else if (m_video)
        m_video->seek(target);
    else
        co_return;
    m_position = target;
    m_progress.resumedAt(*seconds);
}

void LessonPlayerController::syncPlaybackProgress(std::chrono::milliseconds position, bool force, bool isCompleted)
{
    if (!m_disposed)
        m_progress.syncPlaybackProgress(position, force, isCompleted);
}

void LessonPlayerController::trackMediaOpen()
{
    if (!mounted())
        return; // a player that finished opening after its page had gone
    m_progress.trackOpen();
}

void LessonPlayerController::trackCompletionIfNeeded(std::chrono::milliseconds position)
{
    m_progress.trackCompletionIfNeeded(position);
}

void LessonPlayerController::handleAudioPlaybackCompleted()
{
    // A lesson played as video does not advance, and the flag lets a repeated Completed state
    // start only one advance.
    if (m_playAsVideo || m_autoAdvanceStarted || !mounted())
        return;
    const std::optional<CourseContent> next = lessonPlaylist::nextAudioContent(m_opening);
    if (!next)
        return;
    // Set before the page is called, so a Completed state arriving during those calls finds the
    // advance already started.
    m_autoAdvanceStarted = true;
    if (m_page.notify)
        m_page.notify({LessonPlayerNotice::Tone::Info, LessonPlayerTexts::nextAudio + next->title, 2s});
    if (m_page.replaceWith)
        m_page.replaceWith(lessonPlaylist::openingOf(m_opening, *next, m_hasAccess));
}

// ---- the error report ----

QCoro::Task<> LessonPlayerController::sendErrorReport()
{
    const auto keep = shared_from_this();
    if (m_errorDetails.isEmpty())
        co_return;
    // The page can go away while the report is being sent, so mounted() is checked for each
    // message and not just at the start.
    const auto notify = [this](LessonPlayerNotice::Tone tone, const QString &text) {
        if (mounted() && m_page.notify)
            m_page.notify({tone, text, 2s});
    };
    notify(LessonPlayerNotice::Tone::Info, LessonPlayerTexts::reportSending);
    try {
        QCoro::Task<bool> sending
            = m_sources->reportError(lessonPlaybackFailure::errorReport(m_opening, m_errorMessage, m_errorDetails));
        const bool sent = co_await std::move(sending);
        // An answer of false and a thrown exception are told apart: the first shows reportNotSent,
        // the second reportFailed.
        notify(sent ? LessonPlayerNotice::Tone::Success : LessonPlayerNotice::Tone::Error,
            sent ? LessonPlayerTexts::reportSent : LessonPlayerTexts::reportNotSent);
    } catch (const std::exception &error) {
        qDebug().noquote() << u"❌ Қате есебін жіберу сәтсіз: "_s + QString::fromUtf8(error.what());
        notify(LessonPlayerNotice::Tone::Error, LessonPlayerTexts::reportFailed);
    }
}
