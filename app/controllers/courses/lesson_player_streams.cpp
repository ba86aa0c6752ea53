// The lesson player's video and audio players: their opening, limits and callbacks.
#include "app/controllers/courses/lesson_playback_failure.h"
#include "app/controllers/courses/lesson_player_controller.h"
#include "app/controllers/courses/lesson_player_texts.h"
#include "app/controllers/courses/lesson_stream_check.h"
#include "app/platform/http/http_client.h"
#include "app/platform/players/media_player_error.h"
#include "app/services/media/media_playback_headers.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/time_limit.h"

#include <QDebug>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Opens a lesson's stream in a video or an audio player, reached through a relay address, then
// resumes at the saved position, starts playback and records the opening. A video that fails to
// open is tried again with a new player, and after the last failure the stream is checked before
// the error is thrown. A stream without a picture moves to the audio path, which loads under an
// access probe and turns failures into errors for the page. The page may close or a newer run may
// begin during a wait, so both paths check the controller's state again afterwards.
QString headerNames(const HttpHeaders &headers)
{
    QStringList names;
    for (const HttpHeaders::Field &field : headers.fields())
        names << QString::fromLatin1(field.first);
    return names.join(u", "_s);
}

} // namespace

QCoro::Task<> LessonPlayerController::initializeVideoPlayer(QString url)
{
    const auto keep = shared_from_this();
    requireOpenable(url);
    QCoro::Task<std::optional<QString>> reading = m_sources->authToken();
    const std::optional<QString> token = co_await std::move(reading);
    if (!mounted())
        co_return;
    QCoro::Task<HttpHeaders> building = m_sources->playbackHeaders(QUrl(url), token, mediaUserAgents::videoPlayer);
    const HttpHeaders headers = co_await std::move(building);
    if (!mounted())
        co_return;
    // After the loop, either opened holds the working player and playerFailure is null, or
    // playerFailure holds the last error.
    std::exception_ptr playerFailure;
    std::shared_ptr<VideoPlayer> opened;
    // A failed attempt disposes of its player and closes its relay address, so each attempt asks
    // for new ones; the token and headers are reused.
    for (int attempt = 1; attempt <= kVideoAttempts; ++attempt) {
        const std::optional<QUrl> relayed = m_sources->openRelay(QUrl(url), headers);
        if (!relayed)
            throw LessonPlaybackError(LessonPlayerTexts::badAddress);
        std::shared_ptr<VideoPlayer> player = m_sources->videoPlayers(*relayed);
        // Published before opening starts, so that whoever ends the run can find the player and
        // release it. Comparing m_video with the local pointer later shows whether that happened.
        m_video = player;
        m_videoRelay = *relayed;
        try {
            QCoro::Task<> opening = withinTimeLimit(m_clock, kVideoInitLimit, player->initialize());
            co_await std::move(opening);
            // Clears the error of an earlier attempt. Without this, a first failure followed by a
            // success would still be treated as a failure after the loop.
            playerFailure = nullptr;
            opened = player;
            break;
        } catch (const TimeLimitExceeded &) {
            playerFailure = std::make_exception_ptr(LessonPlaybackError(LessonPlayerTexts::videoTimeout));
        } catch (...) {
            playerFailure = std::current_exception();
        }
        // playerFailure keeps only the last error, so each attempt's text is also collected here.
        m_nestedFailures << u"video attempt %1: "_s.arg(attempt) + lessonPlaybackFailure::textForm(playerFailure);
        // C++ does not allow co_await inside a catch handler, which is why the failure is stored
        // first and the player disposed of here. An error from disposal is dropped so that it
        // cannot replace the reason the opening failed.
        try {
            co_await player->dispose();
        } catch (const std::exception &) {
        }
        // During the wait for disposal m_video may have been cleared or given another player,
        // which must not be reset from here.
        if (m_video == player) {
            m_video.reset();
            if (m_sources->closeRelay)
                m_sources->closeRelay(std::exchange(m_videoRelay, QUrl()));
        }
        if (attempt < kVideoAttempts && mounted()) {
            qDebug().noquote() << u"♻️ Видео ашу сәтсіз, қайталау (2/2): "_s
                    + lessonPlaybackFailure::textForm(playerFailure);
            continue;
        }
        break;
    }
    if (playerFailure && !mounted())
        co_return; // the page is gone: nothing is explained to it
    if (playerFailure) {
        // The step is set first, so a failure inside the check is attributed to it. If the check
        // throws, its error reaches the caller in place of the player's; otherwise the player's
        // own error is rethrown.
        m_runStep = u"videoPreflight"_s;
        co_await m_streamCheck.run(url, token);
        std::rethrow_exception(playerFailure);
    }

    if (m_video != opened) {
        // The page let go of the player while it opened: nothing more is shown or saved.
        co_await opened->dispose();
        co_return;
    }
    VideoPlayer *player = opened.get();
    m_duration = player->duration();
    const QSize size = player->videoSize();
    if (size.width() > 0 && size.height() > 0) {
        // The controller owns the player and the player holds this callback, so a strong pointer
        // would form a cycle and neither would be freed.
        const std::weak_ptr<LessonPlayerController> weak = weak_from_this();
        m_playerSubscriptions.push_back(player->onChanged([weak] {
            if (const auto self = weak.lock())
                self->videoChanged();
        }));
        // Seeking comes before play(), so the lesson does not start briefly from the beginning.
        // The player can be released during the wait, hence the check that follows.
        co_await restorePlaybackPosition();
        if (!m_video)
            co_return;
        // The controls layer: plays at once, once through.
        m_video->setLooping(false);
        m_video->play();
        m_videoControlsReady = true;
        trackMediaOpen();
        co_return;
    }
    qDebug().noquote()
        << u"⚠️ Видео өлшемі жарамсыз (%1x%2), аудио ойнатқышқа ауысады"_s
               .arg(size.width())
               .arg(size.height());
    // Taken out of m_video before the wait for disposal, so the controls cannot reach a player
    // that is being closed.
    std::shared_ptr<VideoPlayer> soundOnly = std::exchange(m_video, nullptr);
    m_videoControlsReady = false;
    m_playerSubscriptions.clear();
    if (m_sources->closeRelay && !m_videoRelay.isEmpty())
        m_sources->closeRelay(std::exchange(m_videoRelay, QUrl()));
    co_await soundOnly->dispose();
    // Besides changing the layout, this lets handleAudioPlaybackCompleted move on to the next
    // lesson, which it refuses to do in video mode.
    m_playAsVideo = false;
    update();
    co_await initializeAudioPlayer(url);
}

