#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/books/book_remote_api.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/storage/memory_store.h"
#include "app/storage/token_store.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/captured_messages.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QStringEncoder>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace book_remote_api_test {
namespace {

constexpr std::chrono::milliseconds kTimeout = 10s;

// The platform client, telling runTask when the stand-in still owes it something: a call without its answer, or
// a body short of the bytes the server sends before it holds. Once nothing is owed, only the fake clock can
// move the test on.
class ObservedTransport final : public HttpClient {
public:
    explicit ObservedTransport(HttpClientOptions options)
        : m_platform(std::move(options))
    {
    }

    // Lets a test check the platform client's activeRequestCount, which shows whether a dropped
    // transfer has really ended.
    const QtHttpClient &platform() const { return m_platform; }

    // The server holds its answers before the status line at this gate: once it is reached, no answer is owed.
    void holdSilently(std::shared_ptr<StandInGate> gate)
    {
        m_silentGate = std::move(gate);
        m_silentGate->whenReached(&m_context, [] {}); // an event, so runTask looks again
    }
    // The server holds each body after this many bytes.
    void holdBodiesAfter(qint64 bytes) { m_hold->bytes = bytes; }
    // As holdBodiesAfter, and the gate opens once a body has been read that far: the server goes on (or cuts
    // the connection) only after the client has certainly read what came before.
    void releaseAfter(qint64 bytes, std::shared_ptr<StandInGate> gate)
    {
        // The threshold is in the Hold that streams share, so a change here also reaches bodies
        // that are already open.
        m_hold->bytes = bytes;
        m_hold->release = std::move(gate);
    }

    // Two things can be owed: an answer to a call, or more bytes of an open body. With a hold at
    // 100 bytes, a body read up to 60 is still owed something and one read up to 100 is not.
    // Without a hold the threshold is the largest qint64, so a body counts as owed until its end
    // or its failure is seen.
    bool awaitingServer() const
    {
        // A reached silent gate excuses the whole count of open calls, not just the one that is
        // held, so use it with one call at a time.
        const bool silenced = m_silentGate && m_silentGate->isReached();
        if (m_calls > 0 && !silenced)
            return true;
        // The list holds weak pointers: once a stream is destroyed its counter expires, and a body
        // the client dropped is no longer waited for.
        for (const std::weak_ptr<qint64> &weak : m_bodies) {
            const std::shared_ptr<qint64> read = weak.lock();
            if (read && *read < m_hold->bytes)
                return true;
        }
        return false;
    }

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        ++m_calls;
        // A shared_ptr used as a scope guard: its deleter lowers the count when the coroutine's
        // locals go, be it by return, exception or destruction of a suspended task. The deleter
        // writes to m_calls, so the transport must outlive its tasks.
        const std::shared_ptr<int> done(&m_calls, [](int *calls) { --*calls; });
        HttpResponse response = co_await m_platform.send(std::move(request));
        co_return response;
    }

    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
    {
        ++m_calls;
        const std::shared_ptr<int> done(&m_calls, [](int *calls) { --*calls; });
        std::unique_ptr<HttpStream> inner = co_await m_platform.open(std::move(request));
        auto read = std::make_shared<qint64>(0);
        // The body is listed before the guard lowers the call count at co_return, so
        // awaitingServer sees no gap between the answer's headers and its body.
        m_bodies.push_back(read);
        co_return std::make_unique<CountedStream>(std::move(inner), std::move(read), m_hold);
    }

private:
    // Shared by the transport and its streams. The default threshold means no hold; release, when
    // set, is the gate to open once the threshold is reached.
    struct Hold {
        qint64 bytes = std::numeric_limits<qint64>::max();
        std::shared_ptr<StandInGate> release;
    };

    class CountedStream final : public HttpStream {
    public:
        // As the largest qint64 it is below no threshold, so a body marked with it owes nothing,
        // whatever the hold says.
        static constexpr qint64 kEnded = std::numeric_limits<qint64>::max();

        // The base class is initialised first, so status, headers and url are read from inner
        // before it is moved into m_inner.
        CountedStream(std::unique_ptr<HttpStream> inner, std::shared_ptr<qint64> read, std::shared_ptr<Hold> hold)
            : HttpStream(inner->status(), inner->headers(), inner->url())
            , m_inner(std::move(inner))
            , m_read(std::move(read))
            , m_hold(std::move(hold))
        {
        }

