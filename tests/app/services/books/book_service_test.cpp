/*
 * Checks the book service against a local scripted server, a scripted download manager and a fake
 * clock. List requests go through TimedWire, which notes when each was sent and hands it on to the
 * real HTTP client, while downloads go to ScriptedDownloader, which plays its answers in turn.
 * Both read the same clock as the service, so retry pauses can be compared to the microsecond.
 * Results are then read from the returned books, the preferences and the files under the support
 * folder. The last tests leave the fixture aside, checking address building directly and the token
 * rule with a fake client.
 */
#include "app/platform/http/qt_http_client.h"
#include "app/services/books/book_api_url.h"
#include "app/services/books/book_content_downloader.h"
#include "app/services/books/book_service.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/captured_messages.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace book_service_test {
namespace {

// One scripted answer of the download manager: progress events, then a result or a thrown failure.
struct ScriptedAttempt {
    // Answered only if thrown is empty.
    DownloadResult result;
    // Takes precedence over result, and is thrown after the progress events have been sent.
    std::optional<std::string> thrown {};
    QList<double> progress {};
};

// The download manager's answers in turn (the last repeats), with the fake clock's time of every call.
class ScriptedDownloader final : public BookContentDownloader {
public:
    explicit ScriptedDownloader(Clock &clock)
        : m_clock(clock)
    {
    }

    // Must hold at least one entry, because the index below is taken from its size. By default
    // every call succeeds.
    std::vector<ScriptedAttempt> attempts {{DownloadResult {.success = true}}};
    // Doubles as the position in the script: clearing it makes the next call start again from the
    // first attempt.
    std::vector<qint64> callMicros;
    // One entry per call, empty where the caller passed no record. Clearing callMicros does not
    // clear it.
    std::vector<std::optional<QString>> recordTitles;

    // The book id is ignored, so a script applies to whichever book is asked for.
    QCoro::Task<DownloadResult> downloadBookSegments(
        QString, DownloadProgressCallback onProgress, std::optional<BookModel> record) override
    {
        // Recorded before the attempt is picked, so the count is at least 1 when the index is
        // worked out.
        callMicros.push_back(m_clock.steadyMicros());
        recordTitles.push_back(record ? std::optional<QString>(record->title) : std::nullopt);
        // With three attempts scripted, call 2 gives min(2, 3) - 1 = 1, and call 5 gives min(5, 3)
        // - 1 = 2, the last one again.
        const ScriptedAttempt attempt = attempts[std::min(callMicros.size(), attempts.size()) - 1];
        for (const double fraction : attempt.progress) {
            if (onProgress)
                onProgress(DownloadProgress {.progress = fraction});
        }
        // Thrown inside the coroutine, so the service meets the failure when it awaits the task,
        // not at the call itself.
        if (attempt.thrown)
            throw std::runtime_error(*attempt.thrown);
        co_return attempt.result;
    }

private:
    Clock &m_clock;
};

// Passes requests to the wire and keeps each with the fake clock's time it was sent at.
class TimedWire final : public HttpClient {
public:
    // All three are borrowed and have to outlive the client. The list belongs to the test, which
    // can read it after the client has been moved into a service.
    TimedWire(HttpClient &wire, Clock &clock, std::vector<std::pair<qint64, HttpRequest>> &sent)
        : m_wire(wire)
        , m_clock(clock)
        , m_sent(sent)
    {
    }
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // Copies the request before it is moved on. The wire's task is returned as it is, so this
        // wrapper adds no suspension of its own.
        m_sent.emplace_back(m_clock.steadyMicros(), request);
        return m_wire.send(std::move(request));
    }
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
    {
        // Streamed requests go into the same list, so a count of sent covers both kinds.
        m_sent.emplace_back(m_clock.steadyMicros(), request);
        return m_wire.open(std::move(request));
    }

private:
    HttpClient &m_wire;
    Clock &m_clock;
    std::vector<std::pair<qint64, HttpRequest>> &m_sent;
};

// Takes the path by value, so the coroutine keeps its own copy and does not depend on the caller's
// string.
QCoro::Task<std::optional<QString>> fixedPath(QString path)
{
    co_return path;
}

