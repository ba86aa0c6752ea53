#pragma once

#include "app/models/downloads/download_progress.h"
#include "app/models/downloads/download_result.h"
#include "app/platform/players/audio_player.h"
#include "app/services/read_aloud/narration_timeline.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/subscription.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class Clock;

// What the narration highlight says: the segment being heard (none once the narration has ended) and how far
// into it the voice is, 0 to 1.
struct NarrationHighlight {
    std::optional<int> index;
    double progress = 0.0;

    bool operator==(const NarrationHighlight &) const = default;
};

// Plays a book's recorded narration and tells the reader, many times a second, which segment is heard. The
// files are fetched on first use; the timeline is read in any of its shapes; highlights run half a second ahead
// of the audio through a cache of 50 ms buckets and are published after 10 ms of quiet.
class WordListener {
public:
    static constexpr std::chrono::milliseconds kLookAhead {500};
    static constexpr std::chrono::milliseconds kPreloadAhead {300};
    static constexpr std::chrono::milliseconds kSyncInterval {20};
    static constexpr std::chrono::milliseconds kHighlightDebounce {10};
    static constexpr qint64 kBucketMs = 50;
    static constexpr int kCacheResetTicks = 500;

    struct Dependencies {
        Clock &clock;
        AudioPlayerFactory makePlayer;
        std::function<QCoro::Task<std::optional<QString>>()> supportPath;
        std::function<QCoro::Task<bool>(QString bookId)> checkAudioExists;
        std::function<QCoro::Task<bool>(QString bookId)> checkTimelineExists;
        std::function<QCoro::Task<DownloadResult>(QString bookId, DownloadProgressCallback onProgress)>
            downloadAudioAndTimeline;
    };

    WordListener(QString bookId, Dependencies dependencies);
    ~WordListener();
    WordListener(const WordListener &) = delete;
    WordListener &operator=(const WordListener &) = delete;

    // True once the files are present, the timeline read and the audio opened. A call while another runs
    // answers false at once.
    QCoro::Task<bool> initialize();
    QCoro::Task<> togglePlayback();
    // A tap on the text pauses a playing narration.
    QCoro::Task<> handleTextTap();
    QCoro::Task<> dispose();

    [[nodiscard]] Subscription onHighlight(std::function<void(const NarrationHighlight &)> listener);
    [[nodiscard]] Subscription onPlayingState(std::function<void(const bool &)> listener);
    [[nodiscard]] Subscription onDownloadProgress(std::function<void(const DownloadProgress &)> listener);

    bool isPlaying() const { return m_playing; }
    const QList<NarrationTimelineEntry> &timeline() const { return m_timeline; }

private:
    void setupAudioPlayerListeners();
    void updateProgress(const DownloadProgress &progress);
    void publishError(const QString &message);
    void publishPlaying(bool playing);
    void publishCompletion();
    void warmUpSegmentCache();
    std::optional<int> findSegmentAtPosition(std::chrono::milliseconds position) const;
    std::optional<int> cachedLookup(std::chrono::milliseconds position);
    void updateHighlightWithPrediction(std::chrono::milliseconds position);
    void firePendingHighlight();
    void preloadNextSegment(std::chrono::milliseconds position);
    void startSyncTimer();
    void stopSyncTimer();
    void onSyncTick();

    QString m_bookId;
    Dependencies m_deps;
    std::unique_ptr<AudioPlayer> m_audioPlayer;
    BroadcastStream<bool> m_playingState;
    BroadcastStream<NarrationHighlight> m_highlight;
    BroadcastStream<DownloadProgress> m_downloadProgress;
    std::vector<Subscription> m_playerSubscriptions;
    // Cleared at disposal: a task that resumes afterwards touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QString m_audioPath;
    QString m_timelinePath;
    QList<NarrationTimelineEntry> m_timeline;
    QHash<qint64, int> m_segmentCache; // bucket → list position
    bool m_isInitialized = false;
    bool m_isInitializing = false;
    bool m_isPreloading = false;
    bool m_playing = false;
    std::chrono::milliseconds m_lastPosition {0};
    std::optional<int> m_lastHighlightIndex;
    std::optional<double> m_lastHighlightProgress;
    std::optional<NarrationHighlight> m_pendingHighlight;
    int m_pendingEntryIndex = 0;
    ClockTimer m_syncTimer;
    ClockTimer m_highlightTimer;
    int m_syncTickCount = 0;
};
