#pragma once

#include "app/platform/audio_player.h"
#include "app/utils/async/completion_gate.h"

#include <QString>
#include <QStringList>
#include <memory>

// An audio player that records its calls ("setAsset assets/sounds/page_turn.wav", "volume 0.55", "pause",
// "seek 0", "play", "stop", "dispose") in a log shared by every player a factory makes, so a test still reads it
// after the player is gone. A call can fail, or be held open until the test opens its gate.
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

        int count(const QString &call) const { return static_cast<int>(calls.count(call)); }
        void hold(const QString &call)
        {
            holding = call;
            gate = std::make_shared<CompletionGate>();
        }
        void release() { gate->open(); }
    };

    explicit FakeAudioPlayer(std::shared_ptr<Log> log);

    QCoro::Task<> setAsset(QString key) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    QCoro::Task<> dispose() override;

    static AudioPlayerFactory factory(std::shared_ptr<Log> log);

private:
    static QCoro::Task<> call(std::shared_ptr<Log> log, QString call);

    std::shared_ptr<Log> m_log;
};