// A base class rather than a member of the fixture, so that the server is already there when the
// session base asks for its settings.
struct StandInServer {
    BackendStandIn standIn;

    ApiSettings settings() const
    {
        ApiSettings settings;
        settings.primaryBaseUrl = standIn.url({}).toString();
        return settings;
    }
};

StandInAnswer html(QByteArray body)
{
    // Starts as a text answer and then replaces the content type, since the service has to
    // recognise a page sent in place of JSON.
    StandInAnswer answer = StandInAnswer::text(std::move(body));
    answer.headers.set("Content-Type", "text/html; charset=utf-8");
    return answer;
}

QStringList idsOf(const QList<BookModel> &books)
{
    QStringList ids;
    for (const BookModel &book : books)
        ids.append(book.id);
    return ids;
}

// A missing key or text that does not parse gives no ids, and a book without an id gives a blank
// entry. A damaged cache thus shows up as a failed comparison and not as a crash.
QStringList idsInCachedText(const std::optional<QString> &text)
{
    QStringList ids;
    const std::optional<ordered_json> list = json::parse(text.value_or(QString()).toStdString());
    for (const ordered_json &book : list.value_or(ordered_json::array()))
        ids.append(QString::fromStdString(book.value("id", "")));
    return ids;
}

void writeFile(const QString &path, const QByteArray &bytes = "[]")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed assert leaves only this helper. The calling test is marked as failed but carries
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The order of the bases matters: StandInServer is built before SessionStandIn, whose constructor
// is given settings() with the server's address.
class BookServiceTest : public testing::Test, public StandInServer, public SessionStandIn {
protected:
    BookServiceTest()
        : SessionStandIn(settings())
    {
        // Done in the body, because the wire, the sent list and the downloader it borrows are
        // members and exist only from here on.
        service = makeService(std::make_unique<TimedWire>(wire, clock, sent));
    }

    // The service owns the transport, but only borrows the tokens and the downloader, which stay
    // with the fixture. The last context entry answers the support folder, so all book files land
    // in the temporary directory.
    std::unique_ptr<BookService> makeService(std::unique_ptr<HttpClient> transport)
    {
        return std::make_unique<BookService>(
            BookService::Context {{api, region, deviceIds, clock}, preferences, &tokens, &downloader,
                [path = support.path()] { return fixedPath(path); }},
            std::move(transport));
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        RunTaskOptions options;
        // Requests here use real sockets, which the fake clock cannot hurry along, so runTask is
        // told for as long as any of them is active.
        options.outsideWorkPending = [this] { return wire.activeRequestCount() > 0; };
        return runTask(clock, std::move(task), options);
    }

    // The text of what the task threw, or "no failure".
    template<typename T>
    QString failureOf(QCoro::Task<T> task)
    {
        // A UserError gives its bare message, while any other exception gets a prefix. A test
        // expecting a user message therefore also fails if the right text comes in the wrong
        // exception type.
        try {
            run(std::move(task));
        } catch (const UserError &error) {
            return error.message();
        } catch (const std::exception &error) {
            return u"not a UserError: "_s + QString::fromUtf8(error.what());
        }
        return u"no failure"_s;
    }

    // Ends in a slash, so tests append the id or file name directly.
    QString books() const { return support.path() + u"/books/"_s; }
    void storeCachedList(const QString &key, const QString &text) { run(preferences->setString(key, text)); }
    QStringList noContentBooks() const
    {
        // A key that was never written reads as an empty list, so tests need not tell the two
        // apart.
        return preferences->getStringList(BookService::kNoContentBooksKey).value_or(QStringList());
    }

    // Removed with its contents when the fixture ends, so no test finds another's downloads.
    QTemporaryDir support;
    QtHttpClient wire {standIn.clientOptions()};
    std::vector<std::pair<qint64, HttpRequest>> sent;
    ScriptedDownloader downloader {clock};
    // Declared last and so destroyed first, while the wire, the list and the downloader it refers
    // to are still alive.
    std::unique_ptr<BookService> service;
};

// No route in these tests lists "cached1", so seeing it proves that the answer came from the
// cache.
const QString kCachedOne = uR"([{"id":"cached1","title":"Абай жолы"}])"_s;

