#pragma once

#include "app/models/books/book_model.h"
#include "app/models/downloads/download_progress.h"
#include "app/models/downloads/download_result.h"
#include "app/services/server_access/routing_http_client.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BookContentDownloader;
class KvStore;
class PrefsStore;
class TokenStore;

// The direct book service: the whole book list from the back end with retries and a copy in the key-value
// store, the signed-in user's own books read leniently, the device's state of each book (downloaded flag, reading
// progress, books without content), content downloads through the download manager with retries, and deletion
// of a downloaded book. Each owner makes its own instance, with its own client chain (6 s per routed attempt,
// restrictions marked rather than thrown), and disposes of it.
class BookService {
public:
    static constexpr int kAttempts = 3;
    static constexpr std::chrono::seconds kReadTimeout {30};

    static inline const QString kCachedBooksListKey = QStringLiteral("cached_books_list");
    static inline const QString kCachedBooksKey = QStringLiteral("cached_books");
    static inline const QString kNoContentBooksKey = QStringLiteral("no_content_books");
    static inline const QString kDownloadedPrefix = QStringLiteral("book_downloaded_");
    static inline const QString kReadingProgressPrefix = QStringLiteral("reading_progress_");

    using SupportPath = std::function<QCoro::Task<std::optional<QString>>()>;
    using FractionCallback = std::function<void(double)>;

    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's key-value store.
        std::shared_ptr<KvStore> preferences {};
        // Null: the process's token store.
        TokenStore *tokens = nullptr;
        // Null: the process's download manager.
        BookContentDownloader *downloader = nullptr;
        // Empty: the application-support folder.
        SupportPath supportPath {};
    };

    // transport is the plain client at the bottom of the chain (a new platform client when null).
    explicit BookService(Context context, std::unique_ptr<HttpClient> transport = nullptr);
    // The application's book service, owned by its services' owner.
    static BookService &instance();
    ~BookService();
    BookService(const BookService &) = delete;
    BookService &operator=(const BookService &) = delete;

    const QString &baseUrl() const { return m_baseUrl; }
    // Closes the client chain; later requests fail as a network failure would.
    void dispose();

    // The server's list with the device fields set, cached; after three failed attempts (1 s and 2 s apart) the
    // cached list, else throws UserError naming the last failure.
    QCoro::Task<QList<BookModel>> getBooks();
    QCoro::Task<> cacheBooks(QList<BookModel> books);
    // The cached list with the device fields set; empty when none or unreadable. Never throws.
    QCoro::Task<QList<BookModel>> loadCachedBooks();
    // The signed-in user's books, device fields untouched; empty after any failure. Never throws.
    QCoro::Task<QList<BookModel>> getMyBooks();
    // The same list with isDownloaded and readingProgress set from the device, with one listing of the books
    // folder.
    QCoro::Task<QList<BookModel>> hydrateBooksLocalState(QList<BookModel> books);

    // <support>/books/<id>, not created; none without a support folder. Throws BookDocumentSecurityException for
    // an identifier that cannot name a folder.
    QCoro::Task<std::optional<QString>> getBookDirectory(QString bookId);
    // The content document, or the older single <id>.json, is on disk. Never throws.
    QCoro::Task<bool> checkBookDownloaded(QString bookId);

    // Completes once the content is in place; throws UserError with BookServiceTexts::noContent for a book
    // without content, else with the retry text and the last failure after three attempts (2 s, 4 s apart).
    // The caller's record, when it has one, names the content of a book the library does not hold yet.
    QCoro::Task<> downloadBook(
        QString bookId, FractionCallback onProgress = {}, std::optional<BookModel> record = std::nullopt);
    // As downloadBook, answering the outcome instead of throwing.
    QCoro::Task<DownloadResult> downloadBookWithProgress(
        QString bookId, DownloadProgressCallback onProgress = {}, std::optional<BookModel> record = std::nullopt);

    QCoro::Task<bool> isBookNoContent(QString bookId);
    QCoro::Task<> saveBookNoContentStatus(QString bookId);
    QCoro::Task<> updateDownloadStatus(QString bookId, bool downloaded);
    QCoro::Task<double> getReadingProgress(QString bookId);
    QCoro::Task<> updateReadingProgress(QString bookId, double progress);

    // Removes the book's folder (links inside it, never what they point to) and clears its downloaded flag;
    // throws UserError with BookServiceTexts::deleteFailedPrefix and the cause.
    QCoro::Task<> deleteBook(QString bookId);

private:
    QCoro::Task<PrefsStore> prefs();
    QCoro::Task<std::optional<QString>> supportPath();
    BookContentDownloader &downloader() const;
    QString buildApiUrl(const QString &value) const;
    QCoro::Task<HttpHeaders> getAuthHeaders(QUrl url);
    QCoro::Task<HttpResponse> getWithTimeout(QUrl url, HttpHeaders headers);
    QCoro::Task<QList<BookModel>> fetchBooksOnce();
    QCoro::Task<QList<BookModel>> fetchMyBooks();
    QCoro::Task<QSet<QString>> downloadedIdsOnDisk();

    Context m_context;
    QString m_baseUrl;
    std::shared_ptr<HttpClient> m_client;
};
