/*
 * Exercises the offline store of books, categories and transfer jobs against real SQLite files in
 * a temporary folder. Calls go to BookLocalDb as coroutines driven to their end on a fake clock,
 * while a second, direct SqliteDatabase connection prepares old files, plants a trigger or reads
 * the schema back. The file is opened by the first call that needs it, which lets a test put an
 * old or broken file in place beforehand. Besides plain reads and writes, the tests cover batches
 * that must roll back, an open that must be retried, and overlapping calls that must keep their
 * order.
 */
#include "app/services/books/book_local_db.h"
#include "app/storage/sqlite_database.h"
#include "app/storage/sqlite_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// Apart from the arguments and the title made from the id, the fields are fixed, so a row read
// back can be compared whole with a second book made by the same call. The image path gives the
// list column something to carry there and back.
BookModel book(const QString &id, const QString &createdAt = {}, std::optional<QString> categoryId = {})
{
    return BookModel {.id = id,
        .title = u"Кітап "_s + id,
        .categoryId = std::move(categoryId),
        .updatedAt = 1'714'557'600'000,
        .createdAt = createdAt,
        .imagePaths = {u"images/1.png"_s}};
}

// createdAt is a fixed instant in UTC rather than the current time, so a category read back equals
// a fresh one made with the same arguments.
BookCategory category(const QString &id, bool deleted = false)
{
    return BookCategory {.id = id,
        .name = u"Санат "_s + id,
        .createdAt = QDateTime::fromMSecsSinceEpoch(1'714'557'600'000, Qt::UTC),
        .deleted = deleted};
}

// Status decides whether a job is listed and updatedAt where it stands in the list, so both are
// left to the caller.
TransferJob job(const QString &id, const QString &status, qint64 updatedAt)
{
    return TransferJob {.id = id, .type = u"book_images"_s, .bookId = u"b"_s, .status = status, .updatedAt = updatedAt};
}

QStringList idsOf(const QList<BookModel> &books)
{
    QStringList ids;
    for (const BookModel &each : books)
        ids += each.id;
    return ids;
}

// For results whose order is not promised. The list is taken by value, so the caller's own stays
// as it was.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Column name, declared type, NOT NULL and default, as SQLite describes the table.
std::vector<std::string> describe(SqliteDatabase &db, const std::string &table)
{
    std::vector<std::string> columns;
    // One row comes back per column, in table order, and turns into text such as "deleted INTEGER
    // NOT NULL DEFAULT 0". The primary key flag is left out, so id shows as plain "id TEXT".
    for (const ordered_json &row : db.query("PRAGMA table_info(" + table + ")")) {
        std::string column = row["name"].get<std::string>() + " " + row["type"].get<std::string>();
        if (row["notnull"] == 1)
            column += " NOT NULL";
        // SQLite gives null here for a column without a default, and the default's source text
        // otherwise.
        if (row["dflt_value"].is_string())
            column += " DEFAULT " + row["dflt_value"].get<std::string>();
        columns.push_back(column);
    }
    return columns;
}

// The order counts for a new file. An upgraded one is compared after sorting, because ALTER TABLE
// adds a column at the end of the table.
const std::vector<std::string> kBookColumns {"id TEXT", "title TEXT", "categoryId TEXT", "thumbnailUrl TEXT",
    "coverUrl TEXT", "localCoverPath TEXT", "fileUrl TEXT", "localFilePath TEXT", "updatedAt INTEGER NOT NULL",
    "deleted INTEGER NOT NULL DEFAULT 0", "isActive INTEGER NOT NULL DEFAULT 1", "author TEXT", "createdAt TEXT",
    "publishDate TEXT", "bookSegmentsPath TEXT", "timelineJsonPath TEXT", "audioBookPath TEXT", "imagePaths TEXT",
    "downloadStatus INTEGER", "readingStatus INTEGER", "lastDownloadDate TEXT", "progressPercentage INTEGER",
    "lastReadDate TEXT", "description TEXT", "isDownloaded INTEGER NOT NULL DEFAULT 0",
    "readingProgress REAL NOT NULL DEFAULT 0"};

