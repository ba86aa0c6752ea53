// A 2 MB offline home snapshot (60 articles with bodies, 60 books): the longest time one save holds the UI thread
// at a stretch, against a 16 ms frame, and the decoding of the stored text next to a plain nlohmann parse of it.
#include "app/platform/system/system_clock.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/offline_snapshots/snapshot_codec.h"
#include "app/storage/kv_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace {

constexpr qsizetype kTargetBytes = 2 * 1024 * 1024;
constexpr int kArticles = 60;
constexpr int kBooks = 60;

QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

QStringList benchLines()
{
    QFile file(dataDir() + QStringLiteral("/kk-bench.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The stored text: article bodies cut from the shared Kazakh text until the document reaches 2 MB.
const QString &snapshotText()
{
    static const QString text = [] {
        const QStringList lines = benchLines();
        if (lines.isEmpty())
            return QString();
        const qsizetype perArticle = kTargetBytes / kArticles;
        qsizetype next = 0;
        ordered_json articles = ordered_json::array();
        for (int i = 0; i < kArticles; ++i) {
            ordered_json segments = ordered_json::array();
            qsizetype bytes = 0;
            while (bytes < perArticle) {
                const QString &line = lines[next++ % lines.size()];
                segments.push_back({{"type", "paragraph"}, {"index", segments.size()}, {"text", line}});
                bytes += line.toUtf8().size() + 40;
            }
            articles.push_back(ArticleModel {.id = QStringLiteral("a%1").arg(i),
                .title = lines[next++ % lines.size()].left(60),
                .summary = lines[next++ % lines.size()].left(160),
                .contentJson = json::compactText(segments),
                .articleType = QStringLiteral("article"),
                .updatedAt = json::formatIsoUtc(qint64(1735689600 + i) * 1000000)}
                                   .toJson());
        }
        ordered_json books = ordered_json::array();
        for (int i = 0; i < kBooks; ++i) {
            const QString cover = QStringLiteral("assets/offline/images/books/b%1.png").arg(i);
            books.push_back(BookModel {.id = QStringLiteral("b%1").arg(i),
                .title = lines[next++ % lines.size()].left(40),
                .thumbnailUrl = cover,
                .coverUrl = cover,
                .description = lines[next++ % lines.size()]}
                                .toJson());
        }
        return json::compactText(ordered_json {{"schemaVersion", 1}, {"generatedAt", "2025-01-01T00:00:00.000Z"},
            {"books", books}, {"articles", articles}});
    }();
    return text;
}

// Keeps texts as they are given, like the file content cache that holds the snapshot keys in the program (it
// converts long texts on its own worker); the memory store's UTF-8 round trip would be charged to the service.
class TextStore final : public KvStore {
public:
    QSet<QString> getKeys() const override { return QSet<QString>(m_texts.keyBegin(), m_texts.keyEnd()); }
    std::optional<QString> getString(const QString &key) const override
    {
        const auto found = m_texts.constFind(key);
        return found == m_texts.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
    std::optional<qint64> getInt(const QString &) const override { return std::nullopt; }
    std::optional<bool> getBool(const QString &) const override { return std::nullopt; }
    std::optional<double> getDouble(const QString &) const override { return std::nullopt; }
    std::optional<QStringList> getStringList(const QString &) const override { return std::nullopt; }
    QCoro::Task<bool> setString(QString key, QString value) override
    {
        m_texts.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> setInt(QString, qint64) override { co_return false; }
    QCoro::Task<bool> setBool(QString, bool) override { co_return false; }
    QCoro::Task<bool> setDouble(QString, double) override { co_return false; }
    QCoro::Task<bool> setStringList(QString, QStringList) override { co_return false; }
    QCoro::Task<bool> remove(QString key) override
    {
        m_texts.remove(key);
        co_return true;
    }

private:
    QHash<QString, QString> m_texts;
};

bool haveSnapshot(benchmark::State &state)
{
    if (!snapshotText().isEmpty())
        return true;
    static const std::string message = "missing " + dataDir().toStdString() + "/kk-bench.txt";
    state.SkipWithError(message.c_str());
    return false;
}

struct Figures {
    double decodeMs = 0;
    double plainParseMs = 0;
    double longestStallMs = 0;
    double saveMs = 0;
};

Figures &figures()
{
    static Figures f;
    return f;
}

void BM_DecodeSnapshot(benchmark::State &state)
{
    if (!haveSnapshot(state))
        return;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshotCodec::decodeDocument(snapshotText()));
    figures().decodeMs = double(timer.nsecsElapsed()) / 1e6 / double(state.iterations());
}

void BM_PlainNlohmannParse(benchmark::State &state)
{
    if (!haveSnapshot(state))
        return;
    const std::string utf8 = snapshotText().toStdString();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(ordered_json::parse(utf8));
    figures().plainParseMs = double(timer.nsecsElapsed()) / 1e6 / double(state.iterations());
    state.counters["bytes"] = double(utf8.size());
}

// The UI thread's own CPU time: on a machine shared with other work, wall time would also count the moments the
// thread was not scheduled at all.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Each save merges 20 bodiless articles into the stored 60 and rewrites both documents. The event loop is turned
// by hand without waiting, so every turn's length is time the UI thread could not draw a frame.
void BM_SaveLongestStall(benchmark::State &state)
{
    if (!haveSnapshot(state))
        return;
    QTemporaryDir assets;
    QDir(assets.path()).mkpath(QStringLiteral("assets/offline/images/books"));
    for (int i = 0; i < kBooks; ++i) {
        QFile cover(assets.path() + QStringLiteral("/assets/offline/images/books/b%1.png").arg(i));
        cover.open(QIODevice::WriteOnly);
    }
    SystemClock clock;
    auto store = std::make_shared<TextStore>();
    OfflineSnapshotService service(
        {.clock = &clock, .preferences = store, .library = nullptr, .assets = AssetBundle(assets.path())});
    QList<ArticleModel> given;
    for (int i = 0; i < 20; ++i) {
        given += ArticleModel {.id = QStringLiteral("a%1").arg(i * 3),
            .title = QStringLiteral("Жаңа атау %1").arg(i),
            .articleType = QStringLiteral("article"),
            .updatedAt = json::formatIsoUtc(qint64(1735700000 + i) * 1000000)};
    }
    double longest = 0;
    double total = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every other round starts from a fresh stored text, so the first load decodes rather than copies.
        if (round++ % 2 == 0) {
            QCoro::Task<bool> storing = store->setString(OfflineSnapshotService::kHomeSnapshotKey, snapshotText());
            while (!storing.isReady())
                QCoreApplication::processEvents();
        }
        state.ResumeTiming();
        QElapsedTimer whole;
        whole.start();
        double before = threadCpuMs();
        QCoro::Task<> saving = service.saveHomeSnapshot({.articles = given});
        longest = std::max(longest, threadCpuMs() - before);
        while (!saving.isReady()) {
            before = threadCpuMs();
            QCoreApplication::processEvents();
            longest = std::max(longest, threadCpuMs() - before);
        }
        total += double(whole.nsecsElapsed()) / 1e6;
    }
    figures().longestStallMs = longest;
    figures().saveMs = total / double(state.iterations());
}

} // namespace

BENCHMARK(BM_DecodeSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLongestStall)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures &f = figures();
    const double megabytes = double(snapshotText().toUtf8().size()) / 1e6;
    if (f.decodeMs > 0 && f.plainParseMs > 0) {
        std::printf(
            "home snapshot of %.2f MB: decoded in %.1f ms, plain nlohmann parse %.1f ms (%.2f times its time)\n",
            megabytes, f.decodeMs, f.plainParseMs, f.decodeMs / f.plainParseMs);
    }
    if (f.saveMs > 0) {
        std::printf("a save of 20 articles into it: %.1f ms in all, longest UI-thread stall %.2f ms of CPU "
                    "(frame: 16 ms)\n",
            f.saveMs, f.longestStallMs);
    }
    return 0;
}