QCoro::Task<> LessonPlayerController::initializeAudioPlayer(QString url)
{
    const auto keep = shared_from_this();
    if (!url.startsWith(u"http://"_s) && !url.startsWith(u"https://"_s)) {
        qDebug().noquote() << u"❌ Аудио URL жарамсыз: "_s + lessonPlaybackFailure::describeMediaUrlForLog(url);
        throw LessonPlaybackError(LessonPlayerTexts::badAddress);
    }
    requireOpenable(url);
    if (!mounted())
        co_return;
    std::shared_ptr<AudioPlayer> player = m_sources->audioPlayers();
    m_audio = player;
    QCoro::Task<std::optional<QString>> reading = m_sources->authToken();
    const std::optional<QString> token = co_await std::move(reading);
    // Comparing players covers more than mounted() would: a newer run on a page that is still open
    // also puts a different player here.
    if (m_audio != player)
        co_return; // released meanwhile, by the page's end or a newer run
    qDebug().noquote() << u"  - Token: "_s + (token && !token->trimmed().isEmpty() ? u"бар"_s : u"жоқ"_s);
    QCoro::Task<HttpHeaders> building = m_sources->playbackHeaders(QUrl(url), token, mediaUserAgents::audioPlayer);
    const HttpHeaders headers = co_await std::move(building);
    if (m_audio != player)
        co_return;
    // Only the names are logged, because the values may carry the user's token.
    qDebug().noquote() << u"  - Headers: "_s + headerNames(headers);
    const std::optional<QUrl> relayed = m_sources->openRelay(QUrl(url), headers);
    if (!relayed)
        throw LessonPlaybackError(LessonPlayerTexts::badAddress);
    m_audioRelay = *relayed;

    std::shared_ptr<MediaStreamAccessProbe> probe = m_sources->streamProbe();
    Clock *clock = &m_clock;
    const QUrl source = *relayed;
    std::function<QCoro::Task<std::optional<std::chrono::milliseconds>>()> loader
        = [player, clock, source]() -> QCoro::Task<std::optional<std::chrono::milliseconds>> {
        // The outer lambda is not a coroutine; it passes its captures as arguments to an inner
        // one, whose frame keeps copies of them. If the coroutine used captures directly, they
        // would dangle once the function object was destroyed during a load.
        return [](std::shared_ptr<AudioPlayer> player, Clock *clock,
                   QUrl source) -> QCoro::Task<std::optional<std::chrono::milliseconds>> {
            try {
                QCoro::Task<std::optional<std::chrono::milliseconds>> loading
                    = withinTimeLimit(*clock, LessonPlayerController::kStreamCheckLimit, player->setUrl(source));
                co_return co_await std::move(loading);
            } catch (const TimeLimitExceeded &) {
                qDebug().noquote() << u"⏱️ Аудио жүктеу timeout (15 секунд)"_s;
                // Translated inside the loader, so the probe and the handlers below meet a lesson
                // error with text for the user instead of a bare time limit.
                throw LessonPlaybackError(LessonPlayerTexts::audioTimeout);
            }
        }(player, clock, source);
    };
    std::optional<std::chrono::milliseconds> loaded;
    try {
        // The probe gets the original address with its headers, while the loader opens the relay
        // address in the player.
        QCoro::Task<std::optional<std::chrono::milliseconds>> loading
            = probe->load<std::optional<std::chrono::milliseconds>>(QUrl(url), headers, loader);
        loaded = co_await std::move(loading);
        // The probe is disposed of on success and in every handler below, so no outcome leaves it
        // open.
        probe->dispose();
    } catch (const MediaStreamAccessDeniedException &denied) {
        probe->dispose();
        throw LessonAccessDeniedException(denied.message());
    } catch (const MediaStreamUnavailableException &) {
        probe->dispose();
        throw;
    } catch (const LessonPlaybackError &failure) {
        probe->dispose();
        // A 404 gets its own text and keeps its status. 401 and 403 become an access refusal, the
        // same type as a denial found by the probe, so the caller handles both in one way.
        if (failure.httpStatus() == 404)
            throw LessonPlaybackError(LessonPlayerTexts::audioNotFound404, 404);
        if (failure.httpStatus() == 401 || failure.httpStatus() == 403)
            throw LessonAccessDeniedException(LessonPlayerTexts::noAccessCheckSignIn);
        throw;
    } catch (const MediaPlayerError &failure) {
        probe->dispose();
        if (failure.kind() == MediaPlayerError::Kind::AccessDenied)
            throw LessonAccessDeniedException(LessonPlayerTexts::noAccessCheckSignIn);
        throw;
    } catch (...) {
        probe->dispose();
        throw;
    }
    if (m_audio != player)
        co_return; // released meanwhile
    // A stream of unknown length starts at 0 until the duration callback below supplies a value.
    m_duration = loaded.value_or(std::chrono::milliseconds(0));
    const std::weak_ptr<LessonPlayerController> weak = weak_from_this();
    // Subscribed after loading, so an abandoned load leaves no callbacks behind, and before
    // play(), so the first playing event is received.
    m_playerSubscriptions.push_back(player->onPlaying([weak](bool playing) {
        if (const auto self = weak.lock())
            self->audioPlaying(playing);
    }));
    m_playerSubscriptions.push_back(player->onProcessingState([weak](AudioPlayer::ProcessingState state) {
        if (const auto self = weak.lock())
            self->audioProcessingState(state);
    }));
    m_playerSubscriptions.push_back(player->onDuration([weak](std::optional<std::chrono::milliseconds> duration) {
        if (const auto self = weak.lock())
            self->audioDuration(duration);
    }));
    m_playerSubscriptions.push_back(player->onPosition([weak](std::chrono::milliseconds position) {
        if (const auto self = weak.lock())
            self->audioPosition(position);
    }));
    co_await restorePlaybackPosition();
    if (m_audio != player)
        co_return;
    // Awaited before the opening is recorded: if playback fails to start, the exception skips
    // trackMediaOpen.
    co_await player->play();
    trackMediaOpen();
}