// The books table of older files: version 1 had neither isActive nor publishDate, version 2 had no publishDate.
std::string oldBooksTable(bool withIsActive)
{
    // publishDate is missing from both forms, so the upgrade has to add it whichever version
    // number the file bears.
    return std::string("CREATE TABLE books (id TEXT PRIMARY KEY, title TEXT, categoryId TEXT, thumbnailUrl TEXT, "
                       "coverUrl TEXT, localCoverPath TEXT, fileUrl TEXT, localFilePath TEXT, "
                       "updatedAt INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, ")
        + (withIsActive ? "isActive INTEGER NOT NULL DEFAULT 1, " : "")
        + "author TEXT, createdAt TEXT, bookSegmentsPath TEXT, timelineJsonPath TEXT, audioBookPath TEXT, "
          "imagePaths TEXT, downloadStatus INTEGER, readingStatus INTEGER, lastDownloadDate TEXT, "
          "progressPercentage INTEGER, lastReadDate TEXT, description TEXT, "
          "isDownloaded INTEGER NOT NULL DEFAULT 0, readingProgress REAL NOT NULL DEFAULT 0)";
}

class BookLocalDbTest : public testing::Test {
protected:
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        // The database works on its own thread, out of the fake clock's sight; the callback lets
        // runTask() see that such work is still pending.
        return runTask(clock, std::move(task), {.outsideWorkPending = [this] { return db.isBusy(); }});
    }

    QString file() const { return QDir(folder()).filePath(u"books_offline.db"_s); }
    QString folder() const { return home.filePath(u"support/databases"_s); }

    // A file as an older release left it, with one book row.
    void writeOldFile(int version, bool withIsActive)
    {
        // SQLite creates a missing file but not a missing folder.
        QDir().mkpath(folder());
        SqliteDatabase old(file());
        old.execute(oldBooksTable(withIsActive));
        old.execute("CREATE TABLE categories (id TEXT PRIMARY KEY, name TEXT, description TEXT, icon TEXT, "
                    "iconUrl TEXT, thumbnailUrl TEXT, coverUrl TEXT, localCoverPath TEXT, color TEXT, "
                    "displayOrder INTEGER, isActive INTEGER, createdAt TEXT, bookCount INTEGER, "
                    "updatedAt INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)");
        old.execute("CREATE TABLE transfer_jobs (id TEXT PRIMARY KEY, type TEXT, bookId TEXT, total INTEGER, "
                    "completed INTEGER, status TEXT, updatedAt INTEGER, message TEXT)");
        // isActive is not given, so the old row has to get it from the column's default, also
        // where the upgrade adds that column.
        old.execute("INSERT INTO books (id, title, updatedAt, createdAt, imagePaths) VALUES (?, ?, ?, ?, ?)",
            {"old-1", "Ескі кітап", 1700000000000, "2023-11-14", R"(["a.png"])"});
        old.execute("INSERT INTO categories (id, name, updatedAt) VALUES ('c-old', 'Ескі', 1)");
        // A newly created SQLite file says 0 here, so the age the file pretends to have must be
        // written explicitly.
        old.setUserVersion(version);
    }

    // Declared before db, which needs folder() and the clock when it is built. Destruction runs
    // the other way, so the database object is gone before its folder is deleted.
    QTemporaryDir home;
    FakeClock clock;
    BookLocalDb db {folder(), clock};
};

TEST_F(BookLocalDbTest, NewFileGetsTheThreeTablesInColumnOrder)
{
    // Opens the file and so creates the tables, without adding any rows.
    run(db.database());
    SqliteDatabase check(file());
    EXPECT_EQ(check.userVersion(), 3);
    EXPECT_EQ(describe(check, "books"), kBookColumns);
    EXPECT_EQ(describe(check, "categories"),
        (std::vector<std::string> {"id TEXT", "name TEXT", "description TEXT", "icon TEXT", "iconUrl TEXT",
            "thumbnailUrl TEXT", "coverUrl TEXT", "localCoverPath TEXT", "color TEXT", "displayOrder INTEGER",
            "isActive INTEGER", "createdAt TEXT", "bookCount INTEGER", "updatedAt INTEGER NOT NULL",
            "deleted INTEGER NOT NULL DEFAULT 0"}));
    EXPECT_EQ(describe(check, "transfer_jobs"),
        (std::vector<std::string> {"id TEXT", "type TEXT", "bookId TEXT", "total INTEGER", "completed INTEGER",
            "status TEXT", "updatedAt INTEGER", "message TEXT"}));
    std::vector<std::string> objects;
    // The filter drops SQLite's own entries, such as the automatic index behind a TEXT primary
    // key. What remains must be the three tables, with no further index or trigger.
    for (const ordered_json &row : check.query("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"))
        objects.push_back(row["name"].get<std::string>());
    EXPECT_EQ(objects, (std::vector<std::string> {"books", "categories", "transfer_jobs"}));
}