// ---- book list ----

TEST_F(BookServiceTest, ThreeFailedListAttemptsPauseOneAndTwoSecondsThenAnswerTheCacheOrFail)
{
    const struct {
        const char *name;
        std::optional<QString> cached;
        QStringList ids;
        QString failure;
    } rows[] = {
        {"cachedListAnswers", kCachedOne, {u"cached1"_s}, u"no failure"_s},
        {"noCacheFails", std::nullopt, {},
            u"Кітаптар тізімі жүктелмеді. Интернет байланысын тексеріп, қайталап көріңіз."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Both rows share one fixture, so earlier requests and the cached list have to go before
        // the attempts are counted again.
        sent.clear();
        run(preferences->remove(BookService::kCachedBooksListKey));
        if (row.cached)
            storeCachedList(BookService::kCachedBooksListKey, *row.cached);
        standIn.route("GET", u"/api/Books"_s, StandInAnswer::json(R"({"error":"down"})", 500));

        // The same three failures end in two ways: with a cached list they stay hidden from the
        // caller, without one they surface as a user message.
        if (row.cached)
            EXPECT_EQ(idsOf(run(service->getBooks())), row.ids);
        else
            EXPECT_EQ(failureOf(service->getBooks()), row.failure);

        // The attempts fall at 0, 1 and 3 s. Nothing follows the third, so no pause is spent
        // before the cache answers.
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[1].first - sent[0].first, 1'000'000);
        EXPECT_EQ(sent[2].first - sent[1].first, 2'000'000);
    }
}

TEST_F(BookServiceTest, AListAfterAnHtmlAnswerSkipsNonObjectsFillsTheDeviceFieldsAndIsCachedUnderBothKeys)
{
    signIn();
    // Only a gets content on disk and only b gets stored progress, so each device field is seen
    // both set and unset.
    writeFile(books() + u"a/segments/book_segments.json"_s);
    run(preferences->setDouble(u"reading_progress_b"_s, 0.5));
    // The page counts as a failed attempt although it arrives normally, and the second answer ends
    // the retries. In that list the bare 7 and the record with a numeric title are dropped without
    // losing their neighbours.
    standIn.routeSequence("GET", u"/api/Books"_s,
        {html("<html>maintenance</html>"),
            StandInAnswer::json(
                R"([{"id":"a","title":"Абай"},7,{"id":"bad","title":7},{"id":"b","title":"Қан мен тер"}])")});
    // Has to exist before the fetch, since it can only hold messages logged while it is alive.
    CapturedMessages log;

    const QList<BookModel> list = run(service->getBooks());

    EXPECT_EQ(idsOf(list), (QStringList {u"a"_s, u"b"_s}));
    EXPECT_TRUE(list[0].isDownloaded);
    EXPECT_FALSE(list[1].isDownloaded);
    EXPECT_EQ(list[1].readingProgress, 0.5);
    EXPECT_EQ(log.startingWith(u"Failed to fetch books, attempt 1 / 3: Books API returned non-JSON"_s).size(), 1);
    // One message for each of the two dropped entries.
    EXPECT_EQ(log.startingWith(u"Failed to parse book data: "_s).size(), 2);
    for (const QString &key : {BookService::kCachedBooksListKey, BookService::kCachedBooksKey})
        EXPECT_EQ(idsInCachedText(preferences->getString(key)), (QStringList {u"a"_s, u"b"_s})) << key.toStdString();

    // Index 1 is the retry, so the checks below also show that a repeated request still carries
    // the app id, the token and the accepted type.
    const std::vector<StandInRequest> requests = standIn.requests("GET", u"/api/Books"_s);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].queryValue(u"appId"_s), u"kazakh_cyrillic"_s);
    EXPECT_TRUE(requests[1].headers.value("Authorization").value_or("").startsWith("Bearer ey"));
    EXPECT_EQ(requests[1].headers.value("Accept").value_or(""), QByteArray("application/json"));
}

