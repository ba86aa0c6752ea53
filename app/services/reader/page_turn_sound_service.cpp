/*
 * Loads one sound into a player and replays it from the start for each turn. Plays and stops pass
 * through a serial chain, while a generation number, raised at the moment of the call, tells a
 * queued play whether it is still the newest request. Disposal bypasses the chain: it marks the
 * shared state and takes the player, and waiting steps find that out when they resume.
 */
#include "app/services/reader/page_turn_sound_service.h"

#include "app/utils/async/serial_chain.h"
#include "app/utils/async/single_flight.h"

#include <QString>

using namespace Qt::StringLiterals;

struct PageTurnSoundService::State {
    AudioPlayerFactory factory;
    std::unique_ptr<AudioPlayer> player;
    SingleFlight<> load;
    bool loaded = false;
    SerialChain chain;
    // Raised by each accepted play, each stop and the first disposal; a play step may sound only
    // while its token equals it.
    int generation = 0;
    bool ready = false;
    bool disposed = false;
};

PageTurnSoundService::PageTurnSoundService(AudioPlayerFactory factory)
    : m_state(std::make_shared<State>())
{
    m_state->factory = std::move(factory);
}

PageTurnSoundService::~PageTurnSoundService() = default;

bool PageTurnSoundService::isReady() const
{
    return m_state->ready;
}

bool PageTurnSoundService::isDisposed() const
{
    return m_state->disposed;
}

QCoro::Task<> PageTurnSoundService::prepare()
{
    return prepareState(m_state);
}

QCoro::Task<> PageTurnSoundService::prepareState(std::shared_ptr<State> state)
{
    if (state->disposed || state->loaded)
        co_return;
    // Named before it is awaited: g++ 12 destroys a temporary's captures twice inside a co_await.
    QCoro::Task<> loading = state->load.run([state] { return load(state); });
    co_await std::move(loading);
}

QCoro::Task<> PageTurnSoundService::load(std::shared_ptr<State> state)
{
    try {
        // A player left from a failed load is used again, so a retry repeats only the asset and
        // the volume.
        if (!state->player && state->factory)
            state->player = state->factory();
        if (!state->player)
            throw std::runtime_error("no audio player");
        co_await state->player->setAsset(u"assets/sounds/page_turn.wav"_s);
        if (state->disposed || !state->player)
            co_return;
        co_await state->player->setVolume(kVolume);
        // Disposal may have come during the volume call, and it must not be undone by a late ready
        // flag.
        state->ready = !state->disposed;
        state->loaded = true;
    } catch (...) {
        state->ready = false; // the next prepare loads again
    }
}

QCoro::Task<> PageTurnSoundService::play()
{
    if (m_state->disposed)
        co_return;
    // Taken before queueing, so a newer call outdates this one while it still waits. If three
    // plays get tokens 1, 2 and 3 before the first step checks, steps 1 and 2 return and only 3
    // sounds.
    const int token = ++m_state->generation;
    const std::shared_ptr<State> state = m_state;
    try {
        QCoro::Task<> step = state->chain.run<void>([state, token] { return playStep(state, token); });
        co_await std::move(step);
    } catch (...) {
        // a sound that cannot play stays silent
    }
}

QCoro::Task<> PageTurnSoundService::playStep(std::shared_ptr<State> state, int token)
{
    co_await prepareState(state);
    // Checked again after every wait: a newer play, a stop or the disposal may have come meanwhile.
    const auto current
        = [&] { return !state->disposed && state->ready && state->player && token == state->generation; };
    if (!current())
        co_return;
    co_await state->player->pause();
    if (!current())
        co_return;
    // The same loaded sound is used for every turn, so it has to be rewound or it would go on from
    // where it was paused.
    co_await state->player->seek(std::chrono::milliseconds(0));
    if (!current())
        co_return;
    try {
        co_await state->player->play();
    } catch (...) {
        // playback errors are not the caller's
    }
}

QCoro::Task<> PageTurnSoundService::stop()
{
    // Raised outside the chain, so plays already queued give up when their turn comes; the queued
    // step then pauses what is sounding.
    ++m_state->generation;
    const std::shared_ptr<State> state = m_state;
    try {
        QCoro::Task<> step = state->chain.run<void>([state] { return stopStep(state); });
        co_await std::move(step);
    } catch (...) {
        // nothing to silence
    }
}

QCoro::Task<> PageTurnSoundService::stopStep(std::shared_ptr<State> state)
{
    if (!state->disposed && state->player)
        co_await state->player->pause();
}

QCoro::Task<> PageTurnSoundService::dispose()
{
    const std::shared_ptr<State> state = m_state;
    if (state->disposed)
        co_return;
    // The flags change before the first wait, so a step resuming during the player's disposal
    // already sees them.
    state->disposed = true;
    state->ready = false;
    ++state->generation;
    std::unique_ptr<AudioPlayer> player = std::move(state->player);
    if (!player)
        co_return;
    try {
        co_await player->dispose();
    } catch (...) {
        // the player is gone either way
    }
}
