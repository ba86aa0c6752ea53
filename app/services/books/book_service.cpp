/*
 * Fetches the catalogue and the signed-in user's own books over HTTP, and completes the catalogue
 * with the device's state. getBooks retries fetchBooksOnce, which sends the request, checks and
 * parses the answer, adds the device fields and writes the cache that getBooks reads back once its
 * attempts are used up. Personal books take one attempt and no cache. Files under the support
 * folder decide whether a book is downloaded; reading progress and the cache live in the
 * preferences. The coroutines read members after they resume, so the service must outlive the
 * calls it has started.
 */
#include "app/services/books/book_service.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/books/book_api_url.h"
#include "app/services/books/book_service_texts.h"
#include "app/services/books/managed_book_content_downloader.h"
#include "app/services/books/my_books_payload_decoder.h"
#include "app/storage/prefs_store.h"
#include "app/storage/storage_paths.h"
#include "app/storage/token_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/books/book_id.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/json/json.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kBooksPath = u"/api/Books?appId=kazakh_cyrillic"_s;
const QString kMyBooksPath = u"/api/Book/my-books?appId=kazakh_cyrillic"_s;
// Relative to a book's own folder. The presence of this file, not of the folder, makes a book
// count as downloaded, so a folder left without it does not count.
const QString kContentDocument = u"segments/book_segments.json"_s;

void logBookServiceFailure(const QString &prefix, const std::exception &error)
{
    qDebug().noquote() << prefix + QString::fromUtf8(error.what());
}

// A substring test, so "application/json; charset=utf-8" passes as well. A missing header becomes
// an empty value and counts as not JSON.
bool isJsonAnswer(const HttpResponse &response)
{
    return response.headers.value("content-type").value_or(QByteArray()).contains("application/json");
}

} // namespace

// The later initialisers read m_context, not the moved-from parameter, so m_context must stay
// declared before m_baseUrl and m_client. The base address is taken once here; a later change of
// the routing does not reach buildApiUrl.
BookService::BookService(Context context, std::unique_ptr<HttpClient> transport)
    : m_context(std::move(context))
    , m_baseUrl(m_context.routing.api.primaryBaseUrl())
    , m_client(
          RoutingHttpClient::create(m_context.routing, std::move(transport), {m_context.preferences, m_context.tokens}))
{
}

BookService::~BookService() = default;

void BookService::dispose()
{
    // Drops only the service's own reference. A later getWithTimeout finds the pointer null and
    // throws, which getBooks treats like any failed attempt: it still pauses, retries and ends at
    // the cached list.
    m_client.reset();
}

QCoro::Task<PrefsStore> BookService::prefs()
{
    if (m_context.preferences)
        co_return PrefsStore(m_context.preferences);
    QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
    PrefsStore store = co_await std::move(opening);
    co_return store;
}

QCoro::Task<std::optional<QString>> BookService::supportPath()
{
    QCoro::Task<std::optional<QString>> locating
        = m_context.supportPath ? m_context.supportPath() : getSupportPathOrNull();
    std::optional<QString> path = co_await std::move(locating);
    co_return path;
}

// The injected downloader is a plain pointer that the service does not own, so it has to outlive
// the service.
BookContentDownloader &BookService::downloader() const
{
    return m_context.downloader ? *m_context.downloader : ManagedBookContentDownloader::process();
}

QString BookService::buildApiUrl(const QString &value) const
{
    return bookApiUrl(value, m_baseUrl);
}

