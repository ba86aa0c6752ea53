/*
 * Drives DownloadManager through whole downloads of content, narration and timelines, then checks
 * the result, the files on disk, the progress events and the requests made. The fixture gives the
 * manager its dependencies as small coroutines over its own members, so a test sets up a book, a
 * route or a flag, runs a call to its end and reads the outcome. Answers come from standIn, routed
 * by path, or from scripted(), where a test lays down the pieces of a body. Files stay on disk
 * between the calls of one test.
 */
#include "app/utils/books/book_document_security_exception.h"
#include "app/services/downloads/download_manager.h"
#include "app/services/downloads/download_texts.h"
#include "app/utils/books/book_texts.h"
#include "tests/app/services/downloads/download_harness.h"
#include "tests/app/services/downloads/zip_fixture.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>
#include <map>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray kPlaceholder = R"([{"id":0,"text":"Бұл кітаптың мазмұны әзірленуде, кейінірек қайта көріңіз.","type":"paragraph"}])";

// With cutAfter set, the body breaks off early: 512 with a body of 1024 bytes stands for a
// transfer that stops halfway.
StandInAnswer bytesAnswer(QByteArray body, std::optional<qsizetype> cutAfter = std::nullopt)
{
    StandInAnswer answer;
    answer.body = std::move(body);
    answer.cutAfterBytes = cutAfter;
    return answer;
}

class DownloadManagerTest : public testing::Test, public DownloadHarness {
protected:
    DownloadManager manager()
    {
        return DownloadManager(DownloadManager::Dependencies {
            .api = api,
            .clock = clock,
            .makeClient = clients(),
            .readToken = [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(token); },
            .supportPath = [this]() -> QCoro::Task<std::optional<QString>> {
                // Read when the coroutine is called, so a manager already built loses its support
                // folder as soon as a test clears the flag.
                if (!hasSupport)
                    co_return std::nullopt;
                co_return supportPath();
            },
            .findBook = [this](QString bookId) -> QCoro::Task<std::optional<BookModel>> {
                const auto found = books.find(bookId);
                if (found == books.end())
                    co_return std::nullopt;
                co_return std::optional<BookModel>(found->second); // a copy: QCoro moves from a name
            },
            .storeBook = [this](BookModel book) -> QCoro::Task<> {
                // Noted even for a book already held, so a needless second store shows up as an
                // extra entry.
                stored.append(book.id);
                books[book.id] = book;
                co_return;
            },
            .maxNarrationBytes = maxNarrationBytes,
        });
    }

    // A book whose content lies at /uploads/<id>/content.json.
    void addBook(const QString &bookId)
    {
        books[bookId]
            = BookModel {.id = bookId, .title = {}, .bookSegmentsPath = u"/uploads/"_s + bookId + u"/content.json"_s};
    }
    QString contentRoute(const QString &bookId) const { return u"/uploads/"_s + bookId + u"/content.json"_s; }
    QString contentFile(const QString &bookId) const { return bookDir(bookId) + u"/segments/book_segments.json"_s; }

    // Clears the events, so that front() and back() speak of this call alone, and builds a new
    // manager, so only the disk, the books and the server's routes carry over. The record stands
    // for a caller's own copy of the book.
    DownloadResult downloadContent(const QString &bookId, std::optional<BookModel> record = std::nullopt)
    {
        events.clear();
        DownloadManager downloads = manager();
        // The manager is a local that the task works on, so run() has to bring the task to its end
        // before this function returns.
        return run(downloads.downloadBookSegments(
            bookId, [this](const DownloadProgress &e) { events.push_back(e); }, std::move(record)));
    }

    DownloadResult downloadNarration(const QString &bookId)
    {
        events.clear();
        DownloadManager downloads = manager();
        return run(
            downloads.downloadAudioAndTimeline(bookId, [this](const DownloadProgress &e) { events.push_back(e); }));
    }

    std::optional<QString> token = u"tok"_s;
    bool hasSupport = true;
    // Must be lowered before manager() is called, because the limit is handed over there.
    qint64 maxNarrationBytes = DownloadManager::kDefaultMaxNarrationBytes;
    std::map<QString, BookModel> books;
    QStringList stored;
    std::vector<DownloadProgress> events;
};

