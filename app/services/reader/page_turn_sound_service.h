#pragma once

#include "app/platform/players/audio_player.h"

#include <memory>
#include <qcoro/qcorotask.h>

// The paper sound of a page turn, owned by one page-turn view. The sound is loaded once ahead of time; plays and
// stops run one after another, and a play sounds only while no newer play, stop or disposal has come since, so a
// burst of turns gives one sound, started by the newest. Every operation completes normally: a sound that cannot
// play stays silent. UI thread.
class PageTurnSoundService {
public:
    static constexpr double kVolume = 0.55;

    explicit PageTurnSoundService(AudioPlayerFactory factory);
    ~PageTurnSoundService();

    // The one shared load of the sound; after a failed load the next call loads again.
    QCoro::Task<> prepare();
    QCoro::Task<> play();
    QCoro::Task<> stop();
    // Only the first call acts: nothing plays afterwards and the player is released.
    QCoro::Task<> dispose();

    bool isReady() const;
    bool isDisposed() const;

private:
    struct State;

    // Operations hold the state, not the service: a queued step may outlive the view that owns the service.
    static QCoro::Task<> prepareState(std::shared_ptr<State> state);
    static QCoro::Task<> load(std::shared_ptr<State> state);
    static QCoro::Task<> playStep(std::shared_ptr<State> state, int token);
    static QCoro::Task<> stopStep(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};