QCoro::Task<HttpHeaders> BookService::getAuthHeaders(QUrl url)
{
    HttpHeaders headers {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    // The token goes only to the back end's own HTTPS origins: a development host over plain HTTP gets none.
    if (url.scheme() != u"https"_s || !m_context.routing.api.isAppOrigin(url))
        co_return headers;
    QCoro::Task<QString> reading = TokenStore::trimmedAccessToken(m_context.tokens);
    const QString trimmed = co_await std::move(reading);
    // A blank token leaves the header out instead of sending a bare "Bearer ", so the request
    // still goes out for someone who is not signed in.
    if (!trimmed.isEmpty())
        headers.set("Authorization", "Bearer " + trimmed.toUtf8());
    co_return headers;
}

QCoro::Task<HttpResponse> BookService::getWithTimeout(QUrl url, HttpHeaders headers)
{
    qDebug().noquote() << u"HTTP GET Request: "_s + url.toString();
    try {
        // Held here, the client stays open while this waits, even past dispose().
        const std::shared_ptr<HttpClient> client = m_client;
        if (!client)
            throw std::runtime_error("The book service is closed");
        HttpRequest request("GET", url);
        request.headers = std::move(headers);
        // The client and the request are both locals of this coroutine, so they stay alive until
        // the send they are lent to has finished.
        QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, kReadTimeout, request);
        HttpResponse response = co_await std::move(sending);
        co_return response;
    } catch (const std::exception &error) {
        logBookServiceFailure(u"HTTP GET Error: "_s, error);
        // Logged here and passed on unchanged: whether to retry, fall back or answer with an empty
        // list is the caller's decision.
        throw;
    }
}

QCoro::Task<QList<BookModel>> BookService::fetchBooksOnce()
{
    const QUrl url(buildApiUrl(kBooksPath));
    qDebug().noquote() << u"Fetching Kazakh books from: "_s + url.toString();
    QCoro::Task<HttpHeaders> building = getAuthHeaders(url);
    HttpHeaders headers = co_await std::move(building);
    QCoro::Task<HttpResponse> getting = getWithTimeout(url, std::move(headers));
    const HttpResponse response = co_await std::move(getting);
    // Any other status, a 204 included, is a failed attempt that getBooks may repeat.
    if (response.status != 200)
        throw std::runtime_error("Failed to get books: HTTP " + std::to_string(response.status));
    // Checked before parsing, so an HTML page answered with status 200 is reported by its type
    // rather than as broken JSON.
    if (!isJsonAnswer(response))
        throw FormatError("Books API returned non-JSON");
    const std::optional<ordered_json> root
        = json::parse(std::string_view(response.body.constData(), size_t(response.body.size())));
    if (!root)
        throw FormatError("Books API returned malformed JSON");
    if (!root->is_array())
        throw FormatError("Books API returned no list");

    // One moment is read for the whole list, so every entry is parsed against the same time.
    const QDateTime readTime = m_context.routing.clock.nowLocal();
    QList<BookModel> books;
    for (const ordered_json &element : *root) {
        // The try sits inside the loop so that a bad entry costs only itself: of ten entries with
        // one unreadable, nine are returned and cached.
        try {
            if (!element.is_object())
                throw FormatError("The book entry is not an object");
            books.append(BookModel::fromJson(element, readTime));
        } catch (const std::exception &error) {
            logBookServiceFailure(u"Failed to parse book data: "_s, error);
        }
    }
    // Both lookups answer false or 0.0 on failure instead of throwing, so trouble on the device
    // cannot turn a good server answer into a failed attempt.
    for (BookModel &book : books) {
        QCoro::Task<bool> checking = checkBookDownloaded(book.id);
        book.isDownloaded = co_await std::move(checking);
        QCoro::Task<double> reading = getReadingProgress(book.id);
        book.readingProgress = co_await std::move(reading);
    }
    // cacheBooks logs its failures and does not pass them on, so the fetched list is returned even
    // when it could not be stored.
    QCoro::Task<> caching = cacheBooks(books);
    co_await std::move(caching);
    co_return books;
}

QCoro::Task<QList<BookModel>> BookService::getBooks()
{
    QString lastFailure;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        try {
            QCoro::Task<QList<BookModel>> fetching = fetchBooksOnce();
            QList<BookModel> books = co_await std::move(fetching);
            co_return books;
        } catch (const std::exception &error) {
            lastFailure = QString::fromUtf8(error.what());
            qDebug().noquote() << u"Failed to fetch books, attempt %1 / %2: %3"_s.arg(attempt).arg(kAttempts).arg(
                lastFailure);
        }
        // co_await is not allowed inside a catch handler, so the pause comes after it. The wait
        // equals the attempt number in seconds, and the last attempt goes straight on to the
        // cache.
        if (attempt < kAttempts) {
            QCoro::Task<> pausing = m_context.routing.clock.delay(std::chrono::seconds(attempt));
            co_await std::move(pausing);
        }
    }
    QCoro::Task<QList<BookModel>> loading = loadCachedBooks();
    QList<BookModel> cached = co_await std::move(loading);
    // An empty cached list is treated like a missing one, so the caller gets an error instead of
    // an empty catalogue after a failed fetch.
    if (!cached.isEmpty()) {
        qDebug().noquote() << u"Loaded %1 books from cache"_s.arg(cached.size());
        co_return cached;
    }
    qWarning().noquote() << u"Failed to fetch books after %1 attempts: %2"_s.arg(kAttempts).arg(lastFailure);
    throw UserError(BookServiceTexts::bookListUnavailable);
}

