/*
 * Checks how book covers are fetched, judged and kept on disk, mostly by way of the repository. A
 * test typically routes a canned answer to an upload address, stores a book row and perhaps a
 * cover file, runs the coroutine, then looks at the result, the files and the requests that went
 * out. The fixture supplies the routes, the request list, the database and the clock that the
 * timing tests read. Requests pile up in one shared list, so a test that counts them case by case
 * has to empty it first.
 */
#include "app/services/books/book_cover_cache.h"
#include "app/services/books/book_repository.h"
#include "tests/app/services/books/book_repository_fixture.h"
#include "tests/support/captured_messages.h"
#include "tests/support/qstring_printer.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace book_cover_cache_test {
namespace {

using namespace book_repository_fixture;

// Type and body are set independently, so a test can let the header claim one thing and the bytes
// another.
StandInAnswer picture(const QByteArray &type, const QByteArray &body)
{
    StandInAnswer answer;
    answer.body = body;
    answer.headers.set("Content-Type", type);
    return answer;
}

class BookCoverCacheTest : public BookRepositoryFixture {
protected:
    // With updatedAt left at 0 the book counts as having no update time, so its cached cover is
    // not judged by age. The creation time is the same for all books made here, which leaves
    // updatedAt to decide which is newer.
    BookModel book(const QString &id, qint64 updatedAt = 0)
    {
        return BookModel {
            .id = id, .title = u"Кітап"_s, .updatedAt = updatedAt, .createdAt = u"2024-05-01T08:00:00Z"_s};
    }
    // Stores the book and a cached cover file holding these bytes, last modified at the given time.
    QString storeWithCover(BookModel stored, const QByteArray &bytes, const QDateTime &modified)
    {
        const QString path = coverFolder() + u'/' + stored.id + u".png"_s;
        writeBytes(path, bytes);
        // The time is set after the bytes, since writing would move it to now. ReadWrite opens the
        // file without emptying it, and setFileTime() needs an open file.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        stored.localCoverPath = path;
        store({stored});
        return path;
    }
    void routeUploadCover(const QString &id, StandInAnswer answer = picture("image/png", pngBytes()))
    {
        standIn.route("GET", u"/uploads/"_s + id + u"/cover.png"_s, std::move(answer));
    }
    // Counts the PNG address alone; a request for another candidate, such as cover.jpg, does not
    // show up here.
    size_t uploadRequests(const QString &id) const { return sentTo(u"/uploads/"_s + id + u"/cover.png"_s).size(); }
    void writeSnapshot(const QByteArray &json)
    {
        writeBytes(assets.path() + u"/"_s + BookCoverCache::kSnapshotAsset, json);
    }
};

// Lies between the June 2023 and June 2024 update times used below, so the same file is newer than
// one book and older than the other.
const QDateTime kJan2024 = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);

TEST_F(BookCoverCacheTest, DamagedCachedCoversAreFetchedAgainAndSoundOnesStay)
{
    // The HTML page is 21 + 979 = 1000 bytes, as long as the arbitrary bytes, so length cannot
    // tell the two apart and the content has to.
    const struct {
        const char *name;
        QByteArray bytes;
        bool fetched;
    } rows[] = {
        {"twentyBytes", QByteArray(20, 'x'), true},
        {"htmlPage", "<!DOCTYPE html><html>" + QByteArray(979, ' '), true},
        {"arbitraryBytes", QByteArray(1000, '\x07'), false},
    };
    routeUploadCover(u"b1"_s);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        sent.clear();
        const QString path = storeWithCover(book(u"b1"_s), row.bytes, kJan2024);

        // False means that nothing new was fetched, not that the book lacks a cover.
        EXPECT_EQ(run(repository->cacheCoverForBook(book(u"b1"_s))), row.fetched);

        EXPECT_EQ(uploadRequests(u"b1"_s), row.fetched ? 1u : 0u);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), row.fetched ? pngBytes() : row.bytes);
    }
}

