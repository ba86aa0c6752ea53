#pragma once

#include "app/utils/async/subscription.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// A player of one video: it opens its address, decodes frames for the view that draws them and plays or pauses
// on request. It never starts by itself and loops only when asked. Used on the UI thread.
class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;

    // Opens the address and completes once the video's size is known; throws when the video cannot be played.
    virtual QCoro::Task<> initialize() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Releases the decoder and outputs; nothing plays afterwards. A second call does nothing.
    virtual QCoro::Task<> dispose() = 0;

    virtual bool isPlaying() const = 0;
    // Width over height of the video; 16:9 until it is known.
    virtual double aspectRatio() const = 0;
    // The video's length once initialised; zero when the player does not know it.
    virtual std::chrono::milliseconds duration() const { return std::chrono::milliseconds(0); }
    // Where playback is now; zero when the player does not say.
    virtual std::chrono::milliseconds position() const { return std::chrono::milliseconds(0); }
    // Moves playback there; a player that cannot seek ignores it.
    virtual void seek(std::chrono::milliseconds position) { (void)position; }
    // Starts again from the beginning at the end, until switched off.
    virtual void setLooping(bool looping) { (void)looping; }
    // 1 normal speed.
    virtual void setPlaybackRate(double rate) { (void)rate; }
    // The picture's size once initialised; empty when the stream carries sound only or the player does not say.
    virtual QSize videoSize() const { return {}; }
    // What went wrong while playing, in the player's words; empty while nothing did.
    virtual QString errorText() const { return {}; }
    // The frame to draw now; null before the first one.
    virtual QImage currentFrame() const = 0;
    // Called from the event loop after a new frame or a change of the playing state (the end of the video too).
    [[nodiscard]] virtual Subscription onChanged(std::function<void()> listener) = 0;
};

// Makes the player of one address. Shared, so a view may release its reference while a wait on it is pending.
using VideoPlayerFactory = std::function<std::shared_ptr<VideoPlayer>(const QUrl &url)>;
