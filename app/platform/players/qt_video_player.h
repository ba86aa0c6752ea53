#pragma once

#include "app/platform/players/media_player_source.h"
#include "app/platform/players/player_waits.h"
#include "app/platform/players/video_player.h"
#include "app/utils/async/broadcast_stream.h"

#include <chrono>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

// The Linux video player: Qt Multimedia (its FFmpeg back end) decoding into a video sink whose frames the view
// draws itself, so the picture can be clipped and overlaid like any other widget content.
class QtVideoPlayer : public VideoPlayer {
public:
    // A stream that never opens must not keep its view loading for ever.
    static constexpr std::chrono::seconds kOpenLimit {30};

    // Whether an address that holds sound only opens (with an empty video size) or fails.
    enum class SoundOnly { Refuse, Accept };

    explicit QtVideoPlayer(QUrl url, SoundOnly soundOnly = SoundOnly::Refuse);
    ~QtVideoPlayer() override;

    QCoro::Task<> initialize() override;
    void play() override;
    void pause() override;
    QCoro::Task<> dispose() override;

    bool isPlaying() const override;
    double aspectRatio() const override;
    std::chrono::milliseconds duration() const override;
    std::chrono::milliseconds position() const override;
    void seek(std::chrono::milliseconds position) override;
    void setLooping(bool looping) override;
    void setPlaybackRate(double rate) override;
    QSize videoSize() const override;
    QString errorText() const override;
    QImage currentFrame() const override;
    Subscription onChanged(std::function<void()> listener) override;

    static VideoPlayerFactory factory(SoundOnly soundOnly = SoundOnly::Refuse);

private:
    void takeFrame(const QVideoFrame &frame);

    QUrl m_url;
    SoundOnly m_soundOnly;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QVideoSink> m_sink;
    MediaPlayerSource m_source;
    std::unique_ptr<QMediaPlayer> m_player;
    QImage m_frame;
    QSize m_videoSize;
    QString m_errorText;
    double m_aspectRatio = 16.0 / 9.0;
    BroadcastStream<int> m_changes;
    PlayerWaits m_waits;
};
