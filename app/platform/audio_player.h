#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QString;

// A player of one short sound or spoken clip at a time: the interface sounds, narration and speech play through
// it. Each call may fail (a missing asset, a broken file); callers that want silence on failure catch it.
// Used on the UI thread.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    // Makes the bundled file behind an asset key ("assets/sounds/page_turn.wav") the player's source.
    virtual QCoro::Task<> setAsset(QString key) = 0;
    // 0 silent, 1 full.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    // Starts playing and returns once playback has started; it does not wait for the end.
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> seek(std::chrono::milliseconds position) = 0;
    // Releases the output; nothing plays afterwards.
    virtual QCoro::Task<> dispose() = 0;
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;