TEST_F(BookLocalDbTest, OlderFilesAreUpgradedKeepingTheirRows)
{
    // The third row carries the current version number but lacks publishDate, so the number alone
    // cannot tell whether a column has to be added.
    const struct {
        const char *name;
        int version;
        bool withIsActive;
    } rows[] = {{"version1", 1, false}, {"version2", 2, true}, {"version3WithoutPublishDate", 3, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // writeOldFile() creates its tables outright and would fail on a file left by the previous
        // case. The fixture's own db is not called in this test, so it has not opened the file.
        QFile::remove(file());
        writeOldFile(row.version, row.withIsActive);
        BookLocalDb upgraded(folder(), clock);
        const QList<BookModel> books
            = runTask(clock, upgraded.getBooks(), {.outsideWorkPending = [&] { return upgraded.isBusy(); }});
        ASSERT_EQ(idsOf(books), QStringList {u"old-1"_s});
        EXPECT_EQ(books.front().title, u"Ескі кітап"_s);
        EXPECT_EQ(books.front().imagePaths, QStringList {u"a.png"_s});
        // The version 1 file had no such column, so there the true comes from the default the
        // upgrade gave it.
        EXPECT_TRUE(books.front().isActive);
        const auto categories
            = runTask(clock, upgraded.getCategoriesMap(), {.outsideWorkPending = [&] { return upgraded.isBusy(); }});
        EXPECT_TRUE(categories.contains(u"c-old"_s));

        SqliteDatabase check(file());
        EXPECT_EQ(check.userVersion(), 3);
        std::vector<std::string> columns = describe(check, "books");
        std::sort(columns.begin(), columns.end());
        std::vector<std::string> expected = kBookColumns;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(columns, expected);
    }
}

TEST_F(BookLocalDbTest, BookQueryFiltersAndOrdersOnlyWithALimit)
{
    BookModel deleted = book(u"b"_s, u"2024-02-01"_s, u"c1"_s);
    deleted.deleted = true;
    BookModel inactive = book(u"c"_s, u"2024-02-02"_s, u"c1"_s);
    inactive.isActive = false;
    // d and e share a creation date, b is deleted, c is inactive and f has neither date nor
    // category, so the filters and the tie-break have rows that show them.
    run(db.upsertBooks({book(u"a"_s, u"2024-01-02"_s, u"c1"_s), deleted, inactive,
        book(u"e"_s, u"2024-03-01"_s, u"c1"_s), book(u"d"_s, u"2024-03-01"_s, u"c2"_s), book(u"f"_s)}));

    // Limit 3 gives d, e, a: the newest date, 2024-03-01, is shared and d goes first by id, then
    // comes a from 2024-01-02. With 48 the undated f comes last. Category c1 with deleted rows
    // gives a, b, e; c has the same category but stays hidden as inactive.
    const struct {
        const char *name;
        BookQuery query;
        QStringList ids;
        bool ordered;
    } rows[] = {
        {"defaults", {}, {u"a"_s, u"d"_s, u"e"_s, u"f"_s}, false},
        {"withDeleted", {.includeDeleted = true}, {u"a"_s, u"b"_s, u"d"_s, u"e"_s, u"f"_s}, false},
        {"withInactive", {.includeInactive = true}, {u"a"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s}, false},
        {"emptyCategoryFiltersNothing", {.categoryId = u""_s}, {u"a"_s, u"d"_s, u"e"_s, u"f"_s}, false},
        {"category", {.categoryId = u"c1"_s, .includeDeleted = true}, {u"a"_s, u"b"_s, u"e"_s}, false},
        {"limitOrdersByCreationTextThenId", {.limit = 3}, {u"d"_s, u"e"_s, u"a"_s}, true},
        {"largeLimit", {.limit = 48}, {u"d"_s, u"e"_s, u"a"_s, u"f"_s}, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList ids = idsOf(run(db.getBooks(row.query)));
        // Without a limit the query promises no order, so the ids are sorted before comparing.
        EXPECT_EQ(row.ordered ? ids : sorted(ids), row.ids);
    }
}

TEST_F(BookLocalDbTest, WritesReplaceRowsAndSoftDeleteKeepsThem)
{
    const BookModel original = book(u"a"_s, u"2024-01-02"_s);
    run(db.upsertBooks({original, book(u"b"_s)}));
    BookModel renamed = original;
    renamed.title = u"Жаңа атау"_s;
    run(db.upsertBooks({renamed}));
    // An unknown id is passed over without an error and without creating a row.
    run(db.markBooksDeleted({u"b"_s, u"missing"_s}));

    EXPECT_EQ(run(db.getBookById(u"a"_s)), renamed);
    BookModel deleted = book(u"b"_s);
    deleted.deleted = true;
    // A lookup by id still finds a deleted book, and so does the map below; it is getBooks() that
    // hides deleted rows by default.
    EXPECT_EQ(run(db.getBookById(u"b"_s)), deleted);
    EXPECT_EQ(run(db.getBookById(u"missing"_s)), std::nullopt);
    EXPECT_EQ(run(db.getBooksMap()).keys(), (QStringList {u"a"_s, u"b"_s}));
}

TEST_F(BookLocalDbTest, LocalStateUpdatesOnlyTheGivenColumns)
{
    BookModel downloaded = book(u"a"_s);
    downloaded.isDownloaded = true;
    downloaded.localFilePath = u"/books/a/segments/book_segments.json"_s;
    run(db.upsertBooks({downloaded}));

    // false is a given value and is written, while a field left unset keeps its column, so
    // localFilePath must survive.
    run(db.updateBookLocalState(u"a"_s, {.isDownloaded = false}));
    BookModel expected = downloaded;
    expected.isDownloaded = false;
    EXPECT_EQ(run(db.getBookById(u"a"_s)), expected);

    run(db.updateBookLocalState(u"a"_s, {.localCoverPath = u"/covers/a.jpg"_s, .readingProgress = 0.5}));
    expected.localCoverPath = u"/covers/a.jpg"_s;
    expected.readingProgress = 0.5;
    EXPECT_EQ(run(db.getBookById(u"a"_s)), expected);
}

TEST_F(BookLocalDbTest, EmptyWritesDoNotOpenTheDatabase)
{
    run(db.upsertBooks({}));
    run(db.markBooksDeleted({}));
    run(db.upsertCategories({}));
    run(db.markCategoriesDeleted({}));
    run(db.updateBookLocalState(u"a"_s, {}));
    run(db.updateJob(u"j"_s, ordered_json::object()));
    // The folder appears when the database is first opened, which makes its absence the proof.
    // Building the fixture's db does not create it either.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

// Fixed fault guard: a list is written entirely or not at all.
TEST_F(BookLocalDbTest, AFailingBatchWritesNothing)
{
    // The table must exist before a trigger can be attached to it.
    run(db.database());
    {
        SqliteDatabase raw(file());
        raw.execute("CREATE TRIGGER refuse BEFORE INSERT ON books WHEN NEW.id = 'bad' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    // ABORT undoes just the failing statement, so a, inserted before it, disappears only if the
    // whole batch is one transaction that is rolled back. c stands after the bad row to show that
    // the list is not carried on past the error.
    EXPECT_THROW(run(db.upsertBooks({book(u"a"_s), book(u"bad"_s), book(u"c"_s)})), SqliteError);
    EXPECT_TRUE(run(db.getBooksMap()).isEmpty());
    // A transaction left open by the failure would show up here, in the next write.
    run(db.upsertBooks({book(u"a"_s)}));
    EXPECT_EQ(run(db.getBooksMap()).keys(), QStringList {u"a"_s});
}

TEST_F(BookLocalDbTest, CategoriesKeepTableOrderAndSoftDelete)
{
    // The ids are not alphabetical, so z before a shows the order of insertion. m arrives already
    // deleted and a is marked afterwards; both ways have to hide the category.
    run(db.upsertCategories({category(u"z"_s), category(u"a"_s), category(u"m"_s, true)}));
    run(db.markCategoriesDeleted({u"a"_s}));
    QStringList shown;
    for (const BookCategory &each : run(db.getCategories()))
        shown += each.id;
    EXPECT_EQ(shown, QStringList {u"z"_s});
    QStringList all;
    for (const BookCategory &each : run(db.getCategories({.includeDeleted = true})))
        all += each.id;
    EXPECT_EQ(all, (QStringList {u"z"_s, u"a"_s, u"m"_s}));
    const QMap<QString, BookCategory> map = run(db.getCategoriesMap());
    EXPECT_EQ(map.value(u"z"_s), category(u"z"_s));
    EXPECT_TRUE(map.value(u"a"_s).deleted);
}

TEST_F(BookLocalDbTest, JobsLeaveOutCompletedOnesNewestFirst)
{
    run(db.upsertJob(job(u"running"_s, u"running"_s, 10)));
    run(db.upsertJob(job(u"done"_s, u"completed"_s, 40)));
    run(db.upsertJob(job(u"failed"_s, u"failed"_s, 30)));
    run(db.upsertJob(job(u"stalled"_s, u"stalled"_s, 20)));
    // The new time of 50 lifts this job from last to first, ahead of failed at 30 and stalled at
    // 20. done, at 40, would stand second but is completed and left out.
    run(db.updateJob(u"running"_s, {{"completed", 3}, {"updatedAt", 50}, {"message", nullptr}}));

    const QList<TransferJob> jobs = run(db.getJobs());
    QStringList ids;
    for (const TransferJob &each : jobs)
        ids += each.id;
    EXPECT_EQ(ids, (QStringList {u"running"_s, u"failed"_s, u"stalled"_s}));
    EXPECT_EQ(jobs.front().completed, 3);
    EXPECT_EQ(jobs.front().updatedAt, 50);
}

// Column names cannot be bound parameters, so a name from outside must never reach the statement.
TEST_F(BookLocalDbTest, UpdateJobRefusesNamesThatAreNotColumns)
{
    run(db.upsertJob(job(u"j"_s, u"running"_s, 10)));
    // Pasted into the statement, this key would set status as well as total. After the refusal the
    // row must equal the one first written.
    EXPECT_THROW(run(db.updateJob(u"j"_s, {{"status = 'completed', total", 1}})), std::invalid_argument);
    EXPECT_EQ(run(db.getJobs()).front(), job(u"j"_s, u"running"_s, 10));
}

TEST_F(BookLocalDbTest, ClearOfflineDataEmptiesEveryTable)
{
    run(db.upsertBooks({book(u"a"_s)}));
    run(db.upsertCategories({category(u"c"_s)}));
    // The job is failed rather than completed, because getJobs() hides completed ones and would
    // look empty without any clearing.
    run(db.upsertJob(job(u"j"_s, u"failed"_s, 1)));
    run(db.clearOfflineData());
    EXPECT_TRUE(run(db.getBooksMap()).isEmpty());
    EXPECT_TRUE(run(db.getCategoriesMap()).isEmpty());
    EXPECT_TRUE(run(db.getJobs()).isEmpty());
}

TEST_F(BookLocalDbTest, AFailedOpenIsTriedAgainByTheNextCall)
{
    QDir().mkpath(folder());
    {
        QFile garbage(file());
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        // These bytes do not begin with SQLite's file header, so the file is rejected as no
        // database.
        garbage.write(QByteArray(4096, 'x'));
    }
    EXPECT_THROW(run(db.getBooksMap()), SqliteError);
    // The same db object is used again once the file is gone, so the first error must not have
    // been remembered.
    QFile::remove(file());
    run(db.upsertBooks({book(u"a"_s)}));
    EXPECT_EQ(run(db.getBooksMap()).keys(), QStringList {u"a"_s});
}

// Calls made together from the UI thread all run on the worker, in order: every read sees the writes asked for
// before it, and nothing is lost.
QCoro::Task<QList<qsizetype>> writeAndReadTogether(BookLocalDb *db, int count)
{
    // Tasks begin to run when created, so with a count of 24 all 24 * 3 = 72 calls are asked for
    // before the first co_await. The vectors keep the tasks until their results are taken.
    std::vector<QCoro::Task<>> writes;
    std::vector<QCoro::Task<QMap<QString, BookModel>>> reads;
    for (int i = 0; i < count; ++i) {
        const QString id = u"b%1"_s.arg(i, 3, 10, QChar(u'0'));
        writes.push_back(db->upsertBooks({book(id)}));
        // Relies on the insert just before it: run the other way round, the update would find no
        // row and the progress would be lost.
        writes.push_back(db->updateBookLocalState(id, {.readingProgress = i / 100.0}));
        // Read i is asked for after i + 1 inserts and should see exactly that many books.
        reads.push_back(db->getBooksMap());
    }
    for (QCoro::Task<> &write : writes)
        co_await write;
    QList<qsizetype> seen;
    for (QCoro::Task<QMap<QString, BookModel>> &read : reads) {
        const QMap<QString, BookModel> books = co_await read;
        seen.append(books.size());
    }
    co_return seen;
}

TEST_F(BookLocalDbTest, OverlappingCallsLoseNothing)
{
    constexpr int kCount = 24;
    const QList<qsizetype> seen = run(writeAndReadTogether(&db, kCount));
    // The first read should see 1 book and the last 24. A read that ran too early would give a
    // smaller number, one that ran too late a larger one.
    QList<qsizetype> expected;
    for (int i = 1; i <= kCount; ++i)
        expected.append(i);
    EXPECT_EQ(seen, expected);
    const QMap<QString, BookModel> books = run(db.getBooksMap());
    ASSERT_EQ(books.size(), kCount);
    // Comparing doubles exactly works because SQLite stores a REAL in the same eight-byte form.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(books.value(u"b%1"_s.arg(i, 3, 10, QChar(u'0'))).readingProgress, i / 100.0);
}

} // namespace
