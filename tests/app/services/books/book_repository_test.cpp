/*
 * Checks how the book repository keeps the local database, the image caches and its listeners in
 * step with a scripted server. A test typically stores books or routes answers, drives a
 * repository call to its end with run(), then reads back the database, the files or the requests
 * kept in sent. Time comes from the fixture's clock, which tests advance or let settle, so pauses
 * and event times are compared exactly. Stream tests count what a listener received, and such a
 * count means something only after settle() has let pending work finish.
 */
#include "app/services/books/book_repository.h"
#include "tests/app/services/books/book_repository_fixture.h"
#include "tests/support/qstring_printer.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace book_repository_test {
namespace {

using namespace book_repository_fixture;

// Longer than the 2 s pause between two book attempts, so a refresh that retries still fits in it.
constexpr std::chrono::milliseconds kTimeout = 10s;

// Builds the list answer by joining one object per id, so no ids give "[]". The id goes into the
// JSON unescaped and must not contain quotes or backslashes.
QByteArray booksJson(const QStringList &ids)
{
    QByteArrayList objects;
    for (const QString &id : ids)
        objects.append(
            QStringLiteral(R"({"id":"%1","title":"Кітап %1","createdAt":"2024-05-01T08:00:00Z"})").arg(id).toUtf8());
    return "[" + objects.join(',') + "]";
}

// Uses the same title pattern and creation time as booksJson, so a stored book and a served one
// with the same id agree in these fields.
BookModel storedBook(const QString &id, bool deleted = false)
{
    return BookModel {.id = id, .title = u"Кітап "_s + id, .deleted = deleted, .createdAt = u"2024-05-01T08:00:00Z"_s};
}

// Reduces the books to id and deleted flag, so a comparison ignores fields that a refresh may
// rewrite.
QMap<QString, bool> deletedFlags(const QMap<QString, BookModel> &books)
{
    QMap<QString, bool> flags;
    for (const BookModel &book : books)
        flags.insert(book.id, book.deleted);
    return flags;
}

using BookRepositoryTest = BookRepositoryFixture;

// ---- refreshes ----

TEST_F(BookRepositoryTest, AQuickRefreshDuringAFullOneIsNotAttemptedAndFetchesNothing)
{
    standIn.routeNetworkEndpoints();
    standIn.route("GET", u"/api/Books"_s, StandInAnswer::json(booksJson({u"a"_s})));
    // A QCoro task starts running when it is called, so the full refresh already holds the guard
    // when the quick one is asked for below. Awaiting it here would end it first and leave nothing
    // to collide with.
    QCoro::Task<RefreshResult> full = repository->refreshAll(kTimeout);

    const RefreshResult quick = run(repository->refreshPreview(kTimeout));

    // A refused refresh is told apart by attempted alone: it still answers online and carries no
    // error.
    EXPECT_FALSE(quick.attempted);
    EXPECT_TRUE(quick.online);
    EXPECT_FALSE(quick.error);
    const RefreshResult done = run(std::move(full));
    EXPECT_TRUE(done.attempted);
    for (const SentRequest &request : sent)
        EXPECT_FALSE(request.streamed) << "the preview is read as a stream: " << request.url.toString().toStdString();
    // The guard is free again once the full refresh ended.
    EXPECT_TRUE(run(repository->refreshPreview(kTimeout)).attempted);
}

TEST_F(BookRepositoryTest, BooksFailingTwiceTwoSecondsApartStillStoreTheCategoriesAndAnswerOnline)
{
    // Health and books both fail here, so the category answer is the only sign of a reachable
    // server, and it is enough for online.
    standIn.route("GET", u"/health"_s, StandInAnswer::text("down", 503));
    standIn.route("GET", u"/api/Books"_s, StandInAnswer::json("{}", 500));
    standIn.route("GET", u"/api/BookCategory"_s, StandInAnswer::json(R"([{"id":"c1","name":"Поэзия"}])"));

    const RefreshResult result = run(repository->refreshAll(kTimeout));

    EXPECT_TRUE(result.attempted);
    EXPECT_TRUE(result.online);
    EXPECT_FALSE(result.error) << result.errorText().toStdString();
    const QList<BookCategory> categories = run(db.getCategories());
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(categories[0].id, u"c1"_s);
    // Each attempt asks the scoped list, then the unscoped one; the second attempt comes 2 s after the first.
    const std::vector<SentRequest> books = sentTo(u"/api/Books"_s);
    // Two attempts of two requests each give indexes 0 to 3, so 0 and 2 are the first requests of
    // the two attempts. The assert also guards the indexing below.
    ASSERT_EQ(books.size(), 4u);
    EXPECT_EQ(books[2].steadyMicros - books[0].steadyMicros, 2'000'000);
}

TEST_F(BookRepositoryTest, AFullRefreshSoftDeletesUnlistedBooksOnlyWhenTheServerListedOne)
{
    // Book b is the one that tells the rows apart: active and unlisted, it is deleted when the
    // server lists a, but stays when the list is empty. Book c starts deleted and stays so in both
    // rows.
    const struct {
        const char *name;
        QByteArray list;
        QMap<QString, bool> deleted;
    } rows[] = {
        {"listsA", booksJson({u"a"_s}), {{u"a"_s, false}, {u"b"_s, true}, {u"c"_s, true}}},
        {"emptyList", "[]", {{u"a"_s, false}, {u"b"_s, false}, {u"c"_s, true}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one database, so flags left by the first row would otherwise decide the
        // second.
        run(db.clearOfflineData());
        store({storedBook(u"a"_s), storedBook(u"b"_s), storedBook(u"c"_s, true)});
        // The server lists only the category "other", so "kept" is missing from its answer in both
        // rows.
        run(db.upsertCategories({BookCategory {.id = u"kept"_s, .name = u"Проза"_s}}));
        standIn.routeNetworkEndpoints();
        standIn.route("GET", u"/api/Books"_s, StandInAnswer::json(row.list));
        standIn.route("GET", u"/api/BookCategory"_s, StandInAnswer::json(R"([{"id":"other","name":"Поэзия"}])"));

        const RefreshResult result = run(repository->refreshAll(kTimeout));

        EXPECT_TRUE(result.online);
        EXPECT_EQ(deletedFlags(run(db.getBooksMap())), row.deleted);
        EXPECT_FALSE(run(db.getCategoriesMap()).value(u"kept"_s).deleted) << "a missing category is never deleted";
    }
}

TEST_F(BookRepositoryTest, AQuickRefreshWithAnEmptyListWritesNothingAndAnswersOffline)
{
    store({storedBook(u"a"_s)});
    StandInAnswer empty = StandInAnswer::json("[]");
    standIn.route("GET", u"/api/Books"_s, empty);
    // Whole records are compared later, not just ids, so a rewrite of any compared field would
    // show as well.
    const QMap<QString, BookModel> before = run(db.getBooksMap());

    const RefreshResult result = run(repository->refreshPreview(kTimeout));

    EXPECT_TRUE(result.attempted);
    // The request was made and did not fail, yet an empty preview does not count as proof of being
    // online.
    EXPECT_FALSE(result.online);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(run(db.getBooksMap()), before);
}

// ---- reads ----

TEST_F(BookRepositoryTest, BooksByIdsAreTrimmedReadOnceInOrderAndOnlyActiveOnesAnswered)
{
    // The second pass stores the same ids again with b inactive, so only that flag can explain the
    // shorter answer.
    for (const bool bActive : {true, false}) {
        SCOPED_TRACE(bActive ? "bActive" : "bInactive");
        BookModel b = storedBook(u"b"_s);
        b.isActive = bActive;
        store({storedBook(u"a"_s), b, storedBook(u"gone"_s, true)});

        // Of the five ids, " a " is trimmed to a, the second a is a repeat, the blank one is
        // dropped and "gone" is soft-deleted. That leaves a and b, in the order asked.
        const QList<BookModel> books = run(repository->getBooksByIds({u" a "_s, u"a"_s, u""_s, u"b"_s, u"gone"_s}));

        EXPECT_EQ(bookIdsOf(books), bActive ? QStringList({u"a"_s, u"b"_s}) : QStringList({u"a"_s}));
    }
}

// ---- notices, streams and jobs ----

TEST_F(BookRepositoryTest, TenChangesDuringASlowBookEmitCauseExactlyOneMore)
{
    store({storedBook(u"a"_s)});
    slowSupportPath = 1s; // the emit's device-state step waits this long
    int emits = 0;
    const std::shared_ptr<BookRepository::BookStream> stream = repository->watchBooks();
    // Listening starts the first emit, which is still waiting in its slowed step while the changes
    // below arrive.
    Subscription listening = stream->listen([&emits](const QList<BookModel> &) { ++emits; });

    for (int i = 0; i < 10; ++i)
        run(repository->updateBookLocalState(u"a"_s, true));
    settle();

    // One emit for the listening itself and one for all ten changes together, instead of eleven.
    EXPECT_EQ(emits, 2);
}

TEST_F(BookRepositoryTest, ACancelledBookStreamStopsListeningToChanges)
{
    store({storedBook(u"a"_s)});
    int emits = 0;
    const std::shared_ptr<BookRepository::BookStream> stream = repository->watchBooks();
    Subscription listening = stream->listen([&emits](const QList<BookModel> &) { ++emits; });
    // Lets the first list arrive before the cancel, so the final count of 1 is that list and not a
    // late one.
    settle();
    listening.cancel();

    run(repository->updateBookLocalState(u"a"_s, true));
    settle();

    EXPECT_EQ(emits, 1);
}

TEST_F(BookRepositoryTest, HomeBooksAreTheNewestThenEachShelfCategorysBooks)
{
    QList<BookModel> books;
    for (int i = 0; i < 50; ++i) {
        BookModel book = storedBook(u"n%1"_s.arg(i, 2, 10, QChar(u'0')));
        // The days run from 01 to 28 and then wrap: i = 27 gives the 28th, i = 28 the 1st again,
        // and i = 49 the 22nd. Every date stays valid and far newer than the 1990 book.
        book.createdAt = u"2024-06-%1T08:00:00Z"_s.arg(1 + i % 28, 2, 10, QChar(u'0'));
        books.append(book);
    }
    BookModel old = storedBook(u"classic"_s);
    // Too old to be among the newest books, so it can reach the list only through its category.
    old.createdAt = u"1990-01-01T00:00:00Z"_s;
    old.categoryId = u"cat-proza"_s;
    books.append(old);
    store(books);
    QList<QList<BookModel>> lists;
    const std::shared_ptr<BookRepository::BookStream> stream = repository->watchHomeBooks();
    Subscription listening = stream->listen([&lists](const QList<BookModel> &list) { lists.append(list); });
    settle();

    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0].size(), BookRepository::kHomeNewestBooks + 1);
    EXPECT_EQ(lists[0].last().id, u"classic"_s) << "the synthetic proza category brings its book";

    // A category refresh that writes nothing must not wake the stream. Only the state change after
    // it may, which makes two lists in all.
    run(repository->refreshHomeCategories()); // nothing routed: no categories, no write
    run(repository->updateBookLocalState(u"classic"_s, true));
    settle();
    EXPECT_EQ(lists.size(), 2);
}

TEST_F(BookRepositoryTest, ThreeCoversSavedWithin100MsGiveOneBooksEvent280MsAfterTheFirst)
{
    // The snapshot and the image files give each of the three books a cover to save without any
    // route on the server.
    writeBytes(assets.path() + u"/assets/offline/bookshelf_snapshot.json"_s,
        R"({"books":[{"id":"p1"},{"id":"p2"},{"id":"p3"}]})");
    QList<BookModel> books;
    for (const QString &id : {u"p1"_s, u"p2"_s, u"p3"_s}) {
        writeBytes(assets.path() + u"/assets/offline/images/books/"_s + id + u".png"_s, pngBytes());
        books.append(storedBook(id));
    }
    store(books);
    std::vector<qint64> emitMicros;
    const std::shared_ptr<BookRepository::BookStream> stream = repository->watchBooks();
    Subscription listening
        = stream->listen([&](const QList<BookModel> &) { emitMicros.push_back(clock.steadyMicros()); });
    // Lets the first emit run without moving time, so it carries the same time as start.
    run(clock.delay(0ms));
    const qint64 start = clock.steadyMicros();

    for (const BookModel &book : books) {
        EXPECT_TRUE(run(repository->cacheCoverForBook(book)));
        // The saves happen at 0, 50 and 100 ms. The single event is due 280 ms after the first of
        // them, so later saves do not push it back to 380 ms.
        clock.advance(50ms);
    }
    settle();

    EXPECT_EQ(emitMicros, (std::vector<qint64> {start, start + 280'000}));
    EXPECT_EQ(run(repository->localCoverPathForBook(u"p2"_s)), coverFolder() + u"/p2.png"_s);
}

TEST_F(BookRepositoryTest, ARunningJobStallsOnlyAfterMoreThan30SecondsOfSilence)
{
    // The limit itself is still allowed: 30000 ms of silence keeps the job running, 30001 ms
    // stalls it. A job without a message gets the status as its message, while an existing one
    // such as "3/9" is kept.
    const struct {
        const char *name;
        qint64 silentMs;
        std::optional<QString> message;
        QString status;
        std::optional<QString> storedMessage;
    } rows[] = {
        {"at30000", 30000, std::nullopt, u"running"_s, std::nullopt},
        {"at30001", 30001, std::nullopt, u"stalled"_s, u"stalled"_s},
        {"keepsItsMessage", 40000, u"3/9"_s, u"stalled"_s, u"3/9"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        int emits = 0;
        const std::shared_ptr<BookRepository::JobStream> jobs = repository->watchJobs();
        Subscription listening = jobs->listen([&emits](const QList<TransferJob> &) { ++emits; });
        settle();
        run(repository->upsertJob(TransferJob {.id = u"book_images_a"_s,
            .type = u"book_images"_s,
            .status = u"running"_s,
            .updatedAt = clock.nowUtcMs() + 60'000 - row.silentMs, // settled a minute later
            .message = row.message}));
        settle();
        // Storing the job may emit too, so only events after this point are put down to
        // markStalledJobs.
        const int before = emits;

        run(repository->markStalledJobs());
        settle();

        const QList<TransferJob> stored = run(db.getJobs());
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].status, row.status);
        EXPECT_EQ(stored[0].message, row.storedMessage);
        // A job that is left alone must not cause an event.
        EXPECT_EQ(emits - before, row.status == u"stalled" ? 1 : 0);
    }
}

TEST_F(BookRepositoryTest, JobProgressAndStatusAreStampedWithTheClock)
{
    run(repository->upsertJob(TransferJob {.id = u"j"_s, .type = u"book_images"_s, .total = 9}));
    // Moves the clock on so that the stamp from the progress update differs from one taken at the
    // insert.
    clock.advance(5s);
    run(repository->updateJobProgress(u"j"_s, 3, 9));
    // value(0) gives a default job for an empty list, so a lost row fails the expectations instead
    // of reading out of range.
    TransferJob job = run(db.getJobs()).value(0);
    EXPECT_EQ(job.completed, 3);
    EXPECT_EQ(job.updatedAt, clock.nowUtcMs());

    run(repository->markJobStatus(u"j"_s, u"failed"_s, u"disk full"_s));
    run(repository->markJobStatus(u"j"_s, u"failed"_s, std::nullopt));
    job = run(db.getJobs()).value(0);
    EXPECT_EQ(job.status, u"failed"_s);
    EXPECT_EQ(job.message, u"disk full"_s) << "a status without a message keeps the one stored";
}

TEST_F(BookRepositoryTest, TheResetEmptiesTheTablesAndDeletesTheCachesWithoutFollowingLinks)
{
    store({storedBook(u"a"_s)});
    QTemporaryDir outside;
    writeBytes(outside.path() + u"/keep.png"_s, pngBytes());
    writeBytes(coverFolder() + u"/a.png"_s, pngBytes());
    // Without the link the check on keep.png would pass for the wrong reason, so the test stops if
    // it cannot be made.
    ASSERT_TRUE(QFile::link(outside.path(), coverFolder() + u"/linked"_s));
    writeBytes(support.path() + u"/image_cache/x.img"_s, "x");
    // Downloaded book content lies beside the caches in the same support folder and has to survive
    // the reset.
    writeBytes(support.path() + u"/books/a/segments/book_segments.json"_s, "[]");

    run(repository->resetOfflineStorage());

    EXPECT_TRUE(run(db.getBooksMap()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(coverFolder()));
    EXPECT_FALSE(QFileInfo::exists(support.path() + u"/image_cache"_s));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + u"/keep.png"_s)) << "a link's target is not the cache's";
    EXPECT_TRUE(QFileInfo::exists(support.path() + u"/books/a/segments/book_segments.json"_s));
}

} // namespace
} // namespace book_repository_test
