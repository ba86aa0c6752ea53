#pragma once

#include "app/controllers/articles/article_reader_sinks.h"
#include "app/models/articles/article_model.h"
#include "app/models/articles/article_scroll_metrics.h"
#include "app/models/articles/saved_article_scroll_position.h"
#include "app/models/segments/segment_model.h"
#include "app/services/articles/article_scroll_position_store.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/json/json.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class ArticleScrollSurface;
class Clock;

// How far the open article has been read, for how long and where the reader stands in it: live measures that only
// rise within one visit, persisted 900 ms after the last change; the scroll position saved at most every 400 ms
// while scrolling, per owner, and restored on the next visit once the content has its height; and the snapshot
// recorded when the reader is left or the application leaves the foreground. Part of the article reader's state;
// widget-free, UI thread only.
class ArticleReadingProgress : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPersistDelay {900};
    static constexpr std::chrono::milliseconds kScrollSaveDelay {400};
    static constexpr std::chrono::milliseconds kRestoreRetryUnattached {80};
    static constexpr std::chrono::milliseconds kRestoreRetryUnlaidOut {120};
    static constexpr int kRestoreRetries = 30;
    static constexpr int kMarkReadPercent = 10;
    static constexpr double kMinRatioChange = 0.003;
    static constexpr double kMinOffsetChange = 10;

    ArticleReadingProgress(
        Clock &clock, ArticleReaderSinks sinks, ArticleScrollPositionStore positions, QObject *parent = nullptr);
    ~ArticleReadingProgress() override;

    // --- What the reader hands in ---
    void setSurface(ArticleScrollSurface *surface) { m_surface = surface; }
    void setUserIdentity(std::optional<QString> identity) { m_userIdentity = std::move(identity); }
    void setUseZaze(bool useZaze) { m_useZaze = useZaze; }
    // Whether the reader is on screen; live progress and timed saves run only then.
    void setShown(bool shown) { m_shown = shown; }
    // Set by the export for its whole run: no position is captured or saved meanwhile.
    void setExporting(bool exporting) { m_exporting = exporting; }
    bool isExporting() const { return m_exporting; }
    // A load started: scroll events are not the reader's until the saved position has been restored.
    void beginLoading();
    // The article finished loading: the reading time starts and every measure starts afresh.
    void articleLoaded(ArticleModel article, QList<Segment> segments, QList<Segment> displaySegments);
    // The same article's lists changed (a display list built later, a refresh): the measures read them from now on.
    void segmentsChanged(QList<Segment> segments, QList<Segment> displaySegments);

    const std::optional<ArticleModel> &article() const { return m_article; }
    bool useZaze() const { return m_useZaze; }
    bool isRestoring() const { return m_restoring; }
    int livePercent() const { return m_livePercent; }
    std::optional<SavedArticleScrollPosition> lastCapturedPosition() const { return m_lastCaptured; }

    // --- Measures ---
    int readableSegmentCount() const;
    std::optional<int> scrollPercent() const;
    double readDepth() const;
    int estimatedReadSegmentCount(int readableCount) const;
    int currentPercent() const;
    int bestPercent() const;
    int bestReadSegments(int readableCount) const;
    qint64 readSeconds() const;
    // The object every article action carries; extra members come last and override.
    ordered_json buildActionMetadata(const QString &action, const ordered_json &extra = ordered_json::object()) const;

    // --- Live progress and saving ---
    void refreshLiveReadProgress();
    QCoro::Task<> persistLiveReadProgress();
    // The content's scroll listener.
    void handleContentScrollChanged();
    void captureScrollPosition();
    // Completes once written or skipped.
    QCoro::Task<> persistScrollPosition(bool force = false);

    // --- Leaving ---
    // Everything it needs is copied before its first wait, so it may run on after this object is gone.
    QCoro::Task<> recordReadProgressSnapshot(QString reason);
    // Leaving (the window hidden or minimised, the session locked, the program ending) cancels the pending saves and
    // records a snapshot; focus moving to another window is not leaving, and other states do nothing.
    QCoro::Task<> lifecycleChanged(AppLifecycleState state);

    // --- Coming back ---
    QCoro::Task<std::optional<SavedArticleScrollPosition>> loadSavedScrollPosition(QString articleId);
    QCoro::Task<> restoreInitialScrollPosition(QString articleId);
    void applySavedScrollPosition(
        QString articleId, SavedArticleScrollPosition position, int retries = kRestoreRetries);

signals:
    // The live measures changed: the bar redraws.
    void changed();

private:
    struct SavedPosition {
        QString articleId;
        double ratio = 0;
        double offset = 0;
    };

    QString articleId() const;
    std::optional<ArticleScrollMetrics> metrics() const;
    void scheduleProgressPersist();
    void onScrollSaveTimer();
    void requestFrame(std::function<void()> callback);
    void applyAfterFrame(const QString &articleId, const SavedArticleScrollPosition &position, int retries);

    Clock &m_clock;
    ArticleReaderSinks m_sinks;
    ArticleScrollPositionStore m_positions;
    ArticleScrollSurface *m_surface = nullptr;
    std::optional<QString> m_userIdentity;
    bool m_useZaze = false;
    bool m_shown = true;

    std::optional<ArticleModel> m_article;
    QList<Segment> m_segments;
    QList<Segment> m_displaySegments;
    std::optional<QDateTime> m_openedAtUtc;

    int m_livePercent = 0;
    int m_liveReadSegments = 0;
    int m_readableCount = 0;
    int m_bestPercent = 0;
    int m_bestReadSegments = 0;
    int m_lastPersistedPercent = 0;
    bool m_markedRead = false;
    std::optional<SavedArticleScrollPosition> m_lastCaptured;
    std::optional<SavedPosition> m_lastSaved;
    bool m_restoring = false;
    bool m_exporting = false;
    ClockTimer m_scrollSaveTimer;
    ClockTimer m_progressTimer;
    ClockTimer m_restoreTimer;
};