TEST_F(BookCoverCacheTest, ACoverOlderThanTheBookIsRefreshedAndWithoutAnUpdateTimeOnlyWhenForced)
{
    const struct {
        const char *name;
        qint64 updatedAt;
        bool force;
        bool fetched;
    } rows[] = {
        {"olderThanTheBook", QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(), false, true},
        {"newerThanTheBook", QDateTime(QDate(2023, 6, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(), false, false},
        {"noUpdateTime", 0, false, false},
        {"noUpdateTimeForced", 0, true, true},
    };
    routeUploadCover(u"b1"_s);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        sent.clear();
        // The added tail makes the cached file differ from what the route serves while keeping its
        // picture start, so age and force decide the outcome, not damage.
        storeWithCover(book(u"b1"_s, row.updatedAt), pngBytes() + "old", kJan2024);

        EXPECT_EQ(run(repository->cacheCoverForBook(book(u"b1"_s, row.updatedAt), row.force)), row.fetched);
        EXPECT_EQ(uploadRequests(u"b1"_s), row.fetched ? 1u : 0u);
    }
}

TEST_F(BookCoverCacheTest, AnAnswerIsKeptWhenItsTypeOrItsBytesSayPicture)
{
    // Either sign is enough: a picture type carries junk through, and PNG bytes make up for a
    // text/html type. An empty body, or one a single byte over the limit, is refused even under a
    // picture type.
    const struct {
        const char *name;
        StandInAnswer answer;
        bool saved;
    } rows[] = {
        {"jpegTypeWithJunk", picture("image/jpeg", "junk junk junk"), true},
        {"htmlTypeWithPngBytes", picture("text/html", pngBytes()), true},
        {"octetStreamJunk", picture("application/octet-stream", QByteArray(300, 'j')), false},
        {"htmlPage", picture("text/html", "<html><body>login</body></html>"), false},
        {"overTwentyMegabytes", picture("image/jpeg", QByteArray(BookCoverCache::kMaxCoverBytes + 1, 'j')), false},
        {"emptyBody", picture("image/png", {}), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Row and file of the previous case both have to go, or a cover saved earlier would make a
        // refused answer look kept.
        run(db.clearOfflineData());
        QFile::remove(coverFolder() + u"/b1.png"_s);
        store({book(u"b1"_s)});
        routeUploadCover(u"b1"_s, row.answer);

        EXPECT_EQ(run(repository->cacheCoverForBook(book(u"b1"_s))), row.saved);

        // The name ends in .png even for the image/jpeg answer, because the extension follows the
        // address and not the content type. File and stored path are checked together: a refused
        // answer must leave neither.
        EXPECT_EQ(QFileInfo::exists(coverFolder() + u"/b1.png"_s), row.saved);
        EXPECT_EQ(run(repository->localCoverPathForBook(u"b1"_s)).has_value(), row.saved);
    }
}

TEST_F(BookCoverCacheTest, APackedWebpCoverIsCopiedUnderItsOwnExtension)
{
    // Entries with a numeric id, without an id or not an object at all stand beside p1 and must
    // not keep it from being found.
    writeSnapshot(R"({"books":[{"id":"p1"},{"id":7},{"title":"no id"},"stray"]})");
    writeBytes(assets.path() + u"/assets/offline/images/books/p1.webp"_s, "RIFF....WEBPVP8 packed");
    store({book(u"p1"_s)});

    EXPECT_TRUE(run(repository->cacheCoverForBook(book(u"p1"_s))));

    EXPECT_EQ(run(repository->localCoverPathForBook(u"p1"_s)), coverFolder() + u"/p1.webp"_s);
    QFile file(coverFolder() + u"/p1.webp"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("RIFF....WEBPVP8 packed"));
    // No 7.png was written, yet its path is listed: a candidate is a place to try and need not
    // exist.
    const QStringList candidates = repository->covers().coverSourceCandidates(book(u"7"_s), {u"7"_s});
    EXPECT_TRUE(candidates.contains(u"assets/offline/images/books/7.png"_s));
}

TEST_F(BookCoverCacheTest, TheCoverExtensionComesFromTheSourcePathAndIsAlwaysAPictureOne)
{
    // Query and fragment are cut off before the extension is read, so the .gif in ?v=.gif is
    // ignored and .PNG becomes .png. A dot in a folder name does not count, and .sh falls back to
    // .jpg.
    const struct {
        const char *source;
        const char *extension;
    } rows[] = {
        {"assets/offline/images/books/p1.webp", ".webp"},
        {"https://api.test/covers/b1", ".jpg"},
        {"https://api.test/covers/b1.PNG?v=.gif", ".png"},
        {"https://api.test/covers/b1.jpeg#x", ".jpeg"},
        {"https://api.test/covers/b1.sh", ".jpg"},
        {"https://api.test/covers.d/b1", ".jpg"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(
            BookCoverCache::resolveCoverExtension(QString::fromLatin1(row.source)), QString::fromLatin1(row.extension));
    }
}

TEST_F(BookCoverCacheTest, TwoCallsAtOnceShareOneDownload)
{
    routeUploadCover(u"b2"_s);
    store({book(u"b2"_s)});

    // QCoro tasks start when called, so both calls are under way before run() drives either of
    // them. The second asks for a forced refresh and must still join the first download.
    QCoro::Task<bool> first = repository->cacheCoverForBook(book(u"b2"_s));
    QCoro::Task<bool> second = repository->cacheCoverForBook(book(u"b2"_s), true);

    EXPECT_TRUE(run(std::move(first)));
    EXPECT_TRUE(run(std::move(second)));
    EXPECT_EQ(uploadRequests(u"b2"_s), 1u);
}

TEST_F(BookCoverCacheTest, QueuedBooksDrainThreeAtATimeWithPauses)
{
    QList<BookModel> books;
    for (int i = 1; i <= 4; ++i) {
        const QString id = u"q%1"_s.arg(i);
        routeUploadCover(id);
        books.append(book(id, i)); // newer update first among equal creation times
    }
    store(books);
    const qint64 start = clock.steadyMicros();

    run(repository->cacheMissingCovers(books, 10));
    settle();

    // Three downloads start at once and the fourth 90,000 microseconds later. Larger update times
    // go first, so the one left waiting is q1, with updatedAt 1.
    const std::vector<qint64> expected {start, start, start, start + 90'000};
    std::vector<qint64> times;
    // Walks the ids in the expected order so that the times line up with the entries above. The
    // order within the first three is not checked, since their times are equal.
    for (const QString &id : {u"q4"_s, u"q3"_s, u"q2"_s, u"q1"_s}) {
        const std::vector<SentRequest> requests = sentTo(u"/uploads/"_s + id + u"/cover.png"_s);
        ASSERT_EQ(requests.size(), 1u) << id.toStdString();
        times.push_back(requests[0].steadyMicros);
    }
    EXPECT_EQ(times, expected);
}

TEST_F(BookCoverCacheTest, WarmingRunsGroupsOfThreeWithinTheLimit)
{
    QList<BookModel> books;
    for (int i = 1; i <= 7; ++i) {
        const QString id = u"w%1"_s.arg(i);
        routeUploadCover(id);
        books.append(book(id, i));
    }
    store(books);
    const qint64 start = clock.steadyMicros();

    EXPECT_EQ(run(repository->warmCoverCache(books, 5)), 5);

    // The limit takes 5 of the 7 books, in groups of 3 and 2. The second group starts at 70,000
    // microseconds and the call ends at 140,000, so time passes after the last group too.
    EXPECT_EQ(clock.steadyMicros() - start, 140'000);
    std::vector<qint64> times;
    for (const SentRequest &request : sent)
        times.push_back(request.steadyMicros - start);
    EXPECT_EQ(times, (std::vector<qint64> {0, 0, 0, 70'000, 70'000}));

    sent.clear();
    EXPECT_EQ(run(repository->warmCoverCache(books, 0)), 0);
    // A blank or empty id names no book to fetch, so such books neither count nor cause a request.
    EXPECT_EQ(run(repository->warmCoverCache({book(u"  "_s), book(u""_s)}, 5)), 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(BookCoverCacheTest, CandidatesPutRelativePathsOnTheApiBaseAndDropPlaceholders)
{
    BookModel b42 = book(u" b42 "_s);
    b42.thumbnailUrl = u"null"_s;
    b42.coverUrl = u"/uploads/b42/c.jpg"_s;
    const QString base = api.primaryBaseUrl();
    BookModel placeholders = book(u""_s);
    placeholders.coverUrl = u"-"_s;
    placeholders.thumbnailUrl = u"null"_s;

    // The id is trimmed before it enters the upload paths. Those two guesses come first, png
    // before jpg, then the book's own cover address; the text "null" is treated as no address.
    EXPECT_EQ(repository->covers().coverSourceCandidates(b42, {}),
        (QStringList {
            base + u"/uploads/b42/cover.png"_s, base + u"/uploads/b42/cover.jpg"_s, base + u"/uploads/b42/c.jpg"_s}));
    EXPECT_TRUE(repository->covers().coverSourceCandidates(placeholders, {}).isEmpty());
}

TEST_F(BookCoverCacheTest, TheTokenGoesOnlyToTheApplicationsHttpsOrigins)
{
    const QString foreign = u"https://"_s + QString::fromLatin1(kForeignHost) + u"/c.png"_s;
    // Same host and port as the accepted address with just the scheme changed, so this row turns
    // on https alone.
    const QString appHttp = standIn.url(u"/c.png"_s).toString().replace(u"https://"_s, u"http://"_s);
    const struct {
        const char *name;
        QString token;
        QString url;
        bool authorized;
    } rows[] = {
        {"appOrigin", u"tok"_s, standIn.url(u"/c.png"_s).toString(), true},
        {"blankToken", u"   "_s, standIn.url(u"/c.png"_s).toString(), false},
        {"foreignHost", u"tok"_s, foreign, false},
        {"plainHttp", u"tok"_s, appHttp, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The token has to be stored before the headers are asked for, as they are built from the
        // stored one.
        run(tokens.writeToken(row.token));

        const HttpHeaders headers = run(repository->coverRequestHeaders(QUrl(row.url)));

        EXPECT_EQ(headers.value("Accept"), QByteArray("image/*,*/*;q=0.8"));
        EXPECT_EQ(headers.value("Authorization").has_value(), row.authorized);
        if (row.authorized)
            EXPECT_EQ(headers.value("Authorization"), QByteArray("Bearer tok"));
    }
}

TEST_F(BookCoverCacheTest, AnIdentifierThatCannotNameAFileGetsNoCoverFile)
{
    // The picture address is valid and answered, so the id is the sole reason for the refusal.
    // Joined to the cover folder, this id would lead out of it.
    BookModel unsafe = book(u"../escape"_s);
    unsafe.coverUrl = standIn.url(u"/c.png"_s).toString();
    standIn.route("GET", u"/c.png"_s, picture("image/png", pngBytes()));
    CapturedMessages log;

    EXPECT_FALSE(run(repository->cacheCoverForBook(unsafe)));

    // The refusal comes before any download, not when the file is about to be written.
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(QFileInfo::exists(support.path() + u"/escape.png"_s));
    EXPECT_TRUE(log.lines().join(u"\n"_s).contains(u"identifier cannot name a cover file"_s));
}

} // namespace
} // namespace book_cover_cache_test
