#pragma once

#include "app/models/read_aloud/zelmora_tts_book_segment.h"
#include "app/models/read_aloud/zelmora_tts_karaoke_state.h"
#include "app/models/read_aloud/zelmora_tts_reader_state.h"
#include "app/platform/players/audio_player.h"
#include "app/services/read_aloud/zelmora_tts_chunk_synthesis.h"
#include "app/services/read_aloud/zelmora_tts_clip_folder.h"
#include "app/services/read_aloud/zelmora_tts_clip_playback.h"
#include "app/services/read_aloud/zelmora_tts_engine_info.h"
#include "app/services/read_aloud/zelmora_tts_engine_leases.h"
#include "app/services/read_aloud/zelmora_tts_prepared_chunk.h"
#include "app/services/read_aloud/zelmora_tts_synthesis_pace.h"
#include "app/utils/async/clock_timer.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class OneShotSignal;
class ZelmoraTtsModelAccess;
class ZelmoraTtsRuntime;
class ZelmoraTtsVoicePreferences;
struct ZelmoraTtsReaderLife;

// Reads the open book aloud with the on-device synthesiser: makes sure a model is installed, prepares the host's
// engine, chooses the voice, then runs a session in which a producer synthesises clips ahead of playback and a
// consumer plays them with pauses between them. Publishes a reader state and a karaoke state. Each run has a
// session number; every step checks it (and disposal) after each wait, so superseded work ends silently and
// releases what it holds. UI thread only.
class ZelmoraTtsBookReader : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The book identifier under which the voice choice is remembered.
        std::optional<QString> voiceMemoryKey {};
        // A speaker to select instead of the remembered one.
        std::optional<QString> initialVoiceName {};
        // A fixed pause after every segment's last clip, instead of the computed one.
        std::optional<std::chrono::milliseconds> interSegmentPause {};
    };

    struct Dependencies {
        ZelmoraTtsModelAccess &models;
        ZelmoraTtsRuntime &runtime;
        ZelmoraTtsVoicePreferences &voices;
        Clock &clock;
        AudioPlayerFactory makePlayer;
        // The private folder the clip folder "zelmora_tts_cache" is made in (empty when none can be made).
        std::function<QString()> tempRoot;
        std::function<QCoro::Task<>()> loadEnglishLexicon;
        int processorCount = 1;

        static Dependencies process(Clock &clock);
    };

    explicit ZelmoraTtsBookReader(Options options, Dependencies dependencies, QObject *parent = nullptr);
    ~ZelmoraTtsBookReader() override;

    const ZelmoraTtsReaderState &state() const { return m_state; }
    const std::optional<ZelmoraTtsKaraokeState> &karaoke() const { return m_karaoke; }
    // What the last engine preparation answered; none before the first.
    const std::optional<ZelmoraTtsEngineInfo> &engineInfo() const { return m_engineInfo; }
    bool isDisposed() const;

    QCoro::Task<> startReading(QList<ZelmoraTtsBookSegment> segments, int startSegmentPosition = 0);
    QCoro::Task<> startOrToggle(QList<ZelmoraTtsBookSegment> segments, int startSegmentPosition);
    QCoro::Task<> stop();
    QCoro::Task<> pause();
    QCoro::Task<> resume();
    QCoro::Task<> skipNext();
    QCoro::Task<> skipPrevious();
    QCoro::Task<> setSpeed(double speed);
    QCoro::Task<> setVoiceIndex(int index);
    // Ends the engine at once; the session winds down and the player is released after it.
    void dispose();
    // Completes once the disposal's wind-down has released the player.
    QCoro::Task<> disposed();

    // The clip files not yet deleted, and the measured synthesis ratio and NFE cap (for tests and the tool).
    QStringList pendingClipFiles() const { return m_clips.pending(); }
    std::optional<double> synthesisRatio() const { return m_pace.synthesisRatio(); }

signals:
    void stateChanged();
    void karaokeChanged();

private:
    using Life = ZelmoraTtsReaderLife;
    struct LoopRun;
    using Signal = std::shared_ptr<OneShotSignal>;

    static bool gone(const std::shared_ptr<Life> &life, quint64 session);
    void emitState(ZelmoraTtsReaderState next);
    void update(const ZelmoraTtsReaderState::Changes &changes);
    void setKaraoke(std::optional<ZelmoraTtsKaraokeState> karaoke);
    void emitIdle(bool completedNaturally);
    void publishError(const QString &message, bool authRequired);

    QCoro::Task<quint64> cancelActiveSession();
    void cancelActivePause();
    static void completeAndClear(Signal &slot);
    QCoro::Task<> restartAtCurrentEntry();
    QCoro::Task<> windDownAfterDispose();
    QCoro::Task<> prepareSession(quint64 session, int startIndex);

    // The reading loop.
    QCoro::Task<> runReadingLoop(quint64 session, int startIndex);
    QCoro::Task<> runProducer(quint64 session, int startIndex, std::shared_ptr<LoopRun> run);
    QCoro::Task<> waitWhilePaused(quint64 session);
    QCoro::Task<> waitInterruptiblePause(quint64 session, std::chrono::milliseconds duration);
    int activeBufferedSegments(const LoopRun &run) const;
    void signalItemReady(quint64 session);
    void signalSlotFreed(quint64 session);
    void failRun(quint64 session, const QString &message);

    static QString errorText(std::exception_ptr error);

    Options m_options;
    Dependencies m_deps;
    std::unique_ptr<AudioPlayer> m_player;
    std::shared_ptr<Life> m_life;
    ZelmoraTtsReaderState m_state;
    std::optional<ZelmoraTtsKaraokeState> m_karaoke;
    QList<ZelmoraTtsBookSegment> m_segments;
    std::optional<ZelmoraTtsEngineInfo> m_engineInfo;
    QList<int> m_voiceEngineIndices;
    bool m_paused = false;
    std::optional<ZelmoraTtsPlaybackPhase> m_pausedPhase;
    Signal m_resumeSignal;
    Signal m_slotFreed;
    Signal m_itemReady;
    Signal m_pauseSignal;
    ClockTimer m_pauseTimer;
    ZelmoraTtsClipFolder m_clips;
    ZelmoraTtsEngineLeases m_leases;
    ZelmoraTtsSynthesisPace m_pace;
    ZelmoraTtsChunkSynthesis m_synthesis;
    ZelmoraTtsClipPlayback m_playback;
    std::shared_ptr<class CompletionGate> m_windDown;
};