// Fixed fault: a book found live (search, author page) had no content address until the library stored it.
TEST_F(DownloadManagerTest, ABookTheLibraryLacksIsFetchedFromTheCallersRecordAndThenStored)
{
    // The id is not in books, so findBook gives nothing and the path can only come from this
    // record.
    const BookModel live {.id = u"live"_s, .title = u"Абай жолы"_s, .bookSegmentsPath = u"/uploads/live/c.json"_s};
    standIn.route("GET", u"/uploads/live/c.json"_s, StandInAnswer::json(R"([{"id":1,"text":"Абай"}])"));

    const DownloadResult result = downloadContent(u"live"_s, live);

    EXPECT_EQ(result, (DownloadResult {.success = true, .path = contentFile(u"live"_s)}));
    EXPECT_EQ(readFile(contentFile(u"live"_s)), R"([{"id":1,"text":"Абай"}])");
    EXPECT_EQ(stored, QStringList {u"live"_s});
    EXPECT_EQ(books.at(u"live"_s).title, u"Абай жолы"_s);

    // The library's own record wins, and a stored book is not stored again.
    addBook(u"held"_s);
    standIn.route("GET", contentRoute(u"held"_s), StandInAnswer::json("[]"));
    const BookModel stale {.id = u"held"_s, .title = {}, .bookSegmentsPath = u"/uploads/elsewhere.json"_s};
    EXPECT_TRUE(downloadContent(u"held"_s, stale).success);
    EXPECT_EQ(standIn.requests().back().path, contentRoute(u"held"_s));
    EXPECT_EQ(stored, QStringList {u"live"_s});
}

// A file with bytes in it is kept without asking the server; a file of zero length counts as
// missing.
TEST_F(DownloadManagerTest, AWholeTargetIsKeptAndAnEmptyOneFetchedAgain)
{
    const QString audio = bookDir(u"b1"_s) + u"/audio/audio_book.mp3"_s;
    writeFile(audio, "ID3 old narration");
    DownloadManager downloads = manager();
    const DownloadResult kept
        = run(downloads.downloadAudioFile(u"b1"_s, [this](const DownloadProgress &e) { events.push_back(e); }));
    EXPECT_EQ(kept, (DownloadResult {.success = true, .path = audio}));
    // A kept file still reports one final event, so a caller waiting for completion gets it.
    EXPECT_EQ(events, (std::vector<DownloadProgress> {{.progress = 1.0, .isComplete = true}}));
    EXPECT_TRUE(standIn.requests().empty());

    writeFile(audio, {});
    standIn.route("GET", u"/uploads/b1/audio_book.mp3"_s, bytesAnswer("ID3 new narration"));
    EXPECT_TRUE(run(downloads.downloadAudioFile(u"b1"_s)).success);
    EXPECT_EQ(readFile(audio), "ID3 new narration");
}

// How content is stored depends on its wrapping. A plain object with segments is reduced to the
// list, a bare list keeps its exact bytes, down to 120.0 and the final newline, and the JSON entry
// of a ZIP is written as it stands, its segments object included.
TEST_F(DownloadManagerTest, ContentIsStoredAsTheBareDocument)
{
    const struct {
        const char *name;
        StandInAnswer answer;
        QByteArray stored;
    } rows[] = {
        {"segmentsObjectUnwrapped", StandInAnswer::json(R"({"segments":[{"id":1,"text":"Абай"}],"total":1})"),
            R"([{"id":1,"text":"Абай"}])"},
        {"bareListAsReceived", StandInAnswer::json("[ {\"id\": 1, \"size\": 120.0} ]\n"),
            "[ {\"id\": 1, \"size\": 120.0} ]\n"},
        {"zippedDocument",
            bytesAnswer(zipFixture::zipOf({{u"readme.txt"_s, "no"}, {u"book/content.json"_s, R"({"segments":[]})"}})),
            R"({"segments":[]})"},
        {"declaredCharset",
            [] {
                // Byte E9 is é in ISO-8859-1 but not valid UTF-8 here, so the header's charset has
                // to be applied; the file then holds C3 A9.
                StandInAnswer answer = StandInAnswer::text("[\"caf\xE9\"]");
                answer.headers.set("Content-Type", "text/plain; charset=ISO-8859-1");
                return answer;
            }(),
            "[\"caf\xC3\xA9\"]"},
    };
    int number = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString bookId = u"book-%1"_s.arg(++number);
        addBook(bookId);
        standIn.route("GET", contentRoute(bookId), row.answer);

        const DownloadResult result = downloadContent(bookId);

        EXPECT_EQ(result, (DownloadResult {.success = true, .path = contentFile(bookId)}));
        EXPECT_EQ(readFile(contentFile(bookId)), row.stored);
        EXPECT_EQ(entriesOf(bookDir(bookId) + u"/segments"_s), QStringList {u"book_segments.json"_s});
        EXPECT_EQ(events.front(), DownloadProgress {});
        EXPECT_EQ(events.back(), (DownloadProgress {.progress = 1.0, .isComplete = true}));
    }
    const StandInRequest request = standIn.requests().back();
    EXPECT_EQ(request.headers.value("Authorization"), "Bearer tok");
    EXPECT_EQ(request.headers.value("Accept"), "application/json, text/plain");
}

