#pragma once

#include "app/models/books/book_model.h"
#include "app/models/segments/segment_model.h"
#include "app/utils/async/clock_timer.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BookReadingPositionService;
class Clock;
class KvStore;
class ReaderEditingState;
class ReaderScrollPort;
class ReadingPlaceServices;
class ReadingSession;

// The reader's place in one book: loads it before the content, restores the scroll offset once the content is
// laid out, captures it while the user scrolls, and saves it (with the reports a save makes) in order through
// the shared "book:" write queue. Widget-free: the screen hands in its scroll view and its state through ports.
class ReadingPlaceController {
public:
    static constexpr int kRestoreRetries = 30;
    static constexpr std::chrono::milliseconds kRestoreRetryPause {80};
    static constexpr std::chrono::milliseconds kScrollSaveDelay {400};
    static constexpr std::chrono::seconds kLastPageSettle {8};

    struct Dependencies {
        Clock &clock;
        std::shared_ptr<KvStore> store;
        std::shared_ptr<ReadingPlaceServices> services;
        ReadingSession &session;
        const ReaderEditingState &editing;
        // Whether the screen is still shown.
        std::function<bool()> mounted;
        // The content is loaded and not loading.
        std::function<bool()> contentReady;
        // The signed-in user's identifier now, for the reminder check.
        std::function<std::optional<QString>()> currentOwnerId;
        // Font size and line height of the settings, for the offset estimates.
        std::function<std::pair<double, double>()> typography;
    };

    ReadingPlaceController(BookModel book, Dependencies dependencies);
    ~ReadingPlaceController();

    void setScrollPort(ReaderScrollPort *port) { m_scroll = port; }
    ReaderScrollPort *scrollPort() const { return m_scroll; }
    const BookModel &book() const;

    // Clears the loaded flag and marks a scroll restore pending, as every content load does first.
    void beginLoad();
    QCoro::Task<> loadReadingProgress();
    void restoreBookScrollPosition(std::optional<double> previousMax = std::nullopt, int retries = kRestoreRetries);
    void captureScrollPosition();
    void onScroll();
    // Completes when this save, or the pending one when the gates are closed, has run.
    QCoro::Task<> saveReadingProgress(bool force = false);
    // The program left the front, or the screen is going: no save armed by scrolling fires any more.
    void cancelTimers();
    void cancelScrollSave() { m_scrollSaveTimer.cancel(); }

    // Page mode.
    void setBookPages(QList<QList<int>> pages);
    void setCurrentBookPage(int page) { m_currentBookPage = page; }
    // The mode switch forces a fresh restore on the next pagination.
    void clearBookPageRestored() { m_bookPageRestored = false; }
    void restoreBookPagePosition();
    void onPageChanged(int page);
    void navigateToBookSegment(int position);

    // Estimates and moves in scroll mode.
    int estimateScrollReadPage() const;
    double estimateScrollOffsetForPosition(const QList<Segment> &segments, int position) const;
    void scrollToSegmentPosition(const QList<Segment> &segments, int position);
    static std::chrono::milliseconds scrollDuration(double distance);
    // Moves to the segment of a narration highlight (page or scroll mode); -1 moves nothing.
    void followSegment(const QList<Segment> &segments, int position);

    // The reading-history owner; a late load after a revocation (guest) or an owner already set changes nothing.
    void setLoadedOwner(std::optional<QString> ownerId);
    // The session was revoked: the owner is forgotten and a late owner load sets none.
    void becomeGuest()
    {
        m_guest = true;
        m_ownerId.reset();
    }
    bool isGuest() const { return m_guest; }
    const std::optional<QString> &readingHistoryOwnerId() const { return m_ownerId; }

    bool progressLoaded() const { return m_progressLoaded; }
    bool isBookPageTurnMode() const { return m_isBookPageTurnMode; }
    void setBookPageTurnMode(bool on) { m_isBookPageTurnMode = on; }
    // Where the next pagination opens: the mode switch carries the place across modes through these two.
    void setSavedBookPlace(std::optional<int> page, std::optional<int> segment)
    {
        m_savedBookPage = page;
        m_savedBookPageSegment = segment;
    }
    int currentBookPage() const { return m_currentBookPage; }
    const QList<QList<int>> &bookPages() const { return m_bookPages; }
    std::optional<int> savedBookPage() const { return m_savedBookPage; }
    std::optional<int> savedBookPageSegment() const { return m_savedBookPageSegment; }
    bool bookPageRestored() const { return m_bookPageRestored; }
    double scrollOffset() const { return m_scrollOffset; }
    std::optional<double> scrollFraction() const { return m_scrollFraction; }
    bool suppressScrollTracking() const { return m_suppressScrollTracking; }
    void setSuppressScrollTracking(bool suppress) { m_suppressScrollTracking = suppress; }
    std::optional<int> ttsSavedSegmentPosition() const { return m_ttsSavedSegmentPosition; }
    QPointF ttsOrbPosition() const { return m_ttsOrbPosition; }
    QPointF ttsDockPosition() const { return m_ttsDockPosition; }
    void setTtsOrbPosition(QPointF position) { m_ttsOrbPosition = position; }
    void setTtsDockPosition(QPointF position) { m_ttsDockPosition = position; }
    int lastSavedPercent() const;
    int lastTrackedPercent() const;
    bool readProgressPushed() const;
    QDateTime openedAt() const { return m_openedAt; }
    std::optional<QDateTime> lastPageReachedAt() const { return m_lastPageReachedAt; }

    // Stores the spoken segment (none or negative removes it); storage failures are ignored.
    QCoro::Task<> persistTtsSegmentPosition(std::optional<int> position);

    static QString queueKey(const QString &bookId) { return QStringLiteral("book:") + bookId; }
    // The mode last chosen in any book, and the mode of one book.
    static QString globalModeKey() { return QStringLiteral("global_book_page_turn_mode"); }
    static QString modeKey(const QString &bookId) { return QStringLiteral("book_page_turn_mode_") + bookId; }
    // Whole percent, halves away from zero.
    static int percentOf(double progress);

private:
    struct Reports;
    struct Snapshot;

    void restoreAttempt(std::optional<double> previousMax, int retries);
    std::optional<double> pageProgress();
    static QCoro::Task<> runSave(std::shared_ptr<Snapshot> snapshot);
    static QCoro::Task<> pushReadProgress(
        std::shared_ptr<Reports> reports, QString bookId, qint64 percent, qint64 seconds);

    Dependencies m_deps;
    // Shared with queued saves, which may run after the screen has gone.
    std::shared_ptr<Reports> m_reports;
    std::shared_ptr<BookReadingPositionService> m_positions;
    ReaderScrollPort *m_scroll = nullptr;
    QDateTime m_openedAt;

    bool m_progressLoaded = false;
    bool m_isBookPageTurnMode = false;
    int m_currentBookPage = 0;
    QList<QList<int>> m_bookPages;
    bool m_bookPageRestored = false;
    std::optional<int> m_savedBookPage;
    std::optional<int> m_savedBookPageSegment;
    double m_scrollOffset = 0;
    std::optional<double> m_scrollFraction;
    bool m_suppressScrollTracking = true;
    ClockTimer m_scrollRestoreTimer;
    ClockTimer m_scrollSaveTimer;
    std::optional<int> m_ttsSavedSegmentPosition;
    QPointF m_ttsOrbPosition {0.95, 0.8};
    QPointF m_ttsDockPosition {0.5, 1.0};
    std::optional<QDateTime> m_lastPageReachedAt;
    std::optional<QString> m_ownerId;
    bool m_guest = false;
};
