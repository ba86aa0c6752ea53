#pragma once

#include "app/platform/players/video_player.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/completion_gate.h"

#include <QStringList>
#include <map>
#include <memory>

// A video player that records its calls ("make A", "initialize A", "dispose A", "play A", "pause A"; A being the
// address's file name) in a log shared by every player a factory makes, so a test reads the order of calls across
// players and after they are gone. Initialisation can be held open until the test opens the address's gate, or
// fail; the video "ends" when the test says so.
class FakeVideoPlayer : public VideoPlayer {
public:
    struct Log {
        QStringList calls;
        // Addresses (by file name) whose initialize waits for their gate.
        QStringList holding;
        std::map<QString, std::shared_ptr<CompletionGate>> gates;
        // Addresses whose initialize throws.
        QStringList failing;
        // Players alive now.
        int alive = 0;
        // The length every player reports.
        std::chrono::milliseconds duration {0};
        // The picture size every player reports once initialised (empty: sound only).
        QSize size {320, 160};

        int count(const QString &call) const { return static_cast<int>(calls.count(call)); }
        void hold(const QString &name)
        {
            holding << name;
            gates[name] = std::make_shared<CompletionGate>();
        }
        void release(const QString &name) { gates.at(name)->open(); }
    };

    FakeVideoPlayer(QUrl url, std::shared_ptr<Log> log);
    ~FakeVideoPlayer() override;

    QCoro::Task<> initialize() override;
    void play() override;
    void pause() override;
    QCoro::Task<> dispose() override;

    bool isPlaying() const override { return m_playing; }
    double aspectRatio() const override { return 2.0; }
    std::chrono::milliseconds duration() const override { return m_log->duration; }
    void setLooping(bool looping) override
    {
        m_log->calls << (looping ? QStringLiteral("loop ") : QStringLiteral("once ")) + m_name;
    }
    std::chrono::milliseconds position() const override { return m_position; }
    // Logs "seek A <ms>" and moves there.
    void seek(std::chrono::milliseconds position) override;
    // Logs "rate A <rate>".
    void setPlaybackRate(double rate) override;
    void setPosition(std::chrono::milliseconds position) { m_position = position; }
    QSize videoSize() const override { return *m_initialized ? m_log->size : QSize(); }
    QImage currentFrame() const override;
    Subscription onChanged(std::function<void()> listener) override;

    // Plays to the end: stops playing and tells the listeners.
    void finish();
    // Playback reached `position`: tells the listeners, as a new frame does.
    void advanceTo(std::chrono::milliseconds position);
    bool isDisposed() const { return m_disposed; }
    const QString &name() const { return m_name; }

    // A factory whose players share the log; `made` receives each player as it is made.
    static VideoPlayerFactory factory(
        std::shared_ptr<Log> log, std::function<void(const std::shared_ptr<FakeVideoPlayer> &)> made = {});

private:
    QString m_name;
    std::shared_ptr<Log> m_log;
    bool m_playing = false;
    bool m_disposed = false;
    // Shared with a pending initialize, which may end after the player is gone.
    std::shared_ptr<bool> m_initialized = std::make_shared<bool>(false);
    std::chrono::milliseconds m_position {0};
    BroadcastStream<int> m_changes;
};
