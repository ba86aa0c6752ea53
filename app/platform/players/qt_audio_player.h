#pragma once

#include "app/platform/players/audio_player.h"
#include "app/utils/async/broadcast_stream.h"

#include <QString>
#include <map>
#include <memory>

class Clock;
class MediaStreamRelay;
class QObject;

// The Linux audio player: Qt Multimedia on the default output. Desktop Linux has no audio session to activate,
// so the player never asks for one. Qt's objects live on a thread of the player's own (QtAudioEngine), so that
// opening a stream never holds this thread; a network address is opened through the stream relay, whose limits
// end a server that does not answer. Every wait of the player ends when it is disposed or destroyed, and nothing
// of the player is read after that.
class QtAudioPlayer : public AudioPlayer {
public:
    // A source that never finishes loading must not hold its caller for ever.
    static constexpr std::chrono::seconds kLoadLimit {10};

    // clock: where the limit on loading a source runs. A caller with a limit of its own
    // passes a longer one here, so that its own decides. relay: where network addresses other than loopback ones
    // are opened; null: the process's.
    explicit QtAudioPlayer(
        Clock &clock, std::chrono::milliseconds loadLimit = kLoadLimit, MediaStreamRelay *relay = nullptr);
    ~QtAudioPlayer() override;
    QtAudioPlayer(const QtAudioPlayer &) = delete;
    QtAudioPlayer &operator=(const QtAudioPlayer &) = delete;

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

    static AudioPlayerFactory factory(
        Clock &clock, std::chrono::milliseconds loadLimit = kLoadLimit, MediaStreamRelay *relay = nullptr);

private:
    struct Channel;
    struct Loading;

    // Hands the source to the engine and waits until it has loaded; its duration, or none when it does not say.
    QCoro::Task<std::optional<std::chrono::milliseconds>> load(QUrl source, QString what);
    void requireUsable() const;
    // Forgets the relay address opened for the last source.
    void closeRelayed();
    // Ends every wait and lets the engine and its thread go.
    void shutDown();

    Clock &m_clock;
    std::chrono::milliseconds m_loadLimit;
    MediaStreamRelay *m_relay;
    std::shared_ptr<Channel> m_channel;
    std::map<quint64, std::shared_ptr<Loading>> m_loads;
    quint64 m_generation = 0;
    QUrl m_relayed;
    ProcessingState m_state = ProcessingState::Idle;
    std::chrono::milliseconds m_position {0};
    bool m_playing = false;
    BroadcastStream<ProcessingState> m_states;
    BroadcastStream<QString> m_errors;
    BroadcastStream<std::chrono::milliseconds> m_positions;
    BroadcastStream<bool> m_playingChanges;
    BroadcastStream<std::optional<std::chrono::milliseconds>> m_durations;
    bool m_disposed = false;
};
