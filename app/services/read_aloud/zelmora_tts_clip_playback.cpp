/*
 * Plays one clip while reporting its progress to the karaoke display, and holds the caller until
 * the clip is over. A shared one-shot signal is the meeting point: the player finishing or
 * failing, play() throwing, and endClip all complete it. m_clipDone points to the current clip's
 * signal, which lets playOn start a paused clip that is still waiting. Cleanup touches the shared
 * members only if the reader is alive and this clip is still the current one.
 */
#include "app/services/read_aloud/zelmora_tts_clip_playback.h"

#include "app/platform/players/audio_player.h"
#include "app/services/read_aloud/zelmora_tts_book_reader_life.h"
#include "app/services/read_aloud/zelmora_tts_reader_texts.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/one_shot_signal.h"
#include "app/utils/errors/user_error.h"

#include <algorithm>
#include <cmath>

ZelmoraTtsClipPlayback::ZelmoraTtsClipPlayback(Parts parts)
    : m_parts(std::move(parts))
{
}

void ZelmoraTtsClipPlayback::endClip()
{
    // Cleared first: a waiter woken here may set a new signal of its own.
    if (const Signal signal = std::exchange(m_clipDone, nullptr))
        signal->complete();
}

QCoro::Task<> ZelmoraTtsClipPlayback::playOn()
{
    // Without a current clip, or with the player idle or at its end, this does nothing.
    const AudioPlayer::ProcessingState playerState = m_parts.player.processingState();
    if (m_clipDone && playerState != AudioPlayer::ProcessingState::Idle
        && playerState != AudioPlayer::ProcessingState::Completed)
        co_await playAudio(m_clipDone);
}

QCoro::Task<> ZelmoraTtsClipPlayback::playUntilDone(std::shared_ptr<ZelmoraTtsReaderLife> life, quint64 session,
    ZelmoraTtsPreparedChunk chunk, ZelmoraTtsKaraokeState karaoke)
{
    if (life->gone(session))
        co_return;
    const Signal clipSignal = std::make_shared<OneShotSignal>();
    std::exception_ptr error;
    try {
        co_await playLoadedClip(life, session, std::move(chunk), std::move(karaoke), clipSignal);
    } catch (...) {
        error = std::current_exception();
    }
    // A newer clip may have put its own signal here while this one waited, and that one must stay.
    if (life->alive && m_clipDone == clipSignal)
        m_clipDone.reset();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> ZelmoraTtsClipPlayback::playLoadedClip(std::shared_ptr<ZelmoraTtsReaderLife> life, quint64 session,
    ZelmoraTtsPreparedChunk chunk, ZelmoraTtsKaraokeState karaoke, Signal clipSignal)
{
    const std::optional<std::chrono::milliseconds> duration = co_await m_parts.player.setFilePath(chunk.clip.path);
    if (life->gone(session))
        co_return;
    co_await m_parts.player.setVolume(1.0);
    if (life->gone(session))
        co_return;
    // The player's duration wins if over 50 ms, then the clip's own figure, else 1 second, so
    // progress is not divided by zero or nearly zero.
    double lengthSeconds = 1.0;
    if (duration && duration->count() > 50)
        lengthSeconds = double(duration->count()) / 1000.0;
    else if (chunk.clip.audioSeconds > 0.05)
        lengthSeconds = chunk.clip.audioSeconds;

    // Shared by the copies of push in the callbacks, so they all drop small steps against one
    // value.
    auto lastPushed = std::make_shared<double>(0.0);
    const auto push = [this, life, session, lengthSeconds, lastPushed, karaoke](std::chrono::milliseconds position) {
        if (life->gone(session))
            return;
        const double progress = std::clamp(double(position.count()) / 1000.0 / lengthSeconds, 0.0, 1.0);
        // In a 5 second clip, steps under 20 ms are dropped; from 0.999 on they all pass, so the
        // end is shown.
        if (std::abs(progress - *lastPushed) < 0.004 && progress < 0.999)
            return;
        *lastPushed = progress;
        m_parts.showKaraoke(karaoke.copyWith(progress, false));
    };
    const auto lengthMs = std::chrono::milliseconds(std::llround(lengthSeconds * 1000.0));
    Subscription states
        = m_parts.player.onProcessingState([push, clipSignal, lengthMs](AudioPlayer::ProcessingState state) {
              if (state == AudioPlayer::ProcessingState::Completed && !clipSignal->isCompleted()) {
                  // Shows full progress before the waiter is released.
                  push(lengthMs);
                  clipSignal->complete();
              }
          });
    Subscription errors = m_parts.player.onError([clipSignal](const QString &text) {
        const QString message = text.trimmed().isEmpty() ? ZelmoraTtsReaderTexts::playbackFailed : text.trimmed();
        clipSignal->complete(std::make_exception_ptr(UserError(message)));
    });
    Subscription positions = m_parts.player.onPosition(push);
    m_karaokeTimer = m_parts.clock.periodic(kKaraokeTick, [this, life, session, push] {
        if (!life->gone(session) && !m_parts.paused)
            push(m_parts.player.position());
    });
    // Set before playing starts, so endClip and playOn can reach this clip even while it is
    // paused.
    m_clipDone = clipSignal;

    std::exception_ptr error;
    try {
        // When paused, the clip stays loaded and waits here for its signal; playOn can start the
        // audio later.
        if (!m_parts.paused)
            co_await playAudio(clipSignal);
        co_await clipSignal->wait();
    } catch (...) {
        error = std::current_exception();
    }
    // The timer is a member that a newer clip may have replaced, whereas the subscriptions belong
    // to this call.
    if (life->alive && m_clipDone == clipSignal)
        m_karaokeTimer.cancel();
    states.cancel();
    errors.cancel();
    positions.cancel();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> ZelmoraTtsClipPlayback::playAudio(Signal clipSignal)
{
    if (clipSignal->isCompleted() || m_parts.paused)
        co_return;
    try {
        co_await m_parts.player.play();
    } catch (...) {
        // The failure goes to the signal, so it ends the clip's wait and does not throw out of
        // playOn.
        clipSignal->complete(std::current_exception());
    }
}