// The transfer fills the first 0.95 of the progress: 512 of 1024 bytes give 0.95 × 0.5 = 0.475,
// the full body 0.95. The step to 1.0 comes with isComplete and without byte counts.
TEST_F(DownloadManagerTest, ContentProgressCarriesTheByteCounts)
{
    addBook(u"b1"_s);
    FakeHttpAnswer answer = FakeHttpAnswer::status(200, {}, {{"Content-Length", "1024"}});
    // 512 spaces, then two brackets with 510 spaces between them: 1024 bytes as announced, and
    // still valid JSON, an empty list.
    answer.pieces = {QByteArray(512, ' '), "[" + QByteArray(510, ' ') + "]"};
    scripted().answer("GET", contentRoute(u"b1"_s), answer);

    EXPECT_TRUE(downloadContent(u"b1"_s).success);

    EXPECT_EQ(events,
        (std::vector<DownloadProgress> {{}, {.progress = 0.475, .bytesDownloaded = 512, .totalBytes = 1024},
            {.progress = 0.95, .bytesDownloaded = 1024, .totalBytes = 1024}, {.progress = 1.0, .isComplete = true}}));
}

// A body that ends early is a failure and must not touch what the folder held: the earlier
// document survives whole, with no partial file beside it.
TEST_F(DownloadManagerTest, ACutBodyLeavesNothingInPlace)
{
    addBook(u"b1"_s);
    writeFile(contentFile(u"b1"_s), R"([{"id":7}])");
    standIn.route("GET", contentRoute(u"b1"_s), bytesAnswer(QByteArray(1024, '['), 512));
    standIn.route("GET", u"/uploads/b1/audio_book.mp3"_s, bytesAnswer(QByteArray(1024, 'A'), 512));

    EXPECT_EQ(downloadContent(u"b1"_s), (DownloadResult {.message = DownloadTexts::allAttemptsFailed}));
    EXPECT_EQ(events.back(), (DownloadProgress {.hasError = true, .errorMessage = DownloadTexts::allAttemptsFailed}));
    EXPECT_EQ(readFile(contentFile(u"b1"_s)), R"([{"id":7}])");
    EXPECT_EQ(entriesOf(bookDir(u"b1"_s) + u"/segments"_s), QStringList {u"book_segments.json"_s});

    // This failure is reported at 0.3, the share the timeline stage has used up; the content above
    // failed at 0, having no earlier stage.
    EXPECT_EQ(downloadNarration(u"b1"_s), (DownloadResult {.message = DownloadTexts::allAttemptsFailed}));
    EXPECT_EQ(events.back(),
        (DownloadProgress {.progress = 0.3, .hasError = true, .errorMessage = DownloadTexts::allAttemptsFailed}));
    // Every timeline address answered 404: the empty timeline stands; the narration is not there.
    EXPECT_EQ(entriesOf(bookDir(u"b1"_s) + u"/audio"_s), QStringList {u"timeline.json"_s});
}