        // A body that ended, or broke off, owes nothing more.
        QCoro::Task<QByteArray> read() override
        {
            QByteArray piece;
            try {
                // An empty piece marks the end of the body. Pieces of 512 and 200 bytes bring the
                // counter to 712, and the empty piece after them sets it to kEnded. A failure sets
                // the same mark before it is passed on, or the test would wait for bytes that
                // cannot come.
                piece = co_await m_inner->read();
            } catch (const std::exception &) {
                *m_read = kEnded;
                throw;
            }
            *m_read = piece.isEmpty() ? kEnded : *m_read + piece.size();
            if (m_hold->release && *m_read >= m_hold->bytes) {
                // Taking the gate out before opening it makes this happen once per releaseAfter. A
                // body that ends short of the threshold opens it as well, since kEnded is at least
                // as large as any threshold.
                std::exchange(m_hold->release, {})->open();
                m_hold->bytes = kEnded; // the rest, or the cut, is owed now
            }
            co_return piece;
        }

    private:
        std::unique_ptr<HttpStream> m_inner;
        std::shared_ptr<qint64> m_read;
        std::shared_ptr<Hold> m_hold;
    };

    QtHttpClient m_platform;
    QObject m_context;
    std::shared_ptr<StandInGate> m_silentGate;
    std::shared_ptr<Hold> m_hold = std::make_shared<Hold>();
    int m_calls = 0;
    std::vector<std::weak_ptr<qint64>> m_bodies;
};

ApiSettings standInSettings(const BackendStandIn &standIn)
{
    ApiSettings settings;
    settings.primaryBaseUrl = standIn.url({}).toString();
    return settings;
}

// A catalogue book created on the given day of 2024.
QByteArray bookJson(const QString &id, int day = 1, const QString &title = u"Абай жолы"_s)
{
    // Day 1 is 1 January, day 100 is 9 April and day 300 is 26 October 2024. The title goes in
    // unescaped, so a title with quotes or backslashes needs hand-written JSON.
    return QStringLiteral(R"({"id":"%1","title":"%2","createdAt":"%3T08:00:00Z"})")
        .arg(id, title, QDate(2024, 1, 1).addDays(day - 1).toString(Qt::ISODate))
        .toUtf8();
}

QByteArray listJson(const QList<QByteArray> &objects)
{
    return "[" + objects.join(',') + "]";
}

// The body cut into pieces of the given size, as a server writes a long answer.
QList<QByteArray> piecesOf(const QByteArray &body, qsizetype size)
{
    QList<QByteArray> pieces;
    // The cut is by bytes, so it may fall inside a multi-byte letter or an escape. 1000 bytes in
    // pieces of 333 give 333, 333, 333 and 1; an empty body gives no pieces.
    for (qsizetype at = 0; at < body.size(); at += size)
        pieces.append(body.mid(at, size));
    return pieces;
}

StandInAnswer streamed(const QByteArray &body, qsizetype pieceSize = 512)
{
    StandInAnswer answer = StandInAnswer::json({});
    answer.pieces = piecesOf(body, pieceSize);
    return answer;
}

// Keeps the list's order, so comparing with the expected ids checks sorting and count at once.
QStringList idsOf(const QList<BookModel> &books)
{
    QStringList ids;
    for (const BookModel &book : books)
        ids.append(book.id);
    return ids;
}

QStringList idsOf(const QList<BookCategory> &categories)
{
    QStringList ids;
    for (const BookCategory &category : categories)
        ids.append(category.id);
    return ids;
}

// Returns the exception's text, or "no failure" so that a comparison with an expected message
// fails readably. T has to be named at the call, because it cannot be deduced from a lambda.
template<typename T>
std::string failureOf(const std::function<T()> &call)
{
    try {
        call();
    } catch (const std::exception &error) {
        return error.what();
    }
    return "no failure";
}

class BookRemoteApiTest : public testing::Test {
protected:
    BookRemoteApiTest()
    {
        auto observed = std::make_unique<ObservedTransport>(standIn.clientOptions());
        // The raw pointer is taken before ownership moves into the API, and it is valid only while
        // the API keeps the transport.
        transport = observed.get();
        remote = std::make_unique<BookRemoteApi>(
            BookRemoteApi::Context {{api, region, deviceIds, clock}, &tokens}, std::move(observed));
    }