// The list is taken by value because the coroutine frame must own it across the suspensions below;
// a reference could dangle once the caller moves on.
QCoro::Task<> BookService::cacheBooks(QList<BookModel> books)
{
    try {
        // Starting from an explicit array makes an empty list store as "[]". A default-constructed
        // value would store as null, which loadCachedBooks refuses as not being a list.
        ordered_json list = ordered_json::array();
        for (const BookModel &book : books)
            list.push_back(book.toJson());
        const QString text = json::compactText(list);
        QCoro::Task<PrefsStore> opening = prefs();
        PrefsStore store = co_await std::move(opening);
        // Both keys receive the same text. A refused first write throws, so the second key is then
        // left as it was.
        for (const QString &key : {kCachedBooksListKey, kCachedBooksKey}) {
            QCoro::Task<bool> writing = store.setString(key, text);
            if (!co_await std::move(writing))
                throw std::runtime_error("the store refused " + key.toStdString());
        }
    } catch (const std::exception &error) {
        logBookServiceFailure(u"Failed to cache books: "_s, error);
    }
}

QCoro::Task<QList<BookModel>> BookService::loadCachedBooks()
{
    QList<BookModel> books;
    try {
        QCoro::Task<PrefsStore> opening = prefs();
        const PrefsStore store = co_await std::move(opening);
        std::optional<QString> text = store.getString(kCachedBooksListKey);
        // The second key is read only when the first is absent; an empty text under the first key
        // ends the search with an empty list.
        if (!text)
            text = store.getString(kCachedBooksKey);
        if (!text || text->isEmpty())
            co_return books;
        const std::optional<ordered_json> root = json::parse(text->toStdString());
        if (!root || !root->is_array())
            throw FormatError("The cached book list is not a JSON list");
        const QDateTime readTime = m_context.routing.clock.nowLocal();
        for (const ordered_json &element : *root) {
            try {
                if (!element.is_object())
                    throw FormatError("The cached book is not an object");
                books.append(BookModel::fromJson(element, readTime));
            } catch (const std::exception &error) {
                logBookServiceFailure(u"Failed to parse cached book: "_s, error);
            }
        }
    } catch (const std::exception &error) {
        logBookServiceFailure(u"Failed to load cached books: "_s, error);
        // Returns a fresh list, so nothing half-read leaves this method after a failure.
        co_return QList<BookModel>();
    }
    // The device may have changed since the list was stored, so the downloaded flag and progress
    // are read anew and overwrite whatever the cached entries carried.
    QCoro::Task<QList<BookModel>> hydrating = hydrateBooksLocalState(std::move(books));
    QList<BookModel> hydrated = co_await std::move(hydrating);
    co_return hydrated;
}

QCoro::Task<QList<BookModel>> BookService::fetchMyBooks()
{
    const QUrl url(buildApiUrl(kMyBooksPath));
    QCoro::Task<HttpHeaders> building = getAuthHeaders(url);
    HttpHeaders headers = co_await std::move(building);
    QCoro::Task<HttpResponse> getting = getWithTimeout(url, std::move(headers));
    const HttpResponse response = co_await std::move(getting);
    // Separated from other statuses so that the log tells an ended session from a server failure;
    // getMyBooks answers both with an empty list.
    if (response.status == 401)
        throw std::runtime_error("Not logged in or session expired");
    if (response.status != 200)
        throw std::runtime_error("Failed to get my books: HTTP " + std::to_string(response.status));
    if (!isJsonAnswer(response))
        throw FormatError("My books API returned non-JSON");
    const QList<ordered_json> objects
        = MyBooksPayloadDecoder::decode(std::string_view(response.body.constData(), size_t(response.body.size())));
    const QDateTime readTime = m_context.routing.clock.nowLocal();
    QList<BookModel> books;
    // Unlike in fetchBooksOnce, there is no try around each entry: one that BookModel::fromJson
    // rejects fails the whole call, and getMyBooks then returns nothing.
    for (const ordered_json &object : objects)
        books.append(BookModel::fromJson(object, readTime));
    co_return books;
}

