#pragma once

#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/books/transfer_job.h"
#include "app/services/books/book_cover_source.h"
#include "app/services/books/refresh_result.h"
#include "app/services/books/transfer_job_recorder.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/single_flight.h"
#include "app/utils/async/single_subscription_stream.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>

class BookCoverCache;
class BookLocalDb;
class BookRemoteApi;
class BookService;
class KvStore;
class TokenStore;

// The offline-first front of the book catalogue. Screens watch the library database through its streams; it keeps
// that database fresh by merging what the back end lists without losing what only the device knows, owns the
// transfer-job rows, announces every write, resets the offline catalogue, and owns the cover cache (a BookCoverCache,
// whose calls it forwards for its callers). One for the program; tests build their own. Everything runs on the UI
// thread; database statements run on the library's worker.
class BookRepository final : public TransferJobRecorder, public BookCoverSource {
public:
    using BookList = QList<BookModel>;
    using BookStream = SingleSubscriptionStream<BookList>;
    using CategoryStream = SingleSubscriptionStream<QList<BookCategory>>;
    using JobStream = SingleSubscriptionStream<QList<TransferJob>>;
    using SupportPath = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr std::chrono::seconds kRetryPause {2};
    static constexpr std::chrono::seconds kNewestBooksTimeout {30};
    static constexpr std::chrono::seconds kHomeCategoriesTimeout {12};
    static constexpr std::chrono::seconds kStreamFallbackTimeout {8};
    static constexpr std::chrono::milliseconds kBooksNoticeDelay {280};
    static constexpr qint64 kStalledAfterMs = 30000;
    static constexpr int kHomeNewestBooks = 48;
    static constexpr int kHomeBooksPerCategory = 18;

    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's library database.
        BookLocalDb *db = nullptr;
        // Null: the process's key-value store and token store.
        std::shared_ptr<KvStore> preferences {};
        TokenStore *tokens = nullptr;
        // Empty: the application-support folder.
        SupportPath supportPath {};
        // Empty: the process's asset bundle folder.
        QString assetRoot {};

        static Context process();
    };
    // The plain clients under the repository's three client chains (new platform clients where null).
    struct Transports {
        std::unique_ptr<HttpClient> catalogue;
        std::unique_ptr<HttpClient> bookService;
        std::unique_ptr<HttpClient> covers;
    };

    explicit BookRepository(Context context = Context::process(), Transports transports = {});
    ~BookRepository() override;
    BookRepository(const BookRepository &) = delete;
    BookRepository &operator=(const BookRepository &) = delete;

    // The program's repository, made on first use and never destroyed.
    static BookRepository &instance();

    // ---- catalogue ----
    // Health check, whole books and categories (each tried twice, 2 s apart), merge with soft deletion.
    QCoro::Task<RefreshResult> refreshAll(std::chrono::milliseconds timeout);
    // The streamed preview of the newest books, merged without deletions.
    QCoro::Task<RefreshResult> refreshPreview(std::chrono::milliseconds timeout);
    QCoro::Task<> mergeIncomingBooks(BookList books);
    QCoro::Task<BookList> fetchNewestBooks();
    QCoro::Task<> refreshHomeCategories(std::chrono::milliseconds timeout = kHomeCategoriesTimeout);
    // Trimmed, empty and repeated identifiers dropped; only stored books that are active and not deleted.
    QCoro::Task<BookList> getBooksByIds(QStringList ids);
    QCoro::Task<> updateBookLocalState(QString bookId, std::optional<bool> isDownloaded = std::nullopt,
        std::optional<QString> localFilePath = std::nullopt, std::optional<double> readingProgress = std::nullopt);

    // ---- streams: each lives until its consumer cancels or drops it ----
    std::shared_ptr<BookStream> watchBooks();
    std::shared_ptr<BookStream> watchHomeBooks();
    std::shared_ptr<CategoryStream> watchCategories();
    std::shared_ptr<JobStream> watchJobs();

    // ---- transfer jobs ----
    QCoro::Task<> upsertJob(TransferJob job) override;
    QCoro::Task<> updateJobProgress(QString jobId, qint64 completed, qint64 total) override;
    QCoro::Task<> markJobStatus(QString jobId, QString status, std::optional<QString> message) override;
    QCoro::Task<> markStalledJobs();

    // Empties the catalogue tables and deletes the cover, article-thumbnail and image caches.
    QCoro::Task<> resetOfflineStorage();

    // ---- cover cache: the repository's BookCoverCache ----
    BookCoverCache &covers() { return *m_covers; }
    QCoro::Task<> cacheMissingCovers(BookList books, int limit);
    QCoro::Task<int> warmCoverCache(BookList books, int limit);
    QCoro::Task<bool> cacheCoverForBook(BookModel book, bool forceRefresh = false) override;
    QCoro::Task<std::optional<QString>> localCoverPathForBook(QString bookId) override;
    QCoro::Task<HttpHeaders> coverRequestHeaders(QUrl url) override;

private:
    enum class DeleteMissing { No, Yes };
    struct EmitState;

    QCoro::Task<RefreshResult> runRefreshAll(std::chrono::milliseconds timeout);
    QCoro::Task<RefreshResult> runRefreshPreview(std::chrono::milliseconds timeout);
    template<typename T>
    QCoro::Task<T> retry(std::function<QCoro::Task<T>()> action);
    QCoro::Task<> mergeBooks(BookList incoming, DeleteMissing deleteMissing);
    QCoro::Task<> mergeCategories(QList<BookCategory> incoming);
    QCoro::Task<QString> supportDirectory();
    void notifyBooksChanged();
    void notifyBooksChangedDebounced();

    void emitBooks(std::weak_ptr<BookStream> stream, std::shared_ptr<EmitState> state);
    QCoro::Task<> runBooksEmit(std::weak_ptr<BookStream> stream, std::shared_ptr<EmitState> state);
    QCoro::Task<BookList> readBooksForStream();
    void emitHomeBooks(std::weak_ptr<BookStream> stream, std::shared_ptr<EmitState> state);
    QCoro::Task<> runHomeBooksEmit(std::weak_ptr<BookStream> stream, std::shared_ptr<EmitState> state);
    QCoro::Task<BookList> readHomeBooks();
    QCoro::Task<> runCategoriesEmit(std::weak_ptr<CategoryStream> stream);
    QCoro::Task<> runJobsEmit(std::weak_ptr<JobStream> stream);

    Context m_context;
    BookLocalDb &m_db;
    std::unique_ptr<BookRemoteApi> m_remote;
    std::unique_ptr<BookService> m_bookService;
    std::unique_ptr<BookCoverCache> m_covers;

    BroadcastStream<std::monostate> m_booksChanged;
    BroadcastStream<std::monostate> m_categoriesChanged;
    BroadcastStream<std::monostate> m_jobsChanged;
    bool m_refreshRunning = false;
    ClockTimer m_booksChangedTimer;

    // Cleared when the repository goes, so late continuations of its own background work stop.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