    // A race's loser ends on the turn after it is cancelled: give it that turn, so nothing stays parked.
    ~BookRemoteApiTest() override
    {
        clock.advance(std::chrono::milliseconds(0));
        runPendingEvents();
    }

    // Tells runTask when the server still owes something, so that fake time is not moved while
    // real bytes are on their way. It reads transport, which must not be null here.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        RunTaskOptions options;
        options.outsideWorkPending = [this] { return transport->awaitingServer(); };
        return runTask(clock, std::move(task), options);
    }

    // The scoped and the unscoped list share this path; the scoped request is the one with an
    // appId in its query.
    std::vector<StandInRequest> booksRequests() const { return standIn.requests("GET", u"/api/Books"_s); }

    BackendStandIn standIn;
    FakeClock clock;
    ApiConfig api {standInSettings(standIn)};
    NetworkRegionState region {clock};
    // One store serves both the device id and the token service.
    std::shared_ptr<MemoryStore> preferences = std::make_shared<MemoryStore>();
    DeviceIdService deviceIds {preferences, clock};
    TokenStore tokens {std::make_shared<FakeSecureStore>(clock), preferences, clock};
    ObservedTransport *transport = nullptr;
    // Declared last, so it is destroyed first, while the clock, the token store and the other
    // objects it was given still exist.
    std::unique_ptr<BookRemoteApi> remote;
};

// ---- health ----

TEST_F(BookRemoteApiTest, HealthIsTrueOnlyForA2xxWithinTheTimeout)
{
    // A 204 has no body and still counts as healthy, while a 503 gives false rather than an
    // exception.
    standIn.routeSequence("GET", u"/health"_s, {StandInAnswer::text({}, 204), StandInAnswer::text("down", 503)});
    EXPECT_TRUE(run(remote->checkHealth(kTimeout)));
    EXPECT_FALSE(run(remote->checkHealth(kTimeout)));

    StandInAnswer silent = StandInAnswer::text("late");
    silent.gate = std::make_shared<StandInGate>();
    // Without this the unanswered call would count as owed, and the clock would not be moved on to
    // the timeout.
    transport->holdSilently(silent.gate);
    standIn.route("GET", u"/health"_s, silent);
    const qint64 start = clock.steadyMicros();
    EXPECT_FALSE(run(remote->checkHealth(kTimeout)));
    // The fake clock must have moved by exactly the timeout, 10,000,000 microseconds: no earlier
    // give-up and no second wait.
    EXPECT_EQ(clock.steadyMicros() - start, std::chrono::microseconds(kTimeout).count());
    silent.gate->open();
}

// ---- categories ----

