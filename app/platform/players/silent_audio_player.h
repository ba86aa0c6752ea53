#pragma once

#include "app/platform/players/audio_player.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/clock_timer.h"

class Clock;

// A player without an output: a WAV file "plays" for as long as its header says, on the given clock, reporting
// the same states and positions as a real player. For machines without a sound device (a build server, the
// developer tool's --silent runs, the read-aloud benchmark), where the measured work must not depend on one.
class SilentAudioPlayer : public AudioPlayer {
public:
    explicit SilentAudioPlayer(Clock &clock);

    QCoro::Task<> setAsset(QString key) override;
    QCoro::Task<std::optional<std::chrono::milliseconds>> setFilePath(QString path) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    QCoro::Task<> dispose() override;

    ProcessingState processingState() const override { return m_state; }
    std::chrono::milliseconds position() const override;
    Subscription onProcessingState(std::function<void(ProcessingState)> listener) override;
    Subscription onError(std::function<void(const QString &)> listener) override;
    Subscription onPosition(std::function<void(std::chrono::milliseconds)> listener) override;

    static AudioPlayerFactory factory(Clock &clock);
    // The length of a PCM WAV file from its header; none for another or an unreadable file.
    static std::optional<std::chrono::milliseconds> wavDuration(const QString &path);

private:
    void setState(ProcessingState state);

    Clock &m_clock;
    std::chrono::milliseconds m_length {0};
    std::chrono::milliseconds m_playedBefore {0};
    qint64 m_playStartMicros = 0;
    bool m_playing = false;
    ProcessingState m_state = ProcessingState::Idle;
    ClockTimer m_end;
    BroadcastStream<ProcessingState> m_states;
    BroadcastStream<QString> m_errors;
    BroadcastStream<std::chrono::milliseconds> m_positions;
};
