// The profile's downloaded-book collection over a library of 5,000 books (2,000 with content on disk, 1,000 flagged
// downloaded without it), next to its floor measured in the same run: BookLocalDb::getBooks of the same library.
// Reports the ratio of the two and the longest stall of the UI thread's event loop while the collection runs.
#include "app/platform/system/system_clock.h"
#include "app/services/account/profile_collections.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_service.h"
#include "app/storage/memory_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// Book numbers decide the three groups: 0 to 1999 get a file and the flag, 2000 to 2999 the flag
// alone, 3000 to 4999 neither.
constexpr int kBooks = 5'000;
constexpr int kOnDisk = 2'000;
constexpr int kFlaggedMissing = 1'000;

// Runs the task to its end from ordinary code by turning this thread's event loop. The loop sleeps
// until an event arrives, so the task must finish through events this thread receives.
template<typename T>
T await(QCoro::Task<T> task)
{
    // The optional lets T have no default constructor; it is filled before `done` is set, so
    // reading it after the loop is valid.
    std::optional<T> result;
    bool done = false;
    // The coroutine reads its captures through this closure, so the closure is a named local that
    // outlives the wait.
    auto driver = [&]() -> QCoro::Task<> {
        T value = co_await task;
        result.emplace(std::move(value));
        done = true;
    };
    QCoro::Task<> running = driver();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

// The path is taken by value so that the coroutine's frame holds its own copy.
QCoro::Task<std::optional<QString>> fixedSupport(QString path)
{
    co_return path;
}

// Member order matters: `db` and `books` are built from the members above them, and the temporary
// directory, declared first, is removed last.
struct Library {
    QTemporaryDir support;
    SystemClock clock;
    BookLocalDb db {support.path() + QStringLiteral("/databases"), clock};
    std::shared_ptr<MemoryStore> preferences = std::make_shared<MemoryStore>();
    BookService books {BookService::Context {RoutingHttpClient::Context::process(), preferences, nullptr, nullptr,
        [path = support.path()] { return fixedSupport(path); }}};

    Library()
    {
        QList<BookModel> list;
        for (int i = 0; i < kBooks; ++i) {
            BookModel book;
            // Zero-padded to five digits: 7 becomes book-00007.
            book.id = QStringLiteral("book-%1").arg(i, 5, 10, QChar(u'0'));
            book.title = QStringLiteral("Қазақ әдебиетінің кітабы %1").arg(i);
            book.isActive = true;
            book.isDownloaded = i < kOnDisk + kFlaggedMissing;
            // Cycles through 0 to 100 inclusive: book 100 gets 100, book 101 gets 0 again.
            book.progressPercentage = i % 101;
            list.append(book);
            if (i < kOnDisk) {
                const QString folder
                    = support.path() + QStringLiteral("/books/") + book.id + QStringLiteral("/segments");
                QDir().mkpath(folder);
                QFile file(folder + QStringLiteral("/book_segments.json"));
                if (file.open(QIODevice::WriteOnly))
                    file.write("{}");
            }
        }
        await(db.upsertBooks(list));
    }
};

void BM_CollectDownloadedReadingBooks(benchmark::State &state)
{
    // Built before the loop, so filling the library is not timed.
    Library library;
    double collectSeconds = 0;
    double floorSeconds = 0;
    qint64 longestStallNs = 0;
    for (auto _ : state) {
        QElapsedTimer floor;
        floor.start();
        BookQuery query;
        query.includeInactive = true;
        benchmark::DoNotOptimize(await(library.db.getBooks(query)).size());
        floorSeconds += floor.nsecsElapsed() / 1e9;

        // A zero timer fires on every turn of the event loop; the gap between two firings is a stall.
        QElapsedTimer turn;
        // Started before the probe, so the first gap counts from here. Declared before it too, so
        // it outlives the timer whose handler uses it.
        turn.start();
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longestStallNs = std::max(longestStallNs, turn.nsecsElapsed());
            turn.restart();
        });
        probe.start();
        QElapsedTimer collect;
        collect.start();
        const QList<BookModel> listed
            = await(ProfileCollections::collectDownloadedReadingBooks(library.db, library.books));
        collectSeconds += collect.nsecsElapsed() / 1e9;
        probe.stop();
        // The flagged books without a file must be left out, so exactly 2,000 are expected.
        if (listed.size() != kOnDisk)
            state.SkipWithError("the collection missed books on disk");
    }
    // Mean per iteration: 0.5 s summed over 5 iterations gives 100 ms.
    state.counters["collect_ms"] = collectSeconds * 1e3 / state.iterations();
    state.counters["getBooks_ms"] = floorSeconds * 1e3 / state.iterations();
    state.counters["ratio_to_getBooks"] = collectSeconds / floorSeconds;
    // The worst gap over all iterations, hence not divided by their number.
    state.counters["longest_ui_stall_ms"] = longestStallNs / 1e6;
}
BENCHMARK(BM_CollectDownloadedReadingBooks)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, since they turn the event loop and use a timer.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