// The placeholder is a success with isPlaceholder set, so only the flag tells callers that it is
// not real content. It takes an answer showing that there is none, such as a 404 or a page that is
// not JSON.
TEST_F(DownloadManagerTest, ThePlaceholderOnlyWhenTheServerHasNoContent)
{
    addBook(u"b1"_s);
    standIn.route("GET", contentRoute(u"b1"_s), StandInAnswer::text("not here", 404));
    const DownloadResult none = downloadContent(u"b1"_s);
    EXPECT_EQ(none, (DownloadResult {.success = true, .path = contentFile(u"b1"_s), .isPlaceholder = true}));
    EXPECT_EQ(readFile(contentFile(u"b1"_s)), kPlaceholder);

    // Not JSON: the server answered, but without content.
    addBook(u"b2"_s);
    standIn.route("GET", contentRoute(u"b2"_s), StandInAnswer::text("<html>maintenance</html>"));
    EXPECT_TRUE(downloadContent(u"b2"_s).isPlaceholder);

    // A document already here is never replaced by the placeholder.
    writeFile(contentFile(u"b1"_s), R"([{"id":7}])");
    const DownloadResult kept = downloadContent(u"b1"_s);
    EXPECT_EQ(kept, (DownloadResult {.success = true, .path = contentFile(u"b1"_s)}));
    EXPECT_EQ(readFile(contentFile(u"b1"_s)), R"([{"id":7}])");

    // A server error or no answer at all says nothing about the content: nothing is written.
    addBook(u"b3"_s);
    standIn.route("GET", contentRoute(u"b3"_s), StandInAnswer::text("busy", 503));
    EXPECT_EQ(downloadContent(u"b3"_s), (DownloadResult {.message = DownloadTexts::allAttemptsFailed}));
    EXPECT_FALSE(QFile::exists(contentFile(u"b3"_s)));

    // A book the library does not know has no address to ask.
    EXPECT_EQ(downloadContent(u"unknown"_s), (DownloadResult {.message = DownloadTexts::allAttemptsFailed}));
}

// The waits double: the second attempt comes 1000 ms after the first and the third 2000 ms after
// that, which puts them at 0, 1000 and 3000 from the start.
TEST_F(DownloadManagerTest, RefusedConnectionsAreTriedThreeTimesAndChangeNothing)
{
    addBook(u"b1"_s);
    writeFile(contentFile(u"b1"_s), R"([{"id":7}])");
    refuseConnections();
    const qint64 start = clock.nowUtcMs();

    const DownloadResult result = downloadContent(u"b1"_s);

    EXPECT_EQ(result, (DownloadResult {.message = DownloadTexts::allAttemptsFailed}));
    EXPECT_EQ(requestTimes, (std::vector<qint64> {start, start + 1000, start + 3000}));
    EXPECT_EQ(readFile(contentFile(u"b1"_s)), R"([{"id":7}])");
    EXPECT_EQ(entriesOf(bookDir(u"b1"_s) + u"/segments"_s), QStringList {u"book_segments.json"_s});

    EXPECT_EQ(downloadNarration(u"b1"_s), (DownloadResult {.message = DownloadTexts::allAttemptsFailed}));
    // No empty timeline here: a refused connection, unlike a 404, does not show that the server
    // has none.
    EXPECT_EQ(entriesOf(bookDir(u"b1"_s) + u"/audio"_s), QStringList());
}

