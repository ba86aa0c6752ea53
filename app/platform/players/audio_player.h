#pragma once

#include "app/utils/async/subscription.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// A player of one short sound or spoken clip at a time: the interface sounds, narration and speech play through
// it. Each call may fail (a missing asset, a broken file); callers that want silence on failure catch it.
// Used on the UI thread.
class AudioPlayer {
public:
    // Where the player is with its source: nothing loaded, loading, buffering, ready to play (or playing), or
    // played to its end.
    enum class ProcessingState { Idle, Loading, Buffering, Ready, Completed };

    virtual ~AudioPlayer() = default;

    // Makes the bundled file behind an asset key ("assets/sounds/page_turn.wav") the player's source.
    virtual QCoro::Task<> setAsset(QString key) = 0;
    // Makes a local audio file the source and gives its duration once loaded, or none when the file does not say.
    virtual QCoro::Task<std::optional<std::chrono::milliseconds>> setFilePath(QString path) = 0;
    // Makes a network address the source (a stream relay's loopback address, or a checked https address) and
    // gives its duration once loaded, or none when the stream does not say. This kind of player plays no addresses
    // unless it says otherwise.
    virtual QCoro::Task<std::optional<std::chrono::milliseconds>> setUrl(QUrl url);
    // 0 silent, 1 full.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    // Starts playing and returns once playback has started; it does not wait for the end.
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> seek(std::chrono::milliseconds position) = 0;
    // 1 normal speed; a player that cannot change it plays on at its own.
    virtual QCoro::Task<> setPlaybackRate(double rate);
    // Releases the output; nothing plays afterwards.
    virtual QCoro::Task<> dispose() = 0;

    virtual ProcessingState processingState() const = 0;
    virtual std::chrono::milliseconds position() const = 0;
    // Listeners are called from the event loop, never inside the call that caused the change.
    [[nodiscard]] virtual Subscription onProcessingState(std::function<void(ProcessingState)> listener) = 0;
    [[nodiscard]] virtual Subscription onError(std::function<void(const QString &)> listener) = 0;
    [[nodiscard]] virtual Subscription onPosition(std::function<void(std::chrono::milliseconds)> listener) = 0;
    // Whether the player plays now (false while paused, stopped or at the end), and each change of it. A player
    // that does not say reports nothing.
    virtual bool playing() const { return false; }
    [[nodiscard]] virtual Subscription onPlaying(std::function<void(bool)> listener);
    // The length of the source as it becomes known; none while it is unknown.
    [[nodiscard]] virtual Subscription onDuration(
        std::function<void(std::optional<std::chrono::milliseconds>)> listener);
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;
