/*
 * Plays a short click on a player made at first use, awaiting stop, asset, volume and play in
 * turn. The service only holds a shared state; a running click keeps its own reference, so it can
 * finish after the service is gone. The disposed flag and the player pointer tell it whether to go
 * on.
 */
#include "app/services/reader/navigation_sound_service.h"

#include <QString>

using namespace Qt::StringLiterals;

struct NavigationSoundService::State {
    AudioPlayerFactory factory;
    std::unique_ptr<AudioPlayer> player;
    bool playing = false;
    bool disposed = false;
};

NavigationSoundService::NavigationSoundService(AudioPlayerFactory factory)
    : m_state(std::make_shared<State>())
{
    m_state->factory = std::move(factory);
}

NavigationSoundService::~NavigationSoundService() = default;

bool NavigationSoundService::isPlaying() const
{
    return m_state->playing;
}

QCoro::Task<> NavigationSoundService::play()
{
    return click(m_state);
}

QCoro::Task<> NavigationSoundService::click(std::shared_ptr<State> state)
{
    if (state->playing || state->disposed)
        co_return;
    state->playing = true;
    try {
        // The player is kept for later clicks; with an empty factory none is made and the click
        // ends silently.
        if (!state->player && state->factory)
            state->player = state->factory();
        if (state->player) {
            // The player is looked up after every wait: the disposal takes it away.
            co_await state->player->stop();
            if (!state->disposed && state->player) {
                co_await state->player->setAsset(u"assets/sounds/navigation_glass.wav"_s);
                if (!state->disposed && state->player)
                    co_await state->player->setVolume(kVolume);
                if (!state->disposed && state->player)
                    co_await state->player->play();
            }
        }
    } catch (...) {
        // a click that cannot sound stays silent
    }
    // Reached after a failure too, or every later click would be dropped.
    state->playing = false;
}

QCoro::Task<> NavigationSoundService::dispose()
{
    const std::shared_ptr<State> state = m_state;
    // Set before the player is taken, so that no later click makes another one.
    state->disposed = true;
    std::unique_ptr<AudioPlayer> player = std::move(state->player);
    if (!player)
        co_return;
    try {
        co_await player->dispose();
    } catch (...) {
        // the player is gone either way
    }
}