// An entry is found by its file name, even below a folder, as long as its path stays inside the
// archive. If none qualifies, the timeline falls back to an empty list and the content to the
// placeholder.
TEST_F(DownloadManagerTest, ZipAnswersGiveOnlySafeMatchingEntries)
{
    DownloadManager downloads = manager();
    const QString timeline = bookDir(u"b1"_s) + u"/audio/timeline.json"_s;
    standIn.route("GET", u"/uploads/b1/timeline.json"_s,
        bytesAnswer(zipFixture::zipOf({{u"data/"_s, {}}, {u"data/timeline.json"_s, R"([{"index":1}])"}})));
    const DownloadResult unpacked = run(downloads.downloadTimelineFile(u"b1"_s));
    EXPECT_EQ(unpacked, (DownloadResult {.success = true, .path = timeline}));
    EXPECT_EQ(readFile(timeline), R"([{"index":1}])");
    EXPECT_EQ(entriesOf(bookDir(u"b1"_s) + u"/audio"_s), QStringList {u"timeline.json"_s});

    // Entries that name a place outside the archive are never taken: for the server that is no timeline at all.
    const QByteArray hostile
        = zipFixture::zipOf({{u"/t/timeline.json"_s, R"(["absolute"])"}, {u"../timeline.json"_s, R"(["parent"])"},
            {u"a\\timeline.json"_s, R"(["backslash"])"}, {u"timeline.json"_s, R"(["sealed"])", true}});
    // Four entries, four grounds for refusal: an absolute path, a step to the parent, a backslash
    // as separator, and the fixture's true flag on a name that would otherwise match.
    standIn.route("GET", u"/uploads/b2/timeline.json"_s, bytesAnswer(hostile));
    const DownloadResult empty = run(downloads.downloadTimelineFile(u"b2"_s));
    EXPECT_EQ(empty.message, DownloadTexts::emptyTimelineCreated);
    EXPECT_EQ(readFile(bookDir(u"b2"_s) + u"/audio/timeline.json"_s), "[]");
    EXPECT_EQ(entriesOf(bookDir(u"b2"_s) + u"/audio"_s), QStringList {u"timeline.json"_s});
    // Just the book's own three folders: a folder t or a file timeline.json at this level would
    // mean that an entry's path had been followed.
    EXPECT_EQ(entriesOf(bookDir(u"b2"_s)), (QStringList {u"audio"_s, u"images"_s, u"segments"_s}));

    addBook(u"b3"_s);
    standIn.route("GET", contentRoute(u"b3"_s), bytesAnswer(zipFixture::zipOf({{u"../x.json"_s, "[1]"}})));
    EXPECT_TRUE(downloadContent(u"b3"_s).isPlaceholder);
    // Followed from segments, ../x.json would land in the book's folder; with the step stripped,
    // in segments. Both places are checked.
    EXPECT_FALSE(QFile::exists(bookDir(u"b3"_s) + u"/x.json"_s));
    EXPECT_FALSE(QFile::exists(bookDir(u"b3"_s) + u"/segments/x.json"_s));

    // Three bytes of a ZIP signature are no archive: narration is taken as it came.
    standIn.route("GET", u"/uploads/b4/audio_book.mp3"_s, bytesAnswer("PK\x03"));
    // A ZIP entry header opens with four bytes, PK, 03 and 04, so these three must not be sent to
    // the unpacker.
    EXPECT_TRUE(run(downloads.downloadAudioFile(u"b4"_s)).success);
    EXPECT_EQ(readFile(bookDir(u"b4"_s) + u"/audio/audio_book.mp3"_s), "PK\x03");
}

// One call runs two stages on one scale: the timeline has 0 to 0.3, the audio the remaining 0.7. A
// failed timeline does not fail the call, whose result is the audio's.
TEST_F(DownloadManagerTest, NarrationProgressIsScaledAroundTheTimeline)
{
    FakeHttpClient &server = scripted();
    FakeHttpAnswer cutTimeline = FakeHttpAnswer::status(200, {}, {{"Content-Length", "1024"}});
    cutTimeline.pieces = {QByteArray(512, ' ')};
    cutTimeline.failureAfterPieces = HttpError::Kind::Protocol;
    server.answer("GET", u"/uploads/b1/timeline.json"_s, cutTimeline);
    FakeHttpAnswer narration = FakeHttpAnswer::status(200, {}, {{"Content-Length", "1024"}});
    narration.pieces = {QByteArray(512, 'A'), QByteArray(512, 'B')};
    server.answer("GET", u"/uploads/b1/audio_book.mp3"_s, narration);

    const DownloadResult result = downloadNarration(u"b1"_s);

    const QString audio = bookDir(u"b1"_s) + u"/audio/audio_book.mp3"_s;
    EXPECT_EQ(result, (DownloadResult {.success = true, .path = audio}));
    EXPECT_EQ(readFile(audio), QByteArray(512, 'A') + QByteArray(512, 'B'));
    // A cut timeline is no proof that there is none: it fails, and no "[]" is written for it.
    const std::vector<DownloadProgress> timelineEvents(events.begin(), events.begin() + 3);
    // Half of the timeline's bytes put the progress at 0.3 × 0.5 = 0.15. Its error event falls
    // back to 0 although the audio stage still follows.
    EXPECT_EQ(timelineEvents,
        (std::vector<DownloadProgress> {{.progress = 0.15}, {.progress = 0.15},
            {.progress = 0.0, .hasError = true, .errorMessage = DownloadTexts::allAttemptsFailed}}));
    const std::vector<DownloadProgress> audioEvents(events.begin() + 3, events.end());
    // 512 of 1024 bytes give 0.3 + 0.7 × 0.5 = 0.65 and the rest 1.0; isComplete comes in an event
    // of its own, so 1.0 alone does not mean the end.
    EXPECT_EQ(audioEvents,
        (std::vector<DownloadProgress> {
            {.progress = 0.3 + 0.7 * 0.5}, {.progress = 1.0}, {.progress = 1.0, .isComplete = true}}));
    EXPECT_EQ(entriesOf(bookDir(u"b1"_s) + u"/audio"_s), QStringList {u"audio_book.mp3"_s});
}

