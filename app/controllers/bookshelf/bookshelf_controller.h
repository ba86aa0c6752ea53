#pragma once

#include "app/controllers/bookshelf/bookshelf_backend.h"
#include "app/controllers/bookshelf/bookshelf_downloads.h"
#include "app/controllers/navigation/destinations.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/disposable_pauses.h"
#include "app/utils/async/subscription.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class Clock;
class ShelfCaptureTarget;

// A message the shelf shows as a snack bar.
struct BookshelfMessage {
    enum class Kind { Plain, Info, Success, Error, Warning };
    Kind kind = Kind::Info;
    QString text;
    // None: the default time; kUntilDismissed keeps it until it is dismissed or its action used.
    std::optional<std::chrono::milliseconds> duration {};
    // "Қайталау": downloads this book again.
    std::optional<BookModel> retryBook {};

    static constexpr std::chrono::milliseconds kUntilDismissed {-1};
    static constexpr std::chrono::milliseconds kLong {4000};
};

// The bookshelf's state and rules without widgets: it fills the shelf from the offline snapshot, the repository's
// streams and refreshes, ranks and filters the books, runs the slow-network hint, the one-time storage repair,
// the region check and the manual report; its downloads and deletions are `BookshelfDownloads`'s. The screen draws
// what it holds and redraws on `changed`; messages and questions go through the screen.
class BookshelfController : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kPeriodicRefresh {900};
    static constexpr std::chrono::seconds kStalledJobCheck {20};
    static constexpr std::chrono::seconds kSlowNetworkHintDelay {8};
    static constexpr std::chrono::seconds kCoverWarmLimit {6};
    static constexpr std::chrono::milliseconds kInitialSyncDelay {250};
    static constexpr std::chrono::seconds kPreviewTimeout {12};
    static constexpr std::chrono::seconds kRefreshAllTimeout {120};
    static constexpr int kRecommendationLimit = 36;
    static constexpr int kCoverBackfillLimit = 10;

    using Ask = BookshelfDownloads::Ask;

    BookshelfController(
        Clock &clock, std::shared_ptr<BookshelfBackend> backend, BookshelfOpening opening, QObject *parent = nullptr);
    ~BookshelfController() override;

    // What the screen lends: its questions, the end of its next frame and the jump of its list to the top.
    void setAsk(Ask ask) { m_downloads->setAsk(std::move(ask)); }
    void setFrameEnd(std::function<QCoro::Task<>()> frameEnd) { m_frameEnd = std::move(frameEnd); }
    void setScrollToTop(std::function<void()> scrollToTop) { m_scrollToTop = std::move(scrollToTop); }

    // The start-up; the initial refresh follows the end of the first frame.
    void start();
    void didChangeAppLifecycleState(AppLifecycleState state);
    // Cancels streams and timers and lets the picture downloaders go; later awaits find the shelf gone.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    // ---- data ----
    QCoro::Task<> triggerRefresh(bool awaitResult = false);
    void selectCategory(std::optional<QString> categoryId);
    QList<BookModel> visibleBooks() const;
    QList<BookCategory> catalogCategories() const;
    bool showCategoryFilter() const;
    std::optional<QString> activeAuthorCategoryScope() const;
    // The visible books for the author circles, each carrying the shelf's category record of its categoryId.
    QList<BookModel> authorCircleBooks() const;
    QCoro::Task<> reportChinaIssue(QString source);

    // ---- downloads and deletion, done by the shelf's downloads ----
    BookshelfDownloads &downloads() { return *m_downloads; }
    QCoro::Task<> downloadBook(BookModel book, bool bulk = false) { return m_downloads->downloadBook(book, bulk); }
    QCoro::Task<> downloadAllBooks() { return m_downloads->downloadAllBooks(); }
    QCoro::Task<> confirmDeleteBook(BookModel book) { return m_downloads->confirmDeleteBook(book); }
    QCoro::Task<> deleteDownloadedBook(BookModel book, bool showSnackBar = true)
    {
        return m_downloads->deleteDownloadedBook(book, showSnackBar);
    }
    QCoro::Task<> confirmClearAllDownloaded() { return m_downloads->confirmClearAllDownloaded(); }
    QCoro::Task<> clearAllDownloadedBooks() { return m_downloads->clearAllDownloadedBooks(); }
    QCoro::Task<> retryJob(TransferJob job) { return m_downloads->retryJob(job); }
    void finalizeImageDownload(const QString &bookId) { m_downloads->finalizeImageDownload(bookId); }

    // ---- export ----
    static constexpr std::chrono::milliseconds kCaptureSettle {120};
    // One PNG of the whole list, stitched from viewport captures, saved into Downloads; the list's offset comes back.
    QCoro::Task<> saveBookshelfScreenshot(std::shared_ptr<ShelfCaptureTarget> target);
    // Records that the reader opened the book from the shelf.
    void recordBookOpen(const BookModel &book) { m_backend->trackBookOpen(book); }

    // ---- what the view reads ----
    const BookshelfOpening &opening() const { return m_opening; }
    const QList<BookModel> &books() const { return m_books; }
    const QList<BookCategory> &categories() const { return m_categories; }
    const std::optional<QString> &selectedCategoryId() const { return m_selectedCategoryId; }
    const QList<TransferJob> &jobs() const { return m_jobs; }
    const QMap<QString, double> &downloadProgress() const { return m_downloads->downloadProgress(); }
    const QMap<QString, QString> &downloadStatus() const { return m_downloads->downloadStatus(); }
    bool isDownloading(const QString &bookId) const { return m_downloads->isDownloading(bookId); }
    const QStringList &recommendedBookIds() const { return m_recommendedBookIds; }
    bool isLoading() const { return m_isLoading; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool refreshAttempted() const { return m_refreshAttempted; }
    bool lastRefreshOnline() const { return m_lastRefreshOnline; }
    bool isBulkBusy() const { return m_downloads->isBulkBusy(); }
    bool showSlowNetworkHint() const { return m_showSlowNetworkHint; }
    bool isReportingIssue() const { return m_isReportingIssue; }
    bool autoRepairStarted() const { return m_autoRepairStarted; }
    qint64 emptyRefreshStreak() const { return m_emptyRefreshStreak; }
    bool chinaDefaultOfflineEnabled() const { return m_chinaDefaultOfflineEnabled; }
    bool isExporting() const { return m_isExporting; }
    void setExporting(bool exporting);
    BookshelfBackend &backend() const { return *m_backend; }

    // Shows the message unless the shelf is gone.
    void say(BookshelfMessage message);

signals:
    void changed();
    void message(const BookshelfMessage &message);

private:
    void startWatchers();
    void applyBookList(const QList<BookModel> &list);
    void applyBooks(QList<BookModel> ranked, bool cacheCovers);
    QList<BookModel> rank(const QList<BookModel> &books, const QStringList &overrideIds = {}) const;
    QCoro::Task<> hydrateFromOfflineSnapshot();
    QCoro::Task<> runInitialBackgroundSync();
    QCoro::Task<> refreshBookshelfRecommendations();
    QCoro::Task<RefreshResult> refreshBooksWithPreview();
    QCoro::Task<> applyRefreshWhenDone(QCoro::Task<RefreshResult> refresh);
    // The preview's result, applied before the whole refresh ends, does not count towards the repair.
    enum class RepairCount { Counts, Ignored };
    void applyRefreshResult(const RefreshResult &result, RepairCount repairCount = RepairCount::Counts);
    QCoro::Task<> autoRepairStorageAndRetry();
    QCoro::Task<> applyDeferredBookUpdate(QList<BookModel> list);
    QCoro::Task<> maybeEnableChinaDefaultOffline();
    void armSlowNetworkHint();
    void clearSlowNetworkHint();

    Clock &m_clock;
    std::shared_ptr<BookshelfBackend> m_backend;
    BookshelfOpening m_opening;
    std::function<QCoro::Task<>()> m_frameEnd;
    std::function<void()> m_scrollToTop;

    QList<BookModel> m_books;
    QList<BookCategory> m_categories;
    std::optional<QString> m_selectedCategoryId;
    QList<TransferJob> m_jobs;
    bool m_isLoading = true;
    bool m_isRefreshing = false;
    bool m_refreshAttempted = false;
    bool m_lastRefreshOnline = true;
    bool m_isExporting = false;
    bool m_showSlowNetworkHint = false;
    bool m_isReportingIssue = false;
    bool m_autoRepairStarted = false;
    qint64 m_emptyRefreshStreak = 0;
    bool m_chinaDefaultOfflineEnabled = false;
    bool m_chinaCheckDone = false;
    qint64 m_deferredUpdateGeneration = 0;
    QStringList m_recommendedBookIds;

    std::shared_ptr<BookshelfBackend::BookStream> m_bookStream;
    std::shared_ptr<BookshelfBackend::CategoryStream> m_categoryStream;
    std::shared_ptr<BookshelfBackend::JobStream> m_jobStream;
    std::vector<Subscription> m_subscriptions;
    ClockTimer m_stalledJobTimer;
    ClockTimer m_slowNetworkTimer;
    ClockTimer m_periodicRefreshTimer;
    // Clock pauses that dispose ends at once, so no wait of a disposed controller outlives it on the clock.
    DisposablePauses m_pauses {m_clock};
    bool m_started = false;
    bool m_disposed = false;
    // After the books, the pauses and the frame end it uses.
    std::unique_ptr<BookshelfDownloads> m_downloads;
};
