/*
 * Supplies fallback behaviour for a player: setUrl() fails, a playback rate is ignored, and
 * listeners are dropped without being called.
 */
#include "app/platform/players/audio_player.h"

#include <stdexcept>

QCoro::Task<std::optional<std::chrono::milliseconds>> AudioPlayer::setUrl(QUrl url)
{
    Q_UNUSED(url);
    throw std::runtime_error("this player plays no network addresses");
    // Not reached, but it makes this function a coroutine, so the exception surfaces when the task
    // is awaited.
    co_return std::nullopt;
}

QCoro::Task<> AudioPlayer::setPlaybackRate(double rate)
{
    Q_UNUSED(rate);
    co_return;
}

Subscription AudioPlayer::onPlaying(std::function<void(bool)> listener)
{
    Q_UNUSED(listener);
    return {};
}

Subscription AudioPlayer::onDuration(std::function<void(std::optional<std::chrono::milliseconds>)> listener)
{
    Q_UNUSED(listener);
    return {};
}
