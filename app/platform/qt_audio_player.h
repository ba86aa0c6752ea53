#pragma once

#include "app/platform/audio_player.h"
#include "app/utils/async/broadcast_stream.h"

#include <QString>
#include <memory>

class Clock;
class QAudioOutput;
class QMediaPlayer;

// The Linux audio player: Qt Multimedia on the default output. Desktop Linux has no audio session to activate,
// so the player never asks for one.
class QtAudioPlayer : public AudioPlayer {
public:
    // A source that never finishes loading must not hold its caller for ever.
    static constexpr std::chrono::seconds kLoadLimit {10};

    // clock: where the limit on loading a source runs; null: the system clock. A caller with a limit of its own
    // passes a longer one here, so that its own decides.
    explicit QtAudioPlayer(Clock *clock = nullptr, std::chrono::milliseconds loadLimit = kLoadLimit);
    ~QtAudioPlayer() override;

    QCoro::Task<> setAsset(QString key) override;
    QCoro::Task<std::optional<std::chrono::milliseconds>> setFilePath(QString path) override;
    QCoro::Task<std::optional<std::chrono::milliseconds>> setUrl(QUrl url) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    QCoro::Task<> setPlaybackRate(double rate) override;
    QCoro::Task<> dispose() override;

    ProcessingState processingState() const override;
    std::chrono::milliseconds position() const override;
    Subscription onProcessingState(std::function<void(ProcessingState)> listener) override;
    Subscription onError(std::function<void(const QString &)> listener) override;
    Subscription onPosition(std::function<void(std::chrono::milliseconds)> listener) override;
    bool playing() const override;
    Subscription onPlaying(std::function<void(bool)> listener) override;
    Subscription onDuration(std::function<void(std::optional<std::chrono::milliseconds>)> listener) override;

    static AudioPlayerFactory factory(Clock *clock = nullptr, std::chrono::milliseconds loadLimit = kLoadLimit);

private:
    // Waits while the source loads; its duration, or none when it does not say.
    QCoro::Task<std::optional<std::chrono::milliseconds>> awaitLoaded(QString what);
    // Made on first use, so a player that never sounds opens no output.
    QMediaPlayer &media();

    Clock &m_clock;
    std::chrono::milliseconds m_loadLimit;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    BroadcastStream<ProcessingState> m_states;
    BroadcastStream<QString> m_errors;
    BroadcastStream<std::chrono::milliseconds> m_positions;
    BroadcastStream<bool> m_playing;
    BroadcastStream<std::optional<std::chrono::milliseconds>> m_durations;
    double m_volume = 1;
    bool m_disposed = false;
};