TEST_F(DownloadManagerTest, NarrationLargerThanItsCapIsRefused)
{
    maxNarrationBytes = 1000;
    standIn.route("GET", u"/uploads/b2/audio_book.mp3"_s, bytesAnswer(QByteArray(1001, 'A')));
    EXPECT_FALSE(downloadNarration(u"b2"_s).success);
    EXPECT_FALSE(QFile::exists(bookDir(u"b2"_s) + u"/audio/audio_book.mp3"_s));

    // This is not the manager that downloaded, so existence is answered from the files on disk.
    // The timeline had no route, and the empty list written for it counts as existing.
    DownloadManager downloads = manager();
    EXPECT_TRUE(run(downloads.checkTimelineExists(u"b2"_s)));
    EXPECT_FALSE(run(downloads.checkAudioExists(u"b2"_s)));
    EXPECT_EQ(run(downloads.getTimelineFilePath(u"b2"_s)), bookDir(u"b2"_s) + u"/audio/timeline.json"_s);
}

// An absolute address on another host is fetched, but without the Authorization header, so the
// token is not handed to a host that merely stores files.
TEST_F(DownloadManagerTest, TheTokenGoesOnlyToTheBackEndsHttpsOrigins)
{
    books[u"b1"_s] = BookModel {.id = u"b1"_s, .title = {}, .fileUrl = u"https://cdn.zelmora.test/files/b1.json"_s};
    standIn.route("GET", u"/files/b1.json"_s, StandInAnswer::json("[]"));
    EXPECT_TRUE(downloadContent(u"b1"_s).success);
    ASSERT_EQ(standIn.requests().size(), 1u);
    EXPECT_FALSE(standIn.requests()[0].headers.contains("Authorization"));

    // Plain HTTP is no content address at all.
    books[u"b2"_s] = BookModel {.id = u"b2"_s, .title = {}, .fileUrl = u"http://cdn.zelmora.test/files/b2.json"_s};
    EXPECT_FALSE(downloadContent(u"b2"_s).success);
    EXPECT_EQ(standIn.requests().size(), 1u);
}

// A bad identifier shows differently by method: downloadBookSegments() and
// downloadAudioAndTimeline() return a message, createBookDirectories() and downloadAudioFile()
// throw, and getAudioFilePath() gives nothing.
TEST_F(DownloadManagerTest, RefusedIdentifiersAndAMissingSupportFolder)
{
    DownloadManager downloads = manager();
    const DownloadResult content = downloadContent(u"../x"_s);
    EXPECT_EQ(content, (DownloadResult {.message = BookTexts::invalidBookId}));
    EXPECT_EQ(events.back(), (DownloadProgress {.hasError = true, .errorMessage = BookTexts::invalidBookId}));
    EXPECT_EQ(downloadNarration(u"../x"_s), (DownloadResult {.message = BookTexts::invalidBookId}));
    EXPECT_EQ(events.back().errorMessage, DownloadTexts::downloadErrorPrefix + BookTexts::invalidBookId);
    EXPECT_THROW(run(downloads.createBookDirectories(u"../x"_s)), BookDocumentSecurityException);
    EXPECT_THROW(run(downloads.downloadAudioFile(u"a/b"_s)), BookDocumentSecurityException);
    EXPECT_EQ(run(downloads.getAudioFilePath(u"../x"_s)), std::nullopt);
    // The identifier is checked before a folder is made from it, so the support folder stays
    // empty.
    EXPECT_EQ(entriesOf(supportPath()), QStringList());
    EXPECT_TRUE(standIn.requests().empty());

    hasSupport = false;
    // Book b1 is not in the library either, yet the missing folder is what gets reported, so
    // storage is checked before the address.
    EXPECT_EQ(downloadContent(u"b1"_s), (DownloadResult {.message = DownloadTexts::storageUnavailable}));
    EXPECT_EQ(events.back().errorMessage, DownloadTexts::storageUnavailable);
    EXPECT_EQ(
        run(downloads.downloadTimelineFile(u"b1"_s)), (DownloadResult {.message = DownloadTexts::storageUnavailable}));
    EXPECT_EQ(run(downloads.createBookDirectories(u"b1"_s)), std::nullopt);
}

} // namespace
