#pragma once

#include "app/platform/players/audio_player.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/completion_gate.h"

#include <QString>
#include <QStringList>
#include <memory>

// An audio player that records its calls ("setAsset assets/sounds/page_turn.wav", "volume 0.55", "pause",
// "seek 0", "play", "stop", "dispose") in a log shared by every player a factory makes, so a test still reads it
// after the player is gone. A call can fail, or be held open until the test opens its gate. Given a clock, a
// player also plays: a file source ("setFile seg_1_1_1.wav", the file's name) lasts as long as its WAV header
// says, its position runs on the clock while playing, and at its end it reports Completed.
class FakeAudioPlayer : public AudioPlayer {
public:
    struct Log {
        QStringList calls;
        int created = 0;
        // Calls whose name starts with this fail ("setAsset", "play"), as many times as failuresLeft says.
        QString failing;
        int failuresLeft = 0;
        // A call whose name starts with this waits for the gate (once per gate).
        QString holding;
        std::shared_ptr<CompletionGate> gate = std::make_shared<CompletionGate>();
        // The duration setFilePath reports instead of the file's own (none: the file does not say).
        std::optional<std::optional<std::chrono::milliseconds>> reportedDuration;
        // play reports this error event instead of playing, while errorsLeft says.
        QString playError;
        int playErrorsLeft = 0;
        // The files played to their end, by name, and when (steady clock, ms) each play started and each file ended.
        QStringList finished;
        QList<qint64> playTimesMs;
        QList<qint64> endTimesMs;

        int count(const QString &call) const { return static_cast<int>(calls.count(call)); }
        void hold(const QString &call)
        {
            holding = call;
            gate = std::make_shared<CompletionGate>();
        }
        void release() { gate->open(); }
    };

    explicit FakeAudioPlayer(std::shared_ptr<Log> log, Clock *clock = nullptr);
    ~FakeAudioPlayer() override;

    QCoro::Task<> setAsset(QString key) override;
    QCoro::Task<std::optional<std::chrono::milliseconds>> setFilePath(QString path) override;
    // A network source ("setUrl <address>"): as long as reportedDuration says, else of no known length.
    QCoro::Task<std::optional<std::chrono::milliseconds>> setUrl(QUrl url) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    // Logs "rate <rate>".
    QCoro::Task<> setPlaybackRate(double rate) override;
    QCoro::Task<> dispose() override;

    ProcessingState processingState() const override { return m_state; }
    std::chrono::milliseconds position() const override;
    Subscription onProcessingState(std::function<void(ProcessingState)> listener) override;
    Subscription onError(std::function<void(const QString &)> listener) override;
    Subscription onPosition(std::function<void(std::chrono::milliseconds)> listener) override;
    bool playing() const override { return m_playing; }
    Subscription onPlaying(std::function<void(bool)> listener) override;
    Subscription onDuration(std::function<void(std::optional<std::chrono::milliseconds>)> listener) override;

    static AudioPlayerFactory factory(std::shared_ptr<Log> log, Clock *clock = nullptr);

    // The stream's side, as a test drives it: a position report (which the player's position then gives), a
    // length report and the end of playback.
    void reportPosition(std::chrono::milliseconds position);
    void reportDuration(std::chrono::milliseconds length);
    void reportCompleted();
    // The length of a PCM WAV file from its header; none for another file.
    static std::optional<std::chrono::milliseconds> wavDuration(const QString &path);

private:
    static QCoro::Task<> call(std::shared_ptr<Log> log, QString call);
    void setState(ProcessingState state);
    void setPlaying(bool playing);
    void finish();

    std::shared_ptr<Log> m_log;
    // A call held open may end after the player is gone: it then touches nothing of it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Clock *m_clock = nullptr;
    QString m_fileName;
    std::chrono::milliseconds m_length {0};
    std::chrono::milliseconds m_playedBefore {0}; // position when the current play started
    qint64 m_playStartMicros = 0;
    bool m_playing = false;
    ProcessingState m_state = ProcessingState::Idle;
    ClockTimer m_end;
    BroadcastStream<ProcessingState> m_states;
    BroadcastStream<QString> m_errors;
    BroadcastStream<std::chrono::milliseconds> m_positions;
    BroadcastStream<bool> m_playingChanges;
    BroadcastStream<std::optional<std::chrono::milliseconds>> m_durations;
};