TEST_F(BookServiceTest, TheCachedListIsReadFromTheFirstKeyPresent)
{
    // What counts is whether the newer key is present, not whether its text is usable: broken JSON
    // or an object in place of a list gives no books and does not fall back to the older key.
    const struct {
        const char *name;
        std::optional<QString> list;
        QStringList ids;
    } rows[] = {
        {"emptyListKeyWins", u""_s, {}},
        {"absentListKeyReadsTheOldKey", std::nullopt, {u"old"_s}},
        {"brokenText", u"[{\"id\":"_s, {}},
        {"notAList", uR"({"id":"x"})"_s, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        run(preferences->remove(BookService::kCachedBooksListKey));
        if (row.list)
            storeCachedList(BookService::kCachedBooksListKey, *row.list);
        // Stored for every row, so a wrong fallback would show up as the id "old".
        storeCachedList(BookService::kCachedBooksKey, uR"([{"id":"old","title":"Ескі"}])"_s);
        EXPECT_EQ(idsOf(run(service->loadCachedBooks())), row.ids);
    }
}

TEST_F(BookServiceTest, AfterDisposeRequestsFailAsOfflineAndTheCacheStillAnswers)
{
    storeCachedList(BookService::kCachedBooksListKey, kCachedOne);
    // Requests are refused from here on, but the preferences stay readable. The catalogue
    // therefore comes from the cache, while the user's own books, which have no such fallback,
    // come back empty.
    service->dispose();
    EXPECT_EQ(idsOf(run(service->getBooks())), (QStringList {u"cached1"_s}));
    EXPECT_TRUE(run(service->getMyBooks()).isEmpty());
    // The refusal happens before the transport, so not even a failed request is recorded.
    EXPECT_TRUE(sent.empty());
}

// ---- the user's books ----

TEST_F(BookServiceTest, MyBooksAreReadLenientlyAndAnyFailureAnswersNoBooksNotTheCatalogueCopy)
{
    signIn();
    // Gives the service a catalogue it could wrongly answer with, which would show up as
    // "cached1".
    storeCachedList(BookService::kCachedBooksListKey, kCachedOne);
    // Damage costs only the records it touches: the list cut inside m3 still gives m1 and m2, and
    // a numeric title drops m2 but keeps m1. A refused or failed request gives no books and no
    // exception.
    const struct {
        const char *name;
        StandInAnswer answer;
        QStringList ids;
    } rows[] = {
        {"notLoggedIn", StandInAnswer::json(R"({"message":"Unauthorized"})", 401), {}},
        {"serverError", StandInAnswer::json("{}", 503), {}},
        {"html", html("<html></html>"), {}},
        {"emptyBody", StandInAnswer::json(""), {}},
        {"cutList", StandInAnswer::json(R"([{"id":"m1"},{"id":"m2"},{"id":"m3","title":"Қы)"), {u"m1"_s, u"m2"_s}},
        {"badRecord", StandInAnswer::json(R"([{"id":"m1"},{"id":"m2","title":7}])"), {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        standIn.route("GET", u"/api/Book/my-books"_s, row.answer);
        EXPECT_EQ(idsOf(run(service->getMyBooks())), row.ids);
        const std::vector<StandInRequest> requests = standIn.requests("GET", u"/api/Book/my-books"_s);
        // Exactly one request per row, even for the 503, so this call does not retry as the
        // catalogue does.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].queryValue(u"appId"_s), u"kazakh_cyrillic"_s);
    }
}

// ---- device state ----

TEST_F(BookServiceTest, DownloadedBooksAreTheContentDocumentOrTheOlderSingleFileNeverAFolderAloneOrALink)
{
    // Holds valid content outside the books folder, so the two links are turned down for being
    // links and not for lacking a document.
    QTemporaryDir outside;
    writeFile(outside.path() + u"/linked/segments/book_segments.json"_s);
    writeFile(outside.path() + u"/linkedFile.json"_s);
    writeFile(books() + u"folder/segments/book_segments.json"_s);
    writeFile(books() + u"legacy.json"_s);
    // A folder with no document in it, such as a download could leave before any content is
    // written.
    QDir().mkpath(books() + u"empty/segments"_s);
    ASSERT_TRUE(QFile::link(outside.path() + u"/linked"_s, books() + u"linked"_s));
    ASSERT_TRUE(QFile::link(outside.path() + u"/linkedFile.json"_s, books() + u"linkedFile.json"_s));

    run(preferences->setDouble(u"reading_progress_legacy"_s, 0.25));
    QList<BookModel> list;
    for (const QString &id : {u"folder"_s, u"legacy"_s, u"empty"_s, u"linked"_s, u"linkedFile"_s, u"never"_s}) {
        BookModel book;
        book.id = id;
        book.isDownloaded = true; // stale: the listing decides
        // Also stale: only the legacy book has stored progress, so it ends at 0.25 and the others
        // at 0 instead of 0.7.
        book.readingProgress = 0.7;
        list.append(book);
    }
    const QList<BookModel> hydrated = run(service->hydrateBooksLocalState(list));
    QStringList downloaded;
    for (const BookModel &book : hydrated) {
        if (book.isDownloaded)
            downloaded.append(book.id);
        EXPECT_EQ(book.readingProgress, book.id == u"legacy"_s ? 0.25 : 0.0) << book.id.toStdString();
    }
    // Of the six, one passes by its document and one by its single file. The order is that of the
    // list handed in.
    EXPECT_EQ(downloaded, (QStringList {u"folder"_s, u"legacy"_s}));

    EXPECT_TRUE(run(service->checkBookDownloaded(u"folder"_s)));
    EXPECT_TRUE(run(service->checkBookDownloaded(u"legacy"_s)));
    EXPECT_FALSE(run(service->checkBookDownloaded(u"empty"_s)));
    // This folder does exist, but an id with a slash in it does not name a book.
    EXPECT_FALSE(run(service->checkBookDownloaded(u"folder/segments"_s)));
    EXPECT_FALSE(run(service->checkBookDownloaded(u"a/b"_s)));
    EXPECT_EQ(run(service->getBookDirectory(u"folder"_s)), books() + u"folder"_s);
}

// ---- downloads ----

TEST_F(BookServiceTest, ADownloadFailingThreeTimesPausesTwoAndFourSecondsAndNamesTheLastFailure)
{
    // The middle attempt throws while the others return a failure, so both kinds are shown to
    // count towards the same three attempts. The message has to name the third, not the first.
    downloader.attempts = {{DownloadResult {.message = u"first"_s}}, {DownloadResult {}, "thrown second"},
        {DownloadResult {.message = u"third"_s}}};

    EXPECT_EQ(failureOf(service->downloadBook(u"b1"_s)), u"قايتا سىناپ كورىڭىز 3 次: third"_s);
    ASSERT_EQ(downloader.callMicros.size(), 3u);
    EXPECT_EQ(downloader.callMicros[1] - downloader.callMicros[0], 2'000'000);
    EXPECT_EQ(downloader.callMicros[2] - downloader.callMicros[1], 4'000'000);

    // Starts the script over, so the second call meets the same three failures.
    downloader.callMicros.clear();
    // This variant hands the last failure back as a result where downloadBook throws.
    const DownloadResult result = run(service->downloadBookWithProgress(u"b1"_s));
    EXPECT_EQ(result, (DownloadResult {.message = u"third"_s}));
    ASSERT_EQ(downloader.callMicros.size(), 3u);
    // The pauses of 2 and 4 s add up to 6 s between the first and the last attempt.
    EXPECT_EQ(downloader.callMicros[2] - downloader.callMicros[0], 6'000'000);
    // The flag is left unwritten, which differs from the false that a deletion stores.
    EXPECT_EQ(preferences->getBool(u"book_downloaded_b1"_s), std::nullopt);
}

TEST_F(BookServiceTest, AThrownFailureIsAFailedAttemptEvenWhenItsTextSaysNoContent)
{
    // The thrown text equals the message used for a book without content. It still leads to a
    // second attempt, because only the placeholder flag of a returned result marks a book, never
    // the wording.
    downloader.attempts = {{DownloadResult {}, "مازمۇن جوق"}, {DownloadResult {.success = true}}};
    run(service->downloadBook(u"b1"_s));
    EXPECT_EQ(downloader.callMicros.size(), 2u);
    EXPECT_TRUE(noContentBooks().isEmpty());
    EXPECT_EQ(preferences->getBool(u"book_downloaded_b1"_s), true);
}

TEST_F(BookServiceTest, APlaceholderSuccessIsADownloadAndAPlaceholderWithoutSuccessMarksTheBookAsWithoutContent)
{
    // Success decides first: a placeholder that succeeded is stored as a download and does not put
    // the book on the no-content list.
    downloader.attempts = {{DownloadResult {.success = true, .isPlaceholder = true}}};
    run(service->downloadBook(u"b1"_s));
    EXPECT_EQ(preferences->getBool(u"book_downloaded_b1"_s), true);
    EXPECT_TRUE(run(service->downloadBookWithProgress(u"b1"_s)).isPlaceholder); // the caller sees it
    EXPECT_TRUE(noContentBooks().isEmpty());

    // An entry already in the list shows that marking b2 adds to it and does not replace it.
    run(preferences->setStringList(BookService::kNoContentBooksKey, {u"other"_s}));
    downloader.attempts = {{DownloadResult {.message = u"none"_s, .isPlaceholder = true}}};
    downloader.callMicros.clear();
    EXPECT_EQ(failureOf(service->downloadBook(u"b2"_s)), u"مازمۇن جوق"_s);
    EXPECT_EQ(downloader.callMicros.size(), 1u); // no further attempt
    EXPECT_EQ(noContentBooks(), (QStringList {u"other"_s, u"b2"_s}));

    // The manager would now succeed, so the refusals below can only come from the stored list.
    downloader.attempts = {{DownloadResult {.success = true}}};
    EXPECT_EQ(failureOf(service->downloadBook(u"b2"_s)), u"مازمۇن جوق"_s);
    EXPECT_EQ(run(service->downloadBookWithProgress(u"b2"_s)),
        (DownloadResult {.success = false, .message = u"مازمۇن جوق"_s, .isPlaceholder = true}));
    EXPECT_EQ(downloader.callMicros.size(), 1u); // refused without asking the manager
    // Saving the same id again must not add it twice.
    run(service->saveBookNoContentStatus(u"b2"_s));
    EXPECT_EQ(noContentBooks(), (QStringList {u"other"_s, u"b2"_s}));
}

TEST_F(BookServiceTest, ProgressReachesBothCallbacks)
{
    // The same three fractions serve both calls, since a one-entry script repeats.
    downloader.attempts = {{DownloadResult {.success = true}, std::nullopt, {0.25, 0.5, 1.0}}};
    QList<double> fractions;
    run(service->downloadBook(u"b1"_s, [&](double fraction) { fractions.append(fraction); }));
    EXPECT_EQ(fractions, (QList<double> {0.25, 0.5, 1.0}));

    QList<DownloadProgress> events;
    // This callback receives the whole event, where the one above gets only the fraction.
    run(service->downloadBookWithProgress(u"b1"_s, [&](const DownloadProgress &event) { events.append(event); }));
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[1], DownloadProgress {.progress = 0.5});
}

// ---- deletion ----

TEST_F(BookServiceTest, TheCallersRecordReachesEveryAttempt)
{
    // The first call for b1 fails and is retried, so its title is expected twice. The call for b2
    // passes no record and adds an empty entry, which shows that b1's record is not kept between
    // calls.
    downloader.attempts = {{DownloadResult {.success = false, .message = u"first"_s}}, {DownloadResult {.success = true}}};
    const BookModel live {.id = u"b1"_s, .title = u"Абай жолы"_s};
    run(service->downloadBook(u"b1"_s, {}, live));
    run(service->downloadBookWithProgress(u"b2"_s));
    const std::vector<std::optional<QString>> expected {u"Абай жолы"_s, u"Абай жолы"_s, std::nullopt};
    EXPECT_EQ(downloader.recordTitles, expected);
}

TEST_F(BookServiceTest, DeletingRemovesTheFolderAndLinksInItButNeverWhatTheyPointTo)
{
    // The three ids cover a real folder with a link inside, a link standing where the folder would
    // be, and a book with nothing on disk.
    QTemporaryDir outside;
    writeFile(outside.path() + u"/keep/page.json"_s);
    writeFile(books() + u"b1/segments/book_segments.json"_s);
    ASSERT_TRUE(QFile::link(outside.path() + u"/keep"_s, books() + u"b1/images"_s));
    ASSERT_TRUE(QFile::link(outside.path() + u"/keep"_s, books() + u"b2"_s));
    for (const QString &id : {u"b1"_s, u"b2"_s, u"b3"_s}) {
        SCOPED_TRACE(id.toStdString());
        run(preferences->setBool(u"book_downloaded_"_s + id, true));
        run(service->deleteBook(id));
        // exists() follows links and is false for one whose target is gone, so isSymLink() is
        // needed to catch a link left behind.
        EXPECT_FALSE(QFileInfo(books() + id).exists() || QFileInfo(books() + id).isSymLink());
        // The flag is set to false, not removed, and this holds for b3 too, which had no files.
        EXPECT_EQ(preferences->getBool(u"book_downloaded_"_s + id), false);
    }
    // Both links led to this folder, so following either of them would have lost the page.
    EXPECT_TRUE(QFile::exists(outside.path() + u"/keep/page.json"_s));

    // Such an id would lead out of the books folder, so it is refused with a message and nothing
    // is deleted.
    EXPECT_EQ(failureOf(service->deleteBook(u"../x"_s)), u"删除书籍失败: Кітап идентификаторы жарамсыз."_s);
}

// ---- addresses ----

TEST(BookApiUrl, PathsGoOnTheBaseAndOnlyDevelopmentHostsKeepPlainHttp)
{
    const QString base = u"https://api.zelmora.test"_s;
    const struct {
        const char *name;
        QString value;
        QString url;
    } rows[] = {
        {"rootedPath", u"/api/Books"_s, base + u"/api/Books"_s},
        {"barePath", u"api/Books"_s, base + u"/api/Books"_s},
        {"manySlashes", u"///api/Books"_s, base + u"/api/Books"_s},
        {"startsWithTheBase", base + u"/api/Books"_s, base + u"/api/Books"_s},
        {"fileScheme", u"file:///api/Books"_s, base + u"/api/Books"_s},
        {"loopbackHttp", u"http://127.0.0.1:8080/api/Books"_s, u"http://127.0.0.1:8080/api/Books"_s},
        {"localhostHttp", u"http://localhost/api/Books"_s, u"http://localhost/api/Books"_s},
        {"emulatorHttp", u"http://10.0.2.2:5000/api/Books"_s, u"http://10.0.2.2:5000/api/Books"_s},
        {"publicHttp", u"http://cdn.example.kz/a"_s, u"https://cdn.example.kz/a"_s},
        {"lookalikeHost", u"http://127.0.0.1.example.kz/a"_s, u"https://127.0.0.1.example.kz/a"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(bookApiUrl(row.value, base), row.url);
    }
}

TEST(BookServiceDevelopmentHost, PlainHttpToTheLoopbackCarriesNoToken)
{
    ApiSettings settings;
    settings.primaryBaseUrl = u"http://127.0.0.1:8080"_s;
    SessionStandIn session(settings);
    // Signed in on purpose, so the missing header below is the service's choice and not the lack
    // of a token.
    session.signIn();
    FakeHttpClient fake;
    fake.answer("GET", u"/api/Books"_s, FakeHttpAnswer::json(R"([{"id":"a"}])"));
    QTemporaryDir support;
    // No downloader is passed, as this test only lists books. The shared client wraps the fake,
    // which stays with the test so that its requests can be read afterwards.
    BookService service({{session.api, session.region, session.deviceIds, session.clock}, session.preferences,
                            &session.tokens, nullptr, [path = support.path()] { return fixedPath(path); }},
        std::make_unique<SharedHttpClient>(fake));

    // No outside work has to be reported here, because the fake client answers without a socket.
    EXPECT_EQ(idsOf(runTask(session.clock, service.getBooks())), (QStringList {u"a"_s}));
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(fake.requests()[0].url.toString(), u"http://127.0.0.1:8080/api/Books?appId=kazakh_cyrillic"_s);
    EXPECT_FALSE(fake.requests()[0].headers.contains("Authorization"));
}

} // namespace
} // namespace book_service_test
