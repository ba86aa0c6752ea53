/*
 * Fetches the book catalogue over HTTP and turns its JSON lists into models. A whole-body fetch
 * sends its request through getJson(), then checks the status and size, decodes the charset, finds
 * the list and reads each item on its own, so a malformed item is logged and left out. The preview
 * opens a stream instead and lets a body reader race a timer, both working on one shared
 * PreviewRead. Fetches try the scoped URL first and a wider one when that fails or gives nothing.
 * Coroutines read m_context after they have waited, so the object must outlive the tasks it hands
 * out, even after dispose().
 */
#include "app/services/books/book_remote_api.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/books/book_preview_stream_parser.h"
#include "app/storage/token_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/first_result.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/json/json.h"
#include "app/utils/text/strict_utf8_decoder.h"

#include <QDebug>
#include <QStringDecoder>
#include <QUrlQuery>
#include <algorithm>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

void logCatalogueFailure(const QString &prefix, const std::exception &error)
{
    qDebug().noquote() << prefix + QString::fromUtf8(error.what());
}

// The charset parameter of a Content-Type value (quotes removed), or empty.
QByteArray declaredCharset(const QList<QByteArray> &parameters)
{
    // Starts at 1 because entry 0 of the split is the media type. For application/json;
    // charset="UTF-8" the loop sees one parameter and returns UTF-8 without its quotes.
    for (qsizetype i = 1; i < parameters.size(); ++i) {
        const QByteArray parameter = parameters[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals <= 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        // The size test keeps a value that is a single quote mark from being cut at both ends.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// A whole body as UTF-8 for the JSON reader, decoded by the charset the answer declares: without one (or with
// one this build cannot decode) a JSON answer is UTF-8 and any other Latin-1. UTF-8 goes on as it came; the JSON
// reader refuses bytes that are not UTF-8.
std::string catalogueBodyText(const HttpResponse &response)
{
    // Without the header, media type and charset both come out empty, and the body is read as
    // Latin-1 at the end.
    const QList<QByteArray> parameters = response.headers.value("content-type").value_or(QByteArray()).split(';');
    const QByteArray mediaType = parameters.value(0).trimmed().toLower();
    const QByteArray charset = declaredCharset(parameters).toLower();
    const std::string raw(response.body.constData(), size_t(response.body.size()));
    if (charset == "utf-8" || charset == "utf8")
        return raw;
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            const QString text = decoder.decode(response.body);
            if (decoder.hasError())
                throw FormatError("The body is not valid " + charset.toStdString());
            return text.toStdString();
        }
    }
    if (mediaType == "application/json" || mediaType.endsWith("+json"))
        return raw;
    // Each byte is a Latin-1 character, so this step has no failing input; the byte 0xE9, for
    // example, becomes the two UTF-8 bytes 0xC3 0xA9.
    return QString::fromLatin1(response.body).toStdString();
}

// The list of a whole JSON body: the body itself, or the first of "items", "data", "result", "value" that holds
// one.
ordered_json extractListPayload(const HttpResponse &response, qsizetype maxBytes)
{
    // Read on the UI thread: an answer past its size is refused before it is parsed.
    if (response.body.size() > maxBytes)
        throw FormatError("The list is too large");
    std::optional<ordered_json> root = json::parse(catalogueBodyText(response));
    if (!root)
        throw FormatError("The body is not JSON");
    const ordered_json *list = json::findList(*root);
    if (!list)
        throw FormatError("Expected list JSON payload");
    return std::move(*list);
}

bool byDisplayOrder(const BookCategory &a, const BookCategory &b)
{
    return a.displayOrder < b.displayOrder;
}

// One streamed preview read, shared by the body reader and the timer; whichever settles it first wins.
struct PreviewRead {
    std::shared_ptr<HttpClient> client; // keeps the transport open while the body is read
    // Declared after the client, so it is destroyed before this read's hold on the client is
    // released.
    std::unique_ptr<HttpStream> stream;
    BookPreviewStreamParser parser;
    StrictUtf8Decoder decoder;
    // Set once the race is over; the reader tests it after each wait and then gives no answer of
    // its own.
    bool settled = false;
};

// The books, or the failure that ended the body with none read.
struct PreviewOutcome {
    QList<BookModel> books;
    std::exception_ptr failure;
};

using PreviewEntrant = std::function<QCoro::Task<std::optional<PreviewOutcome>>()>;

// Feeds the stream through the decoder into the parser until the list closes, the body ends or
// something fails. An empty optional means that the race was settled elsewhere.
QCoro::Task<std::optional<PreviewOutcome>> readPreviewBody(std::shared_ptr<PreviewRead> read)
{
    std::exception_ptr failure;
    try {
        for (;;) {
            QCoro::Task<QByteArray> reading = read->stream->read();
            const QByteArray piece = co_await std::move(reading);
            if (read->settled)
                co_return std::nullopt;
            // An empty piece marks the end of the body. finish() comes ahead of the hasError()
            // test, so an error it records about the body's end is still seen before the loop
            // stops.
            if (piece.isEmpty())
                read->decoder.finish();
            read->parser.add(read->decoder.decode(piece));
            // Tested before the decoder's error, so bad bytes that follow the closing "]" in the
            // same piece do not spoil a list that is already complete.
            if (read->parser.isFinished())
                break;
            if (read->decoder.hasError())
                throw FormatError("The body is not valid UTF-8");
            if (piece.isEmpty())
                break;
        }
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (read->settled)
        co_return std::nullopt; // cut off by the settlement itself
    QList<BookModel> books = read->parser.books();
    // A failure counts only when nothing was read: if the connection breaks after 12 books, those
    // 12 are the answer. A body that ends normally without books gives an empty list and no
    // failure.
    if (failure && books.isEmpty())
        co_return PreviewOutcome {{}, failure};
    co_return PreviewOutcome {std::move(books), nullptr};
}

// Holds the read weakly: once the body has settled the answer, the transfer is dropped at once rather than when
// this wait, cancelled, lets go on a later turn.
QCoro::Task<std::optional<PreviewOutcome>> previewAtTimeout(
    std::weak_ptr<PreviewRead> read, Clock &clock, std::chrono::milliseconds timeout, CancellationToken cancellation)
{
    QCoro::Task<> waiting = clock.delay(timeout, cancellation);
    co_await std::move(waiting);
    const std::shared_ptr<PreviewRead> alive = read.lock();
    if (!alive)
        co_return std::nullopt;
    // Running out of time is not an error: whatever has been parsed by now is the answer, possibly
    // an empty list.
    co_return PreviewOutcome {alive->parser.books(), nullptr};
}

} // namespace

// The base URL is read once, here, and endpoint() builds each address on that copy.
BookRemoteApi::BookRemoteApi(Context context, std::unique_ptr<HttpClient> transport)
    : m_context(context)
    , m_baseUrl(context.routing.api.primaryBaseUrl())
    , m_client(RoutingHttpClient::create(context.routing, std::move(transport), {nullptr, context.tokens}))
{
}

BookRemoteApi::~BookRemoteApi() = default;

void BookRemoteApi::dispose()
{
    // Gives up only this object's hold on the client. Requests under way have their own and carry
    // on, while a method still waiting for the token finds no client when it resumes and throws.
    m_client.reset();
}

QUrl BookRemoteApi::endpoint(QStringView path, const QList<std::pair<QString, QString>> &query) const
{
    QString base = m_baseUrl;
    // Slashes are removed on both sides of the joint, so a base ending in "//" and the path
    // "/health" still meet in exactly one "/".
    while (base.endsWith(u'/'))
        base.chop(1);
    QStringView relative = path;
    while (relative.startsWith(u'/'))
        relative = relative.mid(1);
    QUrl url(base + u'/' + relative.toString());
    if (!query.isEmpty()) {
        QUrlQuery parameters;
        parameters.setQueryItems(query);
        url.setQuery(parameters);
    }
    return url;
}

QUrl BookRemoteApi::booksUrl(Listing listing) const
{
    if (listing == Listing::Scoped)
        return endpoint(u"/api/Books", {{u"appId"_s, kAppId}});
    return endpoint(u"/api/Books");
}

std::shared_ptr<HttpClient> BookRemoteApi::requireClient() const
{
    // After dispose() this exception is what the callers work with: checkHealth() turns it into
    // false, fetchCategories() logs it and ends up empty, and the book fetches let it out from
    // their unscoped request.
    if (!m_client)
        throw std::runtime_error("The catalogue client is closed");
    return m_client;
}

QCoro::Task<HttpHeaders> BookRemoteApi::jsonHeaders()
{
    HttpHeaders headers {{"Accept", "application/json"}};
    QCoro::Task<QString> reading = TokenStore::trimmedAccessToken(m_context.tokens);
    const QString trimmed = co_await std::move(reading);
    if (!trimmed.isEmpty())
        headers.set("Authorization", "Bearer " + trimmed.toUtf8());
    co_return headers;
}

// Sends one GET with the JSON headers under a time limit and leaves judging the status to the
// caller. The client is taken only after the token has been read, so a dispose() during that wait
// stops the request from being sent.
QCoro::Task<HttpResponse> BookRemoteApi::getJson(QUrl url, std::chrono::milliseconds timeout)
{
    QCoro::Task<HttpHeaders> building = jsonHeaders();
    HttpRequest request("GET", url);
    request.headers = co_await std::move(building);
    const std::shared_ptr<HttpClient> client = requireClient(); // stays open while this waits, even past dispose()
    QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.routing.clock, timeout, std::move(request));
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

QCoro::Task<bool> BookRemoteApi::checkHealth(std::chrono::milliseconds timeout)
{
    try {
        // Taken inside the try, so a closed client reads as unhealthy instead of throwing. No
        // token is read for this request.
        const std::shared_ptr<HttpClient> client = requireClient();
        QCoro::Task<HttpResponse> sending
            = sendWithin(*client, m_context.routing.clock, timeout, HttpRequest("GET", endpoint(u"/health")));
        const HttpResponse response = co_await std::move(sending);
        co_return response.isSuccess();
    } catch (const std::exception &) {
        co_return false;
    }
}

QList<BookCategory> BookRemoteApi::readCategories(const HttpResponse &response, const char *malformedLog) const
{
    // The limit is inclusive: a body of 1,048,576 bytes is still parsed, one byte more throws.
    const ordered_json list = extractListPayload(response, kMaxCategoryBytes);
    // Read once, so categories of one answer that lack a creation time all get the same one.
    const QDateTime readTime = m_context.routing.clock.nowLocal();
    QList<BookCategory> categories;
    for (const ordered_json &item : list) {
        // Counts the categories accepted so far, so skipped items do not use up the limit. A list
        // of exactly 500 valid ones ends without the warning; an item after them triggers it.
        if (categories.size() >= kMaxCategories) {
            qWarning().noquote() << "The catalogue's categories past" << kMaxCategories << "are left out";
            break;
        }
        if (!item.is_object())
            continue;
        try {
            categories.append(BookCategory::fromJson(item, readTime));
        } catch (const std::exception &error) {
            logCatalogueFailure(QString::fromLatin1(malformedLog), error);
        }
    }
    // The cut above comes before this sort, so the server's order, not the display order, decides
    // which categories are left out. Equal orders keep the server's sequence: 2, 1a, 1b becomes
    // 1a, 1b, 2.
    std::stable_sort(categories.begin(), categories.end(), byDisplayOrder);
    return categories;
}

QCoro::Task<QList<BookCategory>> BookRemoteApi::fetchCategoriesFromUrl(QUrl url, std::chrono::milliseconds timeout)
{
    QCoro::Task<HttpResponse> getting = getJson(url, timeout);
    const HttpResponse response = co_await std::move(getting);
    // Any status but 200 throws, even another success such as 204; fetchCategories() logs it and
    // goes on to its next request.
    if (response.status != 200)
        throw std::runtime_error("Failed to fetch categories: HTTP " + std::to_string(response.status));
    co_return readCategories(response, "Skipping malformed category payload: ");
}

QCoro::Task<QList<BookCategory>> BookRemoteApi::fetchCategories(std::chrono::milliseconds timeout)
{
    const QUrl scoped = endpoint(u"/api/BookCategory", {{u"appId"_s, kAppId}, {u"includeInactive"_s, u"true"_s}});
    const QUrl unscoped = endpoint(u"/api/BookCategory", {{u"includeInactive"_s, u"true"_s}});
    const struct {
        QUrl url;
        QString failureLog;
    } attempts[]
        = {{scoped, u"Scoped categories fetch failed: "_s}, {unscoped, u"Unscoped categories fetch failed: "_s}};
    // Each attempt, and the fallback after them, gets the whole timeout, so a limit of 5 s can add
    // up to 15 s. An empty list counts as no answer and moves on just as a failure does.
    for (const auto &attempt : attempts) {
        try {
            QCoro::Task<QList<BookCategory>> fetching = fetchCategoriesFromUrl(attempt.url, timeout);
            QList<BookCategory> categories = co_await std::move(fetching);
            if (!categories.isEmpty())
                co_return categories;
        } catch (const std::exception &error) {
            logCatalogueFailure(attempt.failureLog, error);
        }
    }
    try {
        QCoro::Task<HttpResponse> getting = getJson(endpoint(u"/api/Books/Category"), timeout);
        const HttpResponse response = co_await std::move(getting);
        // Being the last resort, this request has nothing to hand over to: a bad status gives an
        // empty list without a log line, and a thrown failure is logged below.
        if (response.status != 200)
            co_return QList<BookCategory>();
        co_return readCategories(response, "Skipping malformed fallback category payload: ");
    } catch (const std::exception &error) {
        logCatalogueFailure(u"Fallback categories fetch failed: "_s, error);
    }
    co_return QList<BookCategory>();
}

// Works like the category fetch, with its own limits, but does not sort: the books stay in the
// order the server sent them.
QCoro::Task<QList<BookModel>> BookRemoteApi::fetchBooksFromUrl(QUrl url, std::chrono::milliseconds timeout)
{
    QCoro::Task<HttpResponse> getting = getJson(url, timeout);
    const HttpResponse response = co_await std::move(getting);
    if (response.status != 200)
        throw std::runtime_error("Failed to fetch books: HTTP " + std::to_string(response.status));
    const ordered_json list = extractListPayload(response, kMaxBookListBytes);
    const QDateTime readTime = m_context.routing.clock.nowLocal();
    QList<BookModel> books;
    for (const ordered_json &item : list) {
        // As with the categories, only books that were read successfully count towards the limit,
        // and the rest of the list is not looked at once it is reached.
        if (books.size() >= kMaxBooks) {
            qWarning().noquote() << "The catalogue's books past" << kMaxBooks << "are left out";
            break;
        }
        if (!item.is_object())
            continue;
        try {
            books.append(BookModel::fromJson(item, readTime));
        } catch (const std::exception &error) {
            logCatalogueFailure(u"Skipping malformed book payload: "_s, error);
        }
    }
    co_return books;
}

QCoro::Task<QList<BookModel>> BookRemoteApi::fetchBooks(std::chrono::milliseconds timeout)
{
    try {
        QCoro::Task<QList<BookModel>> fetching = fetchBooksFromUrl(booksUrl(Listing::Scoped), timeout);
        QList<BookModel> books = co_await std::move(fetching);
        // One scoped book is enough to make this answer final; the two lists are never combined.
        if (!books.isEmpty())
            co_return books;
    } catch (const std::exception &error) {
        logCatalogueFailure(u"Scoped books fetch failed: "_s, error);
    }
    // Stands outside the try, so a failure here reaches the caller, who can tell it from a
    // catalogue that is really empty. fetchCategories() makes no such difference.
    QCoro::Task<QList<BookModel>> fetching = fetchBooksFromUrl(booksUrl(Listing::Unscoped), timeout);
    QList<BookModel> books = co_await std::move(fetching);
    co_return books;
}

// Falls back in the same way as fetchBooks(). A scoped preview that ran out of time before its
// first book comes back empty rather than failing, so it too leads to the unscoped request, which
// starts with a full timeout.
QCoro::Task<QList<BookModel>> BookRemoteApi::fetchBooksPreview(std::chrono::milliseconds timeout)
{
    try {
        QCoro::Task<QList<BookModel>> fetching = fetchBooksPreviewFromUrl(booksUrl(Listing::Scoped), timeout);
        QList<BookModel> books = co_await std::move(fetching);
        if (!books.isEmpty())
            co_return books;
    } catch (const std::exception &error) {
        logCatalogueFailure(u"Scoped books preview fetch failed: "_s, error);
    }
    QCoro::Task<QList<BookModel>> fetching = fetchBooksPreviewFromUrl(booksUrl(Listing::Unscoped), timeout);
    QList<BookModel> books = co_await std::move(fetching);
    co_return books;
}

QCoro::Task<QList<BookModel>> BookRemoteApi::fetchBooksPreviewFromUrl(QUrl url, std::chrono::milliseconds timeout)
{
    QCoro::Task<HttpHeaders> building = jsonHeaders();
    HttpRequest request("GET", url);
    request.headers = co_await std::move(building);
    // Copied before the request is moved into openWithin(); this copy is what lets the end of the
    // race stop the transfer.
    CancellationToken cancellation = request.cancellation;
    Clock &clock = m_context.routing.clock;
    auto read = std::make_shared<PreviewRead>();
    read->client = requireClient();
    // Replaces the default parser before the first piece arrives, so that it has a time for
    // embedded categories that lack their own.
    read->parser = BookPreviewStreamParser(clock.nowLocal());
    // Opening has the whole timeout to itself and the timer of the race starts afresh, so with 3 s
    // one URL can take about 6 s.
    QCoro::Task<std::unique_ptr<HttpStream>> opening = openWithin(*read->client, clock, timeout, std::move(request));
    read->stream = co_await std::move(opening);
    // Checked before the race starts, so the body of an error answer never gets to the parser.
    if (read->stream->status() != 200)
        throw std::runtime_error("Failed to fetch books preview: HTTP " + std::to_string(read->stream->status()));

    // The body and the timer race; the first to settle the answer ends the other (cancelling the request stops
    // the transfer), and whatever the loser hears afterwards is ignored.
    std::vector<PreviewEntrant> entrants {
        [read] { return readPreviewBody(read); },
        [weak = std::weak_ptr(read), &clock, timeout, cancellation] {
            return previewAtTimeout(weak, clock, timeout, cancellation);
        },
    };
    QCoro::Task<std::optional<PreviewOutcome>> racing = firstResult(std::move(entrants));
    std::optional<PreviewOutcome> outcome = co_await std::move(racing);
    // Has to come before the cancel: a reader woken by the cancellation then sees the race as
    // settled and does not report the broken transfer as a failure.
    read->settled = true;
    cancellation.cancel();
    if (!outcome)
        throw std::runtime_error("The books preview ended without an answer");
    // Only the reader sets a failure, and only with no books read. For the scoped list
    // fetchBooksPreview() logs it and goes on; for the unscoped one it reaches the caller.
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    QList<BookModel> books = std::move(outcome->books);
    co_return books;
}
