#pragma once

#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/services/server_access/routing_http_client.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

class HttpClient;
class TokenStore;

// Reads the book catalogue from the back end: a health probe, the categories, and the books, whole or as a quick
// preview of the newest read from the streamed answer. It stores nothing; the book repository merges what it
// returns. Each caller makes its own instance, which owns its own client chain (6 s per routed attempt,
// restrictions marked rather than thrown). Every timeout comes from the caller and runs on the context's clock.
class BookRemoteApi {
public:
    static inline const QString kAppId = QStringLiteral("kazakh_cyrillic");
    // The most books and categories one answer gives: the catalogue holds hundreds, and a server that sends a list of
    // 100,000 would have the library store and read them again and again.
    static constexpr qsizetype kMaxBooks = 5000;
    static constexpr qsizetype kMaxCategories = 500;
    // The largest answers read at all: the lists are parsed on the UI thread, and 20 MB of one held it for seconds.
    static constexpr qsizetype kMaxBookListBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxCategoryBytes = 1024 * 1024;

    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's token store.
        TokenStore *tokens = nullptr;
    };

    // transport is the plain client at the bottom of the chain (a new platform client when null).
    explicit BookRemoteApi(Context context, std::unique_ptr<HttpClient> transport = nullptr);
    ~BookRemoteApi();
    BookRemoteApi(const BookRemoteApi &) = delete;
    BookRemoteApi &operator=(const BookRemoteApi &) = delete;

    const QString &baseUrl() const { return m_baseUrl; }
    // Closes the client chain; later calls fail (health false, no categories).
    void dispose();

    // True when "/health" answers 2xx within the timeout; never throws.
    QCoro::Task<bool> checkHealth(std::chrono::milliseconds timeout);
    // Scoped, then unscoped, then the old endpoint; sorted by display order (stable); empty rather than failing.
    QCoro::Task<QList<BookCategory>> fetchCategories(std::chrono::milliseconds timeout);
    // The scoped list, or the unscoped one when that fails or is empty; throws what the unscoped request threw.
    QCoro::Task<QList<BookModel>> fetchBooks(std::chrono::milliseconds timeout);
    // At most 60 books, newest first, read from the streamed answer until the list closes, the body ends or the
    // timeout passes, whichever comes first; scoped, then unscoped as for fetchBooks.
    QCoro::Task<QList<BookModel>> fetchBooksPreview(std::chrono::milliseconds timeout);

private:
    enum class Listing { Scoped, Unscoped };

    QUrl endpoint(QStringView path, const QList<std::pair<QString, QString>> &query = {}) const;
    QUrl booksUrl(Listing listing) const;
    std::shared_ptr<HttpClient> requireClient() const;
    // Accept and, with a stored non-empty token (read afresh), Authorization.
    QCoro::Task<HttpHeaders> jsonHeaders();
    QCoro::Task<HttpResponse> getJson(QUrl url, std::chrono::milliseconds timeout);
    QCoro::Task<QList<BookCategory>> fetchCategoriesFromUrl(QUrl url, std::chrono::milliseconds timeout);
    QCoro::Task<QList<BookModel>> fetchBooksFromUrl(QUrl url, std::chrono::milliseconds timeout);
    QCoro::Task<QList<BookModel>> fetchBooksPreviewFromUrl(QUrl url, std::chrono::milliseconds timeout);
    QList<BookCategory> readCategories(const HttpResponse &response, const char *malformedLog) const;

    Context m_context;
    QString m_baseUrl;
    std::shared_ptr<HttpClient> m_client;
};
