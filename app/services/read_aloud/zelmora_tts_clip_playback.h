#pragma once

#include "app/models/read_aloud/zelmora_tts_karaoke_state.h"
#include "app/services/read_aloud/zelmora_tts_prepared_chunk.h"
#include "app/utils/async/clock_timer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AudioPlayer;
class Clock;
class OneShotSignal;
struct ZelmoraTtsReaderLife;

// Plays the book reader's clips one at a time on its player and moves the karaoke progress along with the sound.
// A clip paused half-way is played on by playOn(). UI thread only.
class ZelmoraTtsClipPlayback {
public:
    struct Parts {
        AudioPlayer &player;
        Clock &clock;
        // Whether the reader is paused: a paused reader loads the clip but does not start it.
        const bool &paused;
        std::function<void(std::optional<ZelmoraTtsKaraokeState>)> showKaraoke;
    };

    static constexpr std::chrono::milliseconds kKaraokeTick {33};

    explicit ZelmoraTtsClipPlayback(Parts parts);

    // Completes when the clip has played to its end; throws when the player fails.
    QCoro::Task<> playUntilDone(std::shared_ptr<ZelmoraTtsReaderLife> life, quint64 session,
        ZelmoraTtsPreparedChunk chunk, ZelmoraTtsKaraokeState karaoke);
    // Starts the clip being played again when the player holds it unfinished.
    QCoro::Task<> playOn();
    void stopKaraoke() { m_karaokeTimer.cancel(); }
    // Ends the wait for the clip being played.
    void endClip();

private:
    using Signal = std::shared_ptr<OneShotSignal>;

    QCoro::Task<> playLoadedClip(std::shared_ptr<ZelmoraTtsReaderLife> life, quint64 session,
        ZelmoraTtsPreparedChunk chunk, ZelmoraTtsKaraokeState karaoke, Signal clipSignal);
    QCoro::Task<> playAudio(Signal clipSignal);

    Parts m_parts;
    Signal m_clipDone;
    ClockTimer m_karaokeTimer;
};
