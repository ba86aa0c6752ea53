// The book repository's merge of a 10,000-book catalogue into 10,000 stored books, unchanged and all changed,
// next to a plain write of the same books (upsertBooks): the merge reads the stored rows, decides what to write
// and writes only that, so an unchanged catalogue should cost a read, and a changed one little more than the
// write. Every figure is wall-clock time (the library works on its worker thread).
#include "app/config/api_config.h"
#include "app/platform/system/system_clock.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_repository.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/storage/memory_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

constexpr int kBooks = 10'000;

QList<BookModel> catalogue(qint64 updatedAt)
{
    QList<BookModel> list;
    list.reserve(kBooks);
    for (int i = 0; i < kBooks; ++i) {
        const QString id = QStringLiteral("book-%1").arg(i, 5, 10, QChar(u'0'));
        list.append(BookModel {.id = id,
            .title = QStringLiteral("Қазақ әдебиетінің кітабы %1").arg(i),
            .categoryId = QStringLiteral("cat-%1").arg(i % 40),
            .slug = QStringLiteral("kitap-%1").arg(i),
            .thumbnailUrl = QStringLiteral("https://api.zelmora.kz/uploads/thumbs/%1.jpg").arg(id),
            .coverUrl = QStringLiteral("https://api.zelmora.kz/uploads/covers/%1.jpg").arg(id),
            .fileUrl = QStringLiteral("/api/Books/%1/download").arg(id),
            .updatedAt = updatedAt + i,
            .author = QStringLiteral("Автор %1").arg(i % 300),
            .createdAt = QStringLiteral("2024-%1-%2T10:00:00Z")
                             .arg(1 + i % 12, 2, 10, QChar(u'0'))
                             .arg(1 + i % 28, 2, 10, QChar(u'0')),
            .imagePaths = {QStringLiteral("images/1.png"), QStringLiteral("images/2.png")},
            .description = QStringLiteral("Кітаптың қысқаша сипаттамасы, бірнеше сөйлем.")});
    }
    return list;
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

QCoro::Task<std::optional<QString>> folderOf(QString path)
{
    co_return path;
}

// A repository over a library of 10,000 stored books in a temporary folder; no request is ever sent.
struct Setup {
    QTemporaryDir folder;
    SystemClock clock;
    ApiConfig api;
    NetworkRegionState region {clock};
    std::shared_ptr<MemoryStore> preferences = std::make_shared<MemoryStore>();
    DeviceIdService deviceIds {preferences, clock};
    BookLocalDb db {folder.path(), clock};
    BookRepository repository {BookRepository::Context {{api, region, deviceIds, clock}, &db, preferences, nullptr,
        [path = folder.path()] { return folderOf(path); }, folder.path()}};

    Setup()
    {
        await(db.upsertBooks(catalogue(1'714'557'600'000)));
        // One unchanged merge first, so every figure reads from a warm page cache.
        await(repository.mergeIncomingBooks(catalogue(1'714'557'600'000)));
    }
};

void BM_MergeUnchanged(benchmark::State &state)
{
    Setup setup;
    const QList<BookModel> incoming = catalogue(1'714'557'600'000);
    for (auto _ : state)
        await(setup.repository.mergeIncomingBooks(incoming));
    state.SetItemsProcessed(state.iterations() * kBooks);
}

void BM_MergeAllChanged(benchmark::State &state)
{
    Setup setup;
    qint64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every book newer than the stored row, so each one is written.
        const QList<BookModel> incoming = catalogue(1'800'000'000'000 + ++round * kBooks);
        state.ResumeTiming();
        await(setup.repository.mergeIncomingBooks(incoming));
    }
    state.SetItemsProcessed(state.iterations() * kBooks);
}

void BM_UpsertBooks(benchmark::State &state)
{
    Setup setup;
    const QList<BookModel> incoming = catalogue(1'714'557'600'000);
    for (auto _ : state)
        await(setup.db.upsertBooks(incoming));
    state.SetItemsProcessed(state.iterations() * kBooks);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (!run.error_occurred && run.iterations > 0)
                milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> milliseconds;
};

} // namespace

BENCHMARK(BM_MergeUnchanged)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeAllChanged)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpsertBooks)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto floor = reporter.milliseconds.find("BM_UpsertBooks/real_time");
    if (floor == reporter.milliseconds.end() || floor->second <= 0)
        return 0;
    std::printf("\n%-32s %10s %14s\n", "10,000 books into 10,000", "ms", "x upsertBooks");
    for (const auto &[name, ms] : reporter.milliseconds)
        std::printf("%-32s %10.1f %14.2f\n", name.c_str(), ms, ms / floor->second);
    return 0;
}
