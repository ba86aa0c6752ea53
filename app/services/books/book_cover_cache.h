#pragma once

#include "app/models/books/book_model.h"
#include "app/services/books/book_cover_source.h"
#include "app/utils/async/single_flight.h"

#include <QByteArray>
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

class ApiConfig;
class BookLocalDb;
class Clock;
class HttpClient;
class TokenStore;

// The cover cache of the book catalogue: one cover file per book in "book_covers", found among the server's upload
// paths, the record's addresses and the covers packed with the application, and recorded on the book's row.
// Everything runs on the UI thread.
class BookCoverCache final : public BookCoverSource {
public:
    using BookList = QList<BookModel>;

    static constexpr int kCoverBatchSize = 3;
    static constexpr std::chrono::milliseconds kCoverDrainPause {90};
    static constexpr std::chrono::milliseconds kCoverWarmPause {70};
    static constexpr std::chrono::seconds kCoverTimeout {12};
    // Larger answers are refused like a page that is not a picture.
    static constexpr qint64 kMaxCoverBytes = 20 * 1024 * 1024;
    static inline const QString kCoverFolder = QStringLiteral("book_covers");
    static inline const QString kSnapshotAsset = QStringLiteral("assets/offline/bookshelf_snapshot.json");
    static inline const QString kPackedCoverPrefix = QStringLiteral("assets/offline/images/books/");

    struct Context {
        const ApiConfig &api;
        Clock &clock;
        BookLocalDb &db;
        // Null: the process's token store.
        TokenStore *tokens = nullptr;
        // Empty: the process's asset bundle folder.
        QString assetRoot {};
        // The application-support folder, or empty when there is none.
        std::function<QCoro::Task<QString>()> supportDirectory;
        // Called after a saved cover, at most once per burst by the caller's choice.
        std::function<void()> coversChanged;
    };

    // client: the chain the covers are downloaded over.
    BookCoverCache(Context context, std::unique_ptr<HttpClient> client);
    ~BookCoverCache() override;
    BookCoverCache(const BookCoverCache &) = delete;
    BookCoverCache &operator=(const BookCoverCache &) = delete;

    // Queues the first `limit` books (newest first) for background download; returns once they are queued.
    QCoro::Task<> cacheMissingCovers(BookList books, int limit);
    // Downloads the covers of the first `limit` distinct books, 3 at a time; the number of files saved.
    QCoro::Task<int> warmCoverCache(BookList books, int limit);
    // True when a new cover file was saved and recorded. Calls for one book at the same time share one download.
    QCoro::Task<bool> cacheCoverForBook(BookModel book, bool forceRefresh = false) override;
    QCoro::Task<std::optional<QString>> localCoverPathForBook(QString bookId) override;
    // "Accept" always; "Authorization" with the stored token only for HTTPS on the back end's own origins.
    QCoro::Task<HttpHeaders> coverRequestHeaders(QUrl url) override;

    // The order covers are fetched in: one book per trimmed identifier, newest first.
    static BookList prioritizeCoverWarmBooks(const BookList &books);
    // The places a book's cover may come from, in order: upload paths, record addresses, packed covers.
    QStringList coverSourceCandidates(const BookModel &book, const QSet<QString> &packedIds) const;
    // The cover file's extension for a candidate (".jpg" unless a known picture extension).
    static QString resolveCoverExtension(const QString &candidate);
    static bool isBookCoverStale(const BookModel &book, const QString &path);
    static bool isCorruptedCoverFile(const QString &path);

private:
    void drainCoverBackfillQueue();
    QCoro::Task<> runCoverDrain();
    QCoro::Task<bool> cacheCoverIfNeeded(BookModel book, bool forceRefresh);
    QCoro::Task<QSet<QString>> ensureBundledCoverIds();
    QCoro::Task<QSet<QString>> loadBundledCoverIds();
    QCoro::Task<bool> cacheCoverFromSource(BookModel book, QString targetPath, QString candidate);
    QCoro::Task<bool> downloadCover(BookModel book, QString targetPath, QUrl url, QString shortSource);
    QCoro::Task<bool> recordCover(QString bookId, QString targetPath, QByteArray bytes);
    QCoro::Task<int> cacheCoversTogether(BookList books);

    Context m_context;
    BookLocalDb &m_db;
    std::unique_ptr<HttpClient> m_client;

    // Books waiting for a background cover download, in queue order.
    QStringList m_coverQueueOrder;
    QHash<QString, BookModel> m_coverQueue;
    bool m_coverBackfillRunning = false;
    std::map<QString, std::shared_ptr<SingleFlight<bool>>> m_coverInFlight;
    std::optional<QSet<QString>> m_packedCoverIds;
    SingleFlight<QSet<QString>> m_packedCoverIdsLoading;
    // Cleared when the cache goes, so late continuations of its own background work stop.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
