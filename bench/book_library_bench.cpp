// The book library with 10,000 books: writing the whole catalogue, loading it, and the shelf queries, each next
// to its floor measured in the same run (the same statements through the bare SQLite wrapper, without records
// or the worker thread). The library's work runs on its worker thread, so every figure is wall-clock time.
#include "app/platform/system/system_clock.h"
#include "app/services/books/book_local_db.h"
#include "app/storage/sqlite_database.h"
#include "app/storage/sqlite_statement.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Ids are padded to five digits, which fits indexes up to 99,999. The item counters and the
// floor's rows both rely on library() holding exactly this many books.
constexpr int kBooks = 10'000;
constexpr int kCategories = 40;

QList<BookModel> library()
{
    // Built on the first call only. Later calls hand out an implicitly shared QList, so calling
    // library() inside a timed loop costs no generation.
    static const QList<BookModel> books = [] {
        QList<BookModel> list;
        for (int i = 0; i < kBooks; ++i) {
            // BM_BookById builds its ids with the same padding; change both together or its
            // lookups will miss.
            const QString id = QStringLiteral("book-%1").arg(i, 5, 10, QChar(u'0'));
            // Every 50th book is inactive, which leaves 9,800 active. Each category gets 250
            // books. Month and day repeat together every 84 books (the least common multiple of 12
            // and 28), so many books share one createdAt and sorting by date needs a tie-break.
            list.append(BookModel {.id = id,
                .title = QStringLiteral("Қазақ әдебиетінің кітабы %1").arg(i),
                .categoryId = QStringLiteral("cat-%1").arg(i % kCategories),
                .thumbnailUrl = QStringLiteral("https://api.zelmora.kz/uploads/thumbs/%1.jpg").arg(id),
                .coverUrl = QStringLiteral("https://api.zelmora.kz/uploads/covers/%1.jpg").arg(id),
                .fileUrl = QStringLiteral("/api/Books/%1/download").arg(id),
                .updatedAt = 1'714'557'600'000 + i,
                .isActive = i % 50 != 0,
                .author = QStringLiteral("Автор %1").arg(i % 300),
                .createdAt = QStringLiteral("2024-%1-%2T10:00:00Z")
                                 .arg(1 + i % 12, 2, 10, QChar(u'0'))
                                 .arg(1 + i % 28, 2, 10, QChar(u'0')),
                .imagePaths = {QStringLiteral("images/1.png"), QStringLiteral("images/2.png")},
                .description = QStringLiteral("Кітаптың қысқаша сипаттамасы, бірнеше сөйлем.")});
        }
        return list;
    }();
    return books;
}

// Runs a task to its end on this thread's event loop.
template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    bool done = false;
    // The coroutine reads its captures through the lambda object, so the lambda has to stay a
    // named local that outlives it.
    auto driver = [&]() -> QCoro::Task<> {
        T value = co_await task;
        result.emplace(std::move(value));
        done = true;
    };
    // A QCoro task starts running at once; if it ends without suspending, done is already true and
    // the loop below is skipped.
    QCoro::Task<> running = driver();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The driver fills result before it sets done, so the optional holds a value here.
    return std::move(*result);
}