TEST_F(BookRemoteApiTest, CategoriesFallBackStepByStepAndNeverFail)
{
    // The 7 is no object and is dropped. By displayOrder the rest sort as 1, 1, 2, 3, and a1 stays
    // ahead of a2 because it came first in the answer.
    const QByteArray items = R"({"data":[{"id":"c","displayOrder":3},7,{"id":"a1","displayOrder":1},)"
                             R"({"id":"b","displayOrder":2},{"id":"a2","displayOrder":1}]})";
    const struct {
        const char *name;
        StandInAnswer fallback;
        QStringList ids;
    } rows[] = {
        {"fallback404", StandInAnswer::json("{}", 404), {}},
        {"fallbackNotJson", StandInAnswer::text("<html>maintenance</html>"), {}},
        {"fallbackList", StandInAnswer::json(items), {u"a1"_s, u"a2"_s, u"b"_s, u"c"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        // The first request gets an empty list and the second a 500, so both steps fall through to
        // the Books/Category route, whose answer the row chooses.
        standIn.routeSequence(
            "GET", u"/api/BookCategory"_s, {StandInAnswer::json("[]"), StandInAnswer::json(R"({"error":1})", 500)});
        standIn.route("GET", u"/api/Books/Category"_s, row.fallback);
        CapturedMessages log;

        EXPECT_EQ(idsOf(run(remote->fetchCategories(kTimeout))), row.ids);

        const std::vector<StandInRequest> scopedThenUnscoped = standIn.requests("GET", u"/api/BookCategory"_s);
        // An ASSERT, since the checks below index into this list.
        ASSERT_EQ(scopedThenUnscoped.size(), 2u);
        EXPECT_EQ(scopedThenUnscoped[0].query,
            (QList<std::pair<QString, QString>> {
                {u"appId"_s, u"kazakh_cyrillic"_s}, {u"includeInactive"_s, u"true"_s}}));
        EXPECT_EQ(
            scopedThenUnscoped[1].query, (QList<std::pair<QString, QString>> {{u"includeInactive"_s, u"true"_s}}));
        EXPECT_EQ(standIn.requests("GET", u"/api/Books/Category"_s).size(), 1u);
        // The 500 does not reach the caller; it leaves this one log line. The log is made anew in
        // each row, so the count is for that row alone.
        EXPECT_EQ(
            log.startingWith(u"Unscoped categories fetch failed: Failed to fetch categories: HTTP 500"_s).size(), 1);
    }
}

TEST_F(BookRemoteApiTest, AScopedAnswerWithItemsIsTheOnlyRequestAndComesSortedStably)
{
    standIn.route("GET", u"/api/BookCategory"_s,
        StandInAnswer::json(R"([{"id":"c","displayOrder":3},{"id":"a1","displayOrder":1},"x",)"
                            R"({"id":"b","displayOrder":2,"isActive":false},{"id":"a2","displayOrder":1}])"));

    const QList<BookCategory> categories = run(remote->fetchCategories(kTimeout));

    EXPECT_EQ(idsOf(categories), (QStringList {u"a1"_s, u"a2"_s, u"b"_s, u"c"_s}));
    EXPECT_FALSE(categories[2].isActive); // inactive ones are kept
    // Counts requests to every path, so a needless call to either fallback would show up here.
    EXPECT_EQ(standIn.requests().size(), 1u);
}

// ---- books ----

TEST_F(BookRemoteApiTest, BooksAreReadBareOrUnderAListKey)
{
    // In the last row "items" holds an object rather than a list, so it must be passed over in
    // favour of the list under "value".
    const struct {
        const char *name;
        QByteArray body;
    } rows[] = {
        {"bare", listJson({bookJson(u"a"_s), bookJson(u"b"_s)})},
        {"underData", R"({"total":2,"data":)" + listJson({bookJson(u"a"_s), bookJson(u"b"_s)}) + "}"},
        {"underValue", R"({"items":{"a":1},"value":)" + listJson({bookJson(u"a"_s), bookJson(u"b"_s)}) + "}"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.route("GET", u"/api/Books"_s, StandInAnswer::json(row.body));
        EXPECT_EQ(idsOf(run(remote->fetchBooks(kTimeout))), (QStringList {u"a"_s, u"b"_s}));
    }
}

// A server that lists 100,000 books or categories costs the library no more than the stated most of each, and a
// list of megabytes is not read at all (it is parsed on the UI thread).
TEST_F(BookRemoteApiTest, ListsPastTheirStatedMostAreCut)
{
    // Ids run from 0 to count - 1, each object carrying the given member: list(2, ...) with
    // displayOrder gives [{"id":"0","displayOrder":1},{"id":"1","displayOrder":1}].
    const auto list = [](int count, const char *member) {
        QByteArray items = "[";
        for (int at = 0; at < count; ++at) {
            items += (at ? "," : "") + QByteArray(R"({"id":")") + QByteArray::number(at) + R"(",)" + member + '}';
        }
        return items + ']';
    };
    standIn.route("GET", u"/api/Books"_s, StandInAnswer::json(list(100'000, R"("title":"Кітап")")));
    const QList<BookModel> read = run(remote->fetchBooks(kTimeout));
    ASSERT_EQ(read.size(), BookRemoteApi::kMaxBooks);
    // Id 0 in front shows that the cut keeps the beginning of the server's list.
    EXPECT_EQ(read.front().id, u"0"_s);
    // 600 categories are parsed and cut to the most allowed. 100,000 of them make about 3.2 MB,
    // and a body that large yields no categories at all.
    const struct {
        const char *name;
        int listed;
        qsizetype read;
    } rows[] = {{"pastTheMost", 600, BookRemoteApi::kMaxCategories}, {"megabytes", 100'000, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const StandInAnswer categories = StandInAnswer::json(list(row.listed, R"("displayOrder":1)"));
        standIn.route("GET", u"/api/BookCategory"_s, categories);
        // The fallback route gets the same body, so a refused list cannot be replaced by a smaller
        // one from there.
        standIn.route("GET", u"/api/Books/Category"_s, categories);
        EXPECT_EQ(run(remote->fetchCategories(kTimeout)).size(), row.read);
    }
}

TEST_F(BookRemoteApiTest, BooksWithoutAListFailWithTheFormatError)
{
    // Neither a list under "books" nor one nested below "result" is accepted as the payload.
    standIn.route(
        "GET", u"/api/Books"_s, StandInAnswer::json(R"({"books":[{"id":"a"}],"result":{"list":[{"id":"b"}]}})"));
    EXPECT_EQ(
        failureOf<QList<BookModel>>([&] { return run(remote->fetchBooks(kTimeout)); }), "Expected list JSON payload");
    EXPECT_EQ(booksRequests().size(), 2u); // the unscoped request was tried too
}

TEST_F(BookRemoteApiTest, TheUnscopedListIsAskedOnlyWhenTheScopedOneFailsOrIsEmpty)
{
    // An empty scoped list is a valid answer and still leads to the unscoped request, just as the
    // 401 does.
    const struct {
        const char *name;
        StandInAnswer scoped;
        QStringList ids;
        size_t requests;
    } rows[] = {
        {"scopedHasBooks", StandInAnswer::json(listJson({bookJson(u"scoped"_s)})), {u"scoped"_s}, 1},
        {"scoped401", StandInAnswer::json(R"({"message":"no"})", 401), {u"all"_s}, 2},
        {"scopedEmpty", StandInAnswer::json(R"({"items":[]})"), {u"all"_s}, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        standIn.routeSequence(
            "GET", u"/api/Books"_s, {row.scoped, StandInAnswer::json(listJson({bookJson(u"all"_s)}))});

        EXPECT_EQ(idsOf(run(remote->fetchBooks(kTimeout))), row.ids);

        const std::vector<StandInRequest> requests = booksRequests();
        ASSERT_EQ(requests.size(), row.requests);
        EXPECT_EQ(requests[0].queryValue(u"appId"_s), u"kazakh_cyrillic"_s);
        if (requests.size() == 2) {
            // The unscoped request for books has no query at all, unlike the one for categories,
            // which keeps includeInactive.
            EXPECT_TRUE(requests[1].query.isEmpty());
        }
    }
}

TEST_F(BookRemoteApiTest, NonObjectItemsAreSkippedSilentlyAndMalformedBooksWithALogLine)
{
    // 42, "text" and null are not objects and go without a word; the book whose title is the
    // number 5 is an object that cannot be read, so it is logged.
    standIn.route("GET", u"/api/Books"_s,
        StandInAnswer::json(R"([42,{"id":"bad","title":5},"text",null,{"id":"good","title":"Абай"}])"));
    CapturedMessages log;

    EXPECT_EQ(idsOf(run(remote->fetchBooks(kTimeout))), QStringList {u"good"_s});

    EXPECT_EQ(log.startingWith(u"Skipping malformed book payload: "_s).size(), 1);
    // The shorter prefix also matches the line counted above, so a total of 1 proves that the
    // non-objects logged no skipping of their own.
    EXPECT_EQ(log.startingWith(u"Skipping"_s).size(), 1);
}

TEST_F(BookRemoteApiTest, AWholeBodyIsDecodedByTheCharsetItDeclares)
{
    const QString title = u"Абай жолы"_s;
    const QByteArray utf8 = listJson({bookJson(u"a"_s, 1, title)});
    QStringEncoder cp1251("windows-1251");
    // In the text/plain row the expected title is garbled on purpose: every UTF-8 byte becomes one
    // Latin-1 character, so the 9 characters of the title turn into 17.
    const struct {
        const char *name;
        QByteArray contentType;
        QByteArray body;
        QString title;
    } rows[] = {
        {"jsonWithoutCharsetIsUtf8", "application/json", utf8, title},
        {"declaredCharset", "application/json; charset=\"windows-1251\"", cp1251.encode(QString::fromUtf8(utf8)),
            title},
        {"otherTypeWithoutCharsetIsLatin1", "text/plain", utf8, QString::fromLatin1(title.toUtf8())},
        {"unknownCharsetOnJsonIsUtf8", "application/json; charset=x-unheard-of", utf8, title},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Built by hand rather than with json(), so that the row decides the content type.
        StandInAnswer answer;
        answer.body = row.body;
        answer.headers.set("Content-Type", row.contentType);
        standIn.route("GET", u"/api/Books"_s, answer);
        const QList<BookModel> books = run(remote->fetchBooks(kTimeout));
        ASSERT_EQ(books.size(), 1);
        EXPECT_EQ(books[0].title, row.title);
    }
}

TEST_F(BookRemoteApiTest, AuthorizationGoesOnlyWithANonEmptyStoredTokenReadForEachRequest)
{
    standIn.route("GET", u"/api/Books"_s, StandInAnswer::json(listJson({bookJson(u"a"_s)})));
    standIn.route("GET", u"/health"_s, StandInAnswer::text("ok"));
    // The stored " t1 " is sent trimmed as "Bearer t1"; a token of blanks counts as none, and the
    // header is then absent rather than empty.
    const struct {
        const char *name;
        std::optional<QString> token;
        std::optional<QByteArray> authorization;
    } rows[] = {
        {"none", std::nullopt, std::nullopt},
        {"stored", u" t1 "_s, "Bearer t1"},
        {"blank", u"   "_s, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        // The token store lives through all rows, so the token of the row before has to go first.
        run(tokens.deleteToken());
        if (row.token)
            run(tokens.writeToken(*row.token));

        run(remote->fetchBooks(kTimeout));
        run(remote->fetchBooksPreview(kTimeout));
        run(remote->checkHealth(kTimeout));

        const std::vector<StandInRequest> books = booksRequests();
        // One request from fetchBooks and one from the preview: the scoped list has a book, so
        // neither asks the unscoped one.
        ASSERT_EQ(books.size(), 2u);
        for (const StandInRequest &request : books) {
            EXPECT_EQ(request.headers.value("Authorization"), row.authorization);
            EXPECT_EQ(request.headers.value("Accept"), "application/json");
        }
        EXPECT_FALSE(standIn.requests("GET", u"/health"_s).front().headers.contains("Authorization"));
    }
}

TEST_F(BookRemoteApiTest, AfterDisposeNothingIsSent)
{
    remote->dispose(); // closes the chain down to the transport
    // The tests below call runTask directly, because run() would go through this pointer.
    transport = nullptr;
    EXPECT_FALSE(runTask(clock, remote->checkHealth(kTimeout)));
    // After dispose the calls fail in their usual manner: health gives false, categories give an
    // empty list, and both book calls throw.
    EXPECT_TRUE(runTask(clock, remote->fetchCategories(kTimeout)).isEmpty());
    EXPECT_THROW(runTask(clock, remote->fetchBooks(kTimeout)), std::runtime_error);
    EXPECT_THROW(runTask(clock, remote->fetchBooksPreview(kTimeout)), std::runtime_error);
    EXPECT_TRUE(standIn.requests().empty());
}

// ---- preview ----

TEST_F(BookRemoteApiTest, PreviewKeepsTheSixtyNewestOfAStreamedList)
{
    QList<QByteArray> objects;
    for (int i = 0; i < 100; ++i) {
        // 37 and 100 share no factor, so the days 1 to 100 come up once each in mixed order: 1,
        // 38, 75, 12 and so on. The 60 newest are then days 100 down to 41.
        const int day = 1 + i * 37 % 100;
        objects.append(bookJson(u"d%1"_s.arg(day, 3, 10, QChar(u'0')), day));
    }
    standIn.route("GET", u"/api/Books"_s, streamed(listJson(objects), 333));

    const QList<BookModel> books = run(remote->fetchBooksPreview(kTimeout));

    ASSERT_EQ(books.size(), 60);
    EXPECT_EQ(books.front().id, u"d100"_s);
    EXPECT_EQ(books.back().id, u"d041"_s);
    EXPECT_EQ(booksRequests().size(), 1u);
}

TEST_F(BookRemoteApiTest, PreviewReadsAWrappedListWithTrickyStringsAndKeepsTheFirstOfARepeatedId)
{
    // The braces and the escaped quote inside the title must not be taken for the object's
    // structure. Book x comes twice, and its first copy wins although the second has the later
    // date.
    const QByteArray body = R"({"items":[)" + bookJson(u"x"_s, 5, u"first"_s) + ","
        + R"({"id":"t","title":"a } \" { \\","createdAt":"2024-01-03"},)" + bookJson(u"x"_s, 9, u"second"_s) + "]}";
    // Pieces of 7 bytes split keys, escapes and objects across reads.
    standIn.route("GET", u"/api/Books"_s, streamed(body, 7));

    const QList<BookModel> books = run(remote->fetchBooksPreview(kTimeout));

    ASSERT_EQ(idsOf(books), (QStringList {u"x"_s, u"t"_s}));
    EXPECT_EQ(books[0].title, u"first"_s);
    EXPECT_EQ(books[1].title, uR"(a } " { \)"_s);
}

TEST_F(BookRemoteApiTest, APreviewWhoseListNeverClosesIsAnsweredAtTheBodysEnd)
{
    standIn.route("GET", u"/api/Books"_s, streamed("[" + bookJson(u"a"_s) + "," + bookJson(u"b"_s, 2) + ","));
    const qint64 start = clock.steadyMicros();

    EXPECT_EQ(idsOf(run(remote->fetchBooksPreview(kTimeout))), (QStringList {u"b"_s, u"a"_s}));
    EXPECT_EQ(clock.steadyMicros(), start); // the body's end, not the timer
}

TEST_F(BookRemoteApiTest, AHeldPreviewIsAnsweredAtTheTimerWithWhatWasRead)
{
    const struct {
        const char *name;
        QByteArray beforeHold;
        QStringList ids;
        size_t requests; // nothing read from the scoped list asks the unscoped one
    } rows[] = {
        {"twoBooks", "[" + bookJson(u"a"_s) + "," + bookJson(u"b"_s, 2) + ",", {u"b"_s, u"a"_s}, 1},
        {"nothing", R"({"items":[)", {}, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        StandInAnswer held = StandInAnswer::json({});
        // The late book is dated 26 October, so it would head the result if it were read after
        // all.
        held.pieces = {row.beforeHold, bookJson(u"late"_s, 300) + "]"};
        held.gate = std::make_shared<StandInGate>();
        // Piece 0 goes out and the server then waits at the gate before piece 1.
        held.holdAtPiece = 1;
        standIn.route("GET", u"/api/Books"_s, held);
        // The threshold is exactly what the server sends before its hold; once that is read
        // nothing is owed, and the clock can run to the timeout.
        transport->holdBodiesAfter(row.beforeHold.size());
        const qint64 start = clock.steadyMicros();

        EXPECT_EQ(idsOf(run(remote->fetchBooksPreview(kTimeout))), row.ids);

        // Each request waits out its own timeout: 10 s for the row with two books, 20 s for the
        // row that asks twice.
        EXPECT_EQ(clock.steadyMicros() - start, std::chrono::microseconds(kTimeout).count() * qint64(row.requests));
        EXPECT_EQ(booksRequests().size(), row.requests);
        // Settled once: the timer is gone and the transfer is dropped, so the held rest is never read.
        EXPECT_EQ(clock.pendingTimerCount(), 0);
        runPendingEvents();
        EXPECT_EQ(transport->platform().activeRequestCount(), 0);
        held.gate->open();
        runPendingEvents();
    }
}

TEST_F(BookRemoteApiTest, TheListsEndSettlesThePreviewStopsTheTimerAndTheReading)
{
    const QByteArray firstBook = "[" + bookJson(u"a"_s) + ",";
    // What follows the closing bracket does not form valid JSON with the list, so the result has
    // to be settled at that bracket and not by parsing the whole body.
    const struct {
        const char *name;
        QList<QByteArray> pieces;
        bool releasedAfterFirstPiece; // else the rest stays held
    } rows[] = {
        // The list closes in a piece that comes after a wait, so the timer is running when it does.
        {"closesAfterAWait", {firstBook, R"(],"next":[)", bookJson(u"late"_s, 300) + "]}"}, true},
        {"closesBeforeAHeldRest", {firstBook + R"(],"next":[)", bookJson(u"late"_s, 300) + "]}"}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StandInAnswer held = StandInAnswer::json({});
        held.pieces = row.pieces;
        held.gate = std::make_shared<StandInGate>();
        held.holdAtPiece = 1;
        standIn.route("GET", u"/api/Books"_s, held);
        if (row.releasedAfterFirstPiece)
            transport->releaseAfter(row.pieces[0].size(), held.gate);
        else
            transport->holdBodiesAfter(row.pieces[0].size());
        const qint64 start = clock.steadyMicros();

        EXPECT_EQ(idsOf(run(remote->fetchBooksPreview(kTimeout))), QStringList {u"a"_s});

        // The held rest costs no fake time: the closing bracket answers the call, not the timeout.
        EXPECT_EQ(clock.steadyMicros(), start);
        clock.advance(0ms); // a stopped timer lets its wait go now
        EXPECT_EQ(clock.pendingTimerCount(), 0);
        runPendingEvents();
        EXPECT_EQ(transport->platform().activeRequestCount(), 0);
        held.gate->open();
        runPendingEvents();
    }
}

TEST_F(BookRemoteApiTest, ABrokenPreviewBodyAnswersTheBooksReadBeforeTheBreak)
{
    QList<QByteArray> five;
    for (int i = 1; i <= 5; ++i)
        five.append(bookJson(u"b%1"_s.arg(i), i));
    // The connection drops once the client has read five books and the start of a sixth.
    StandInAnswer cutAfterFive = StandInAnswer::json({});
    // The first piece ends inside the sixth object, so b6 is incomplete and must not appear in the
    // answer.
    cutAfterFive.pieces = {"[" + five.join(',') + R"(,{"id":"b6")", R"(,"title":"x"}])"};
    cutAfterFive.gate = std::make_shared<StandInGate>();
    cutAfterFive.holdAtPiece = 1;
    cutAfterFive.cutAtHold = true;
    StandInAnswer cutEarly = StandInAnswer::json("[" + five.join(',') + "]");
    // The 20 bytes end right after the first book's "title": key, so no object is complete and the
    // unscoped list is asked.
    cutEarly.cutAfterBytes = 20;
    // chopped(1) takes off the closing bracket so that the list can go on. The byte FF cannot
    // occur in UTF-8, so reading breaks there and b4 behind it is not answered.
    const QByteArray threeThenInvalid
        = listJson({bookJson(u"b1"_s, 1), bookJson(u"b2"_s, 2), bookJson(u"b3"_s, 3)}).chopped(1) + ",\xFF"
        + bookJson(u"b4"_s, 4) + "]";
    const StandInAnswer whole = StandInAnswer::json(listJson({bookJson(u"whole"_s)}));
    const struct {
        const char *name;
        StandInAnswer scoped;
        QStringList ids;
        size_t requests;
    } rows[] = {
        {"cutAfterFiveBooks", cutAfterFive, {u"b5"_s, u"b4"_s, u"b3"_s, u"b2"_s, u"b1"_s}, 1},
        {"invalidUtf8AfterThreeBooks", streamed(threeThenInvalid), {u"b3"_s, u"b2"_s, u"b1"_s}, 1},
        {"scopedCutBeforeAnyBook", cutEarly, {u"whole"_s}, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        standIn.routeSequence("GET", u"/api/Books"_s, {row.scoped, whole});
        // The cut waits until the client has read the first piece; otherwise the connection could
        // drop before the five books arrive.
        if (row.scoped.cutAtHold)
            transport->releaseAfter(row.scoped.pieces[0].size(), row.scoped.gate);
        const qint64 start = clock.steadyMicros();

        EXPECT_EQ(idsOf(run(remote->fetchBooksPreview(kTimeout))), row.ids);
        EXPECT_EQ(booksRequests().size(), row.requests);
        EXPECT_EQ(clock.steadyMicros(), start); // the break answered, not the timer
    }
}

TEST_F(BookRemoteApiTest, APreviewFailsWhenTheUnscopedReadFailsToo)
{
    // 20 bytes end inside the only book, so both the scoped and the unscoped read break with
    // nothing to show.
    StandInAnswer cut = StandInAnswer::json(listJson({bookJson(u"a"_s)}));
    cut.cutAfterBytes = 20;
    const struct {
        const char *name;
        StandInAnswer answer;
        bool connectionError;
    } rows[] = {
        {"cutBeforeAnyBook", cut, true},
        {"status500", StandInAnswer::json("{}", 500), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        standIn.route("GET", u"/api/Books"_s, row.answer);
        CapturedMessages log;
        try {
            run(remote->fetchBooksPreview(kTimeout));
            // Records the failure without leaving the loop body, so the request and log checks
            // below still run.
            ADD_FAILURE() << "the preview did not fail";
        } catch (const HttpError &error) {
            EXPECT_TRUE(row.connectionError) << error.what();
        } catch (const std::runtime_error &error) {
            EXPECT_FALSE(row.connectionError);
            EXPECT_STREQ(error.what(), "Failed to fetch books preview: HTTP 500");
        }
        EXPECT_EQ(booksRequests().size(), 2u);
        // The scoped failure is logged and the unscoped one is thrown to the caller, so a single
        // line is expected.
        EXPECT_EQ(log.startingWith(u"Scoped books preview fetch failed: "_s).size(), 1);
    }
}

} // namespace
} // namespace book_remote_api_test