QCoro::Task<QList<BookModel>> BookService::getMyBooks()
{
    try {
        QCoro::Task<QList<BookModel>> fetching = fetchMyBooks();
        QList<BookModel> books = co_await std::move(fetching);
        co_return books;
    } catch (const std::exception &error) {
        logBookServiceFailure(u"Failed to get my books: "_s, error);
    }
    // Not the cached catalogue: that copy is every book, and the profile would count it as the user's own.
    co_return QList<BookModel>();
}

QCoro::Task<QSet<QString>> BookService::downloadedIdsOnDisk()
{
    QSet<QString> ids;
    QCoro::Task<std::optional<QString>> locating = supportPath();
    const std::optional<QString> support = co_await std::move(locating);
    if (!support)
        co_return ids;
    // Links are passed over: neither a linked file nor a linked folder counts as a book on this device.
    const QFileInfoList entries
        = QDir(*support + u"/books"_s).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Must come before the tests below, because isFile and isDir follow a link and would
        // report on its target.
        if (entry.isSymLink())
            continue;
        const QString name = entry.fileName();
        // The older layout keeps one file per book. The five characters of ".json" are cut off, so
        // "abc.json" yields the identifier "abc".
        if (entry.isFile() && name.endsWith(u".json"_s))
            ids.insert(name.chopped(5));
        else if (entry.isDir() && QFileInfo::exists(entry.filePath() + u'/' + kContentDocument))
            ids.insert(name);
    }
    co_return ids;
}

QCoro::Task<QList<BookModel>> BookService::hydrateBooksLocalState(QList<BookModel> books)
{
    if (books.isEmpty())
        co_return books;
    // Kept optional so that a store that cannot be opened costs only the progress, which becomes
    // 0.0, while the downloaded flags are still set from the disk.
    std::optional<PrefsStore> store;
    try {
        QCoro::Task<PrefsStore> opening = prefs();
        store.emplace(co_await std::move(opening));
    } catch (const std::exception &error) {
        logBookServiceFailure(u"Failed to open the preferences: "_s, error);
    }
    // One listing serves all books, where checkBookDownloaded would look at the disk again for
    // each of them.
    QCoro::Task<QSet<QString>> listing = downloadedIdsOnDisk();
    const QSet<QString> onDisk = co_await std::move(listing);
    for (BookModel &book : books) {
        book.readingProgress = store ? store->getDouble(kReadingProgressPrefix + book.id).value_or(0.0) : 0.0;
        book.isDownloaded = onDisk.contains(book.id);
    }
    co_return books;
}

QCoro::Task<std::optional<QString>> BookService::getBookDirectory(QString bookId)
{
    // Runs before the identifier becomes part of a path. deleteBook and checkBookDownloaded rely
    // on this call for that check and have none of their own.
    requireValidBookId(bookId);
    QCoro::Task<std::optional<QString>> locating = supportPath();
    const std::optional<QString> support = co_await std::move(locating);
    if (!support)
        co_return std::nullopt;
    co_return *support + u"/books/"_s + bookId;
}

QCoro::Task<bool> BookService::checkBookDownloaded(QString bookId)
{
    try {
        QCoro::Task<std::optional<QString>> locating = getBookDirectory(bookId);
        const std::optional<QString> folder = co_await std::move(locating);
        if (!folder)
            co_return false;
        if (QFileInfo::exists(*folder + u'/' + kContentDocument))
            co_return true;
        QCoro::Task<std::optional<QString>> supporting = supportPath();
        const std::optional<QString> support = co_await std::move(supporting);
        // Reached only after getBookDirectory has accepted the identifier, so it can be used in a
        // file name here without a second check.
        co_return support &&QFileInfo::exists(*support + u"/books/"_s + bookId + u".json"_s);
    } catch (const std::exception &) {
        // An identifier that getBookDirectory rejects also ends here and counts as not downloaded.
        co_return false;
    }
}
