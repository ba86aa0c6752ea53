// Transcript formatting with the shipped text assets: 40 and 400 words of the Kazakh benchmark text through
// AiTranscriptFinalizer::format (the model is rebuilt on every call, on a worker), beside the floor of that
// rebuild (gunzip and SHA-256 of the model asset alone) and the rebuild itself. Goal: 400 words under 1 s.
#include "app/platform/files/asset_bundle.h"
#include "app/services/secretary/ai_transcript_finalizer.h"
#include "app/services/secretary/kazakh_transcript_model.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_gunzip_io.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

// The first `count` words of the benchmark text, lower case and without marks, as a recogniser gives them.
QString rawWords(int count)
{
    const QString text = QString::fromUtf8(readFile(dataDir() + QStringLiteral("/kk-bench.txt")));
    QStringList words;
    for (const KazakhTranscriptModel::WordSpan &span : KazakhTranscriptModel::wordPattern(text)) {
        if (words.size() == count)
            break;
        words << text.mid(span.start, span.end - span.start).toLower();
    }
    return words.join(u' ');
}

const QByteArray &modelBytes()
{
    static const QByteArray bytes = AssetBundle::root().load(AiTranscriptFinalizer::kModelKey);
    return bytes;
}

void BM_Format(benchmark::State &state)
{
    const QString text = rawWords(int(state.range(0)));
    for (auto _ : state) {
        QString formatted;
        bool done = false;
        auto driver = [&]() -> QCoro::Task<> {
            formatted = co_await AiTranscriptFinalizer::format(text);
            done = true;
        };
        QCoro::Task<> running = driver();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(formatted);
    }
    state.counters["words/s"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
        benchmark::Counter::kIsRate);
}

void BM_GunzipAndDigestFloor(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(gunzipZaze2KzBundle(modelBytes()));
        benchmark::DoNotOptimize(QCryptographicHash::hash(modelBytes(), QCryptographicHash::Sha256));
    }
}

void BM_ModelRebuild(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(KazakhTranscriptModel::fromGzip(modelBytes()).vocabulary().size());
}

} // namespace

BENCHMARK(BM_Format)->Arg(40)->Arg(400)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GunzipAndDigestFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelRebuild)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