void await(QCoro::Task<> task)
{
    bool done = false;
    auto driver = [&]() -> QCoro::Task<> {
        co_await task;
        done = true;
    };
    QCoro::Task<> running = driver();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A library of 10,000 books in a temporary folder, written once per benchmark.
struct Library {
    // The order of members matters: db is opened on the folder's path, and destruction in reverse
    // order destroys db before the folder is deleted.
    QTemporaryDir folder;
    SystemClock clock;
    BookLocalDb db {folder.path(), clock};

    Library() { await(db.upsertBooks(library())); }
    // Lets a floor open a second connection to the file that db uses.
    QString file() const { return QDir(folder.path()).filePath(BookLocalDb::kFileName); }
};

void BM_UpsertLibrary(benchmark::State &state)
{
    // The constructor has already stored these books, so each iteration sends ids that exist
    // rather than filling an empty library.
    Library target;
    for (auto _ : state)
        await(target.db.upsertBooks(library()));
    state.SetItemsProcessed(state.iterations() * kBooks);
}

void BM_UpsertLibraryFloor(benchmark::State &state)
{
    Library target;
    // Rows are converted before timing starts, so the floor leaves out the cost of toDbMap().
    std::vector<ordered_json> rows;
    for (const BookModel &book : library())
        rows.push_back(book.toDbMap());
    SqliteDatabase db(target.file());
    for (auto _ : state) {
        // One transaction covers all the rows; without it SQLite would commit after each insert.
        db.transaction([&] {
            // The statement names no columns, so values go in by position: the key order of
            // toDbMap() must match the table's column order, and its key count the number of
            // placeholders.
            SqliteStatement statement(db.handle(),
                "INSERT OR REPLACE INTO books VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?)");
            for (const ordered_json &row : rows) {
                // SQLite numbers parameters from 1, hence the pre-increment, and the count
                // restarts for each row.
                int index = 0;
                for (const auto &[column, value] : row.items())
                    statement.bind(++index, value);
                statement.step();
                // A stepped statement must be reset before it takes new values. Reset keeps the
                // old bindings, which the next row overwrites.
                statement.reset();
            }
        });
    }
    state.SetItemsProcessed(state.iterations() * kBooks);
}

void BM_LoadBooksMap(benchmark::State &state)
{
    Library target;
    for (auto _ : state)
        benchmark::DoNotOptimize(await(target.db.getBooksMap()));
    state.SetItemsProcessed(state.iterations() * kBooks);
}

void BM_LoadBooksFloor(benchmark::State &state)
{
    Library target;
    SqliteDatabase db(target.file());
    for (auto _ : state)
        benchmark::DoNotOptimize(db.query("SELECT * FROM books"));
    state.SetItemsProcessed(state.iterations() * kBooks);
}

void BM_ShelfQuery48(benchmark::State &state)
{
    Library target;
    for (auto _ : state)
        benchmark::DoNotOptimize(await(target.db.getBooks({.limit = 48})));
}

void BM_ShelfQuery48Floor(benchmark::State &state)
{
    Library target;
    SqliteDatabase db(target.file());
    for (auto _ : state) {
        // The id order settles ties between books with equal createdAt, so the 48 rows are always
        // the same ones.
        benchmark::DoNotOptimize(db.query(
            "SELECT * FROM books WHERE deleted = 0 AND isActive = 1 ORDER BY createdAt DESC, id ASC LIMIT ?", {48}));
    }
}

void BM_CategoryQuery(benchmark::State &state)
{
    Library target;
    // This category holds 250 books, all active: inactive indexes are multiples of 50, and none of
    // those leaves 7 when divided by 40.
    for (auto _ : state)
        benchmark::DoNotOptimize(await(target.db.getBooks({.categoryId = QStringLiteral("cat-7")})));
}

void BM_BookById(benchmark::State &state)
{
    Library target;
    int i = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 10,000, so the lookups jump about the table and reach every
        // id before one repeats: book-00000, book-07919, book-05838 and so on.
        const QString id = QStringLiteral("book-%1").arg((i++ * 7919) % kBooks, 5, 10, QChar(u'0'));
        benchmark::DoNotOptimize(await(target.db.getBookById(id)));
    }
}

} // namespace

// Real time is needed because this thread mostly sleeps in await() while the worker runs; its CPU
// time would miss that work.
BENCHMARK(BM_UpsertLibrary)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpsertLibraryFloor)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBooksMap)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBooksFloor)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShelfQuery48)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShelfQuery48Floor)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryQuery)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookById)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // await() pumps this object's event loop, so it must exist before any benchmark runs.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
