#pragma once

#include "app/platform/players/audio_player.h"

#include <memory>
#include <qcoro/qcorotask.h>

// The glass click of the root navigation bar when the selected tab changes. A click asked for while another is
// loading or playing is dropped, not queued. Failures stay silent. UI thread.
class NavigationSoundService {
public:
    static constexpr double kVolume = 0.45;

    explicit NavigationSoundService(AudioPlayerFactory factory);
    ~NavigationSoundService();

    // Returns once the player's play call has returned or failed.
    QCoro::Task<> play();
    QCoro::Task<> dispose();

    bool isPlaying() const;

private:
    struct State;

    static QCoro::Task<> click(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};
