// A first start with no server: from the home page's start to its book and article rows filled from the shipped
// preview, next to reading and decoding that preview alone. The page may add at most 16 ms (one frame) to it.
#include "app/controllers/home/home_page_controller.h"
#include "app/platform/system/system_clock.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/storage/memory_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <stdexcept>

namespace {

struct Figures {
    double decodeMs = 0;
    double startToRowsMs = 0;
    qsizetype books = 0;
    qsizetype articles = 0;
};

Figures &figures()
{
    static Figures f;
    return f;
}

QString sourceRoot()
{
    return QStringLiteral(ZELMORA_SOURCE_DIR);
}

bool haveAsset(benchmark::State &state)
{
    if (QFile::exists(sourceRoot() + u'/' + OfflineSnapshotService::kHomePreviewAsset))
        return true;
    state.SkipWithError("assets/offline/home_preview.json is missing");
    return false;
}

// A fresh service over an empty store, so the preview comes from the shipped asset.
std::unique_ptr<OfflineSnapshotService> freshService(const SystemClock &clock)
{
    return std::make_unique<OfflineSnapshotService>(OfflineSnapshotService::Context {
        .clock = &clock, .preferences = std::make_shared<MemoryStore>(), .assets = AssetBundle(sourceRoot())});
}

// Reads the preview into `out` (the caller turns the event loop until the task is ready).
QCoro::Task<> readPreview(OfflineSnapshotService *service, HomeSnapshotData *out)
{
    *out = co_await service->readHomePreview();
}

QCoro::Task<QList<ArticleModel>> noServer(int, std::optional<QString>, std::optional<QString>)
{
    throw std::runtime_error("no server");
    co_return QList<ArticleModel>();
}

void BM_DecodePreviewAsset(benchmark::State &state)
{
    if (!haveAsset(state))
        return;
    SystemClock clock;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<OfflineSnapshotService> service = freshService(clock);
        HomeSnapshotData preview;
        QCoro::Task<> reading = readPreview(service.get(), &preview);
        while (!reading.isReady())
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(preview.books.size());
        total += double(timer.nsecsElapsed()) / 1e6;
    }
    figures().decodeMs = total / double(state.iterations());
}

void BM_StartToShippedRows(benchmark::State &state)
{
    if (!haveAsset(state))
        return;
    SystemClock clock;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<OfflineSnapshotService> service = freshService(clock);
        HomePageController::Dependencies deps;
        deps.rows.readHomePreview = [&service] { return service->readHomePreview(); };
        deps.rows.fetchArticles = noServer;
        HomePageController page(clock, std::move(deps));
        page.start();
        while (page.isLoading() || page.books().isEmpty())
            QCoreApplication::processEvents();
        total += double(timer.nsecsElapsed()) / 1e6;
        figures().books = page.books().size();
        figures().articles = page.articles().size();
        page.dispose();
    }
    figures().startToRowsMs = total / double(state.iterations());
}

} // namespace

BENCHMARK(BM_DecodePreviewAsset)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToShippedRows)->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The library database and stores of a run stay out of the user's folders.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures &f = figures();
    if (f.decodeMs > 0 && f.startToRowsMs > 0) {
        std::printf("shipped preview: decoded alone in %.2f ms; start to rows (%lld books, %lld articles) in %.2f ms, "
                    "%.2f ms more (target: at most 16 ms more)\n",
            f.decodeMs, qlonglong(f.books), qlonglong(f.articles), f.startToRowsMs, f.startToRowsMs - f.decodeMs);
    }
    return 0;
}
