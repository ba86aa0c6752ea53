// Read-aloud front end speed: normalisation and phonemisation of the shared Kazakh text, chunk by chunk as the
// reading loop calls it, next to espeak-ng (-v kk -q -x, phonemes only, no audio) on the same text as the outside
// reference. The summary line gives the ratio per character; the front end is meant to be at least 25 times as
// fast as espeak-ng.
#include "app/services/read_aloud/zelmora_tts_g2p.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// espeak-ng needs about 30 s for the whole text; both sides are timed on this leading part of it.
constexpr qsizetype kSliceUtf8Bytes = 128 * 1024;

QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

const QString &benchText()
{
    static const QString text = [] {
        QFile file(dataDir() + QStringLiteral("/kk-bench.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }();
    return text;
}

// Whole lines from the start of the text up to the slice size.
const QString &sliceText()
{
    static const QString slice = [] {
        const QByteArray bytes = benchText().toUtf8();
        const qsizetype end = bytes.lastIndexOf('\n', kSliceUtf8Bytes);
        return QString::fromUtf8(bytes.left(end < 0 ? kSliceUtf8Bytes : end + 1));
    }();
    return slice;
}

QStringList chunksOf(const QString &text)
{
    QStringList chunks;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts))
        chunks << ZelmoraTtsG2p::splitIntoChunks(line, false);
    return chunks;
}

qint64 characters(const QString &text)
{
    return text.size() - text.count(u'\n');
}

struct Rates {
    double frontEnd = 0;
    double espeak = 0;
};

Rates &rates()
{
    static Rates r;
    return r;
}

bool haveText(benchmark::State &state)
{
    if (!benchText().isEmpty())
        return true;
    static const std::string message = "missing " + dataDir().toStdString() + "/kk-bench.txt";
    state.SkipWithError(message.c_str());
    return false;
}

// Phonemises the chunks of the text; returns the characters per second of the text, as espeak-ng's are counted.
double phonemizeAll(benchmark::State &state, const QString &text)
{
    const QStringList chunks = chunksOf(text);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (const QString &chunk : chunks)
            benchmark::DoNotOptimize(ZelmoraTtsG2p::phonemize(chunk, {}));
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double chars = double(characters(text)) * double(state.iterations());
    state.counters["chars/s"] = benchmark::Counter(chars, benchmark::Counter::kIsRate);
    return chars / seconds;
}

void BM_FrontEndKazakhText(benchmark::State &state)
{
    if (haveText(state))
        phonemizeAll(state, benchText());
}

void BM_FrontEndKazakhSlice(benchmark::State &state)
{
    if (!haveText(state))
        return;
    rates().frontEnd = phonemizeAll(state, sliceText());
}

void BM_EspeakNgKazakhSlice(benchmark::State &state)
{
    if (!haveText(state))
        return;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (program.isEmpty()) {
        state.SkipWithError("espeak-ng is not installed (scripts/setup installs it)");
        return;
    }
    QTemporaryFile input;
    if (!input.open() || input.write(sliceText().toUtf8()) < 0 || !input.flush()) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        QProcess espeak;
        espeak.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        espeak.start(program,
            {QStringLiteral("-v"), QStringLiteral("kk"), QStringLiteral("-q"), QStringLiteral("-x"),
                QStringLiteral("-f"), input.fileName()});
        if (!espeak.waitForFinished(600'000) || espeak.exitCode() != 0) {
            state.SkipWithError("espeak-ng failed");
            return;
        }
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    const double chars = double(characters(sliceText())) * double(state.iterations());
    state.counters["chars/s"] = benchmark::Counter(chars / seconds);
    rates().espeak = chars / seconds;
}

BENCHMARK(BM_FrontEndKazakhText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontEndKazakhSlice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EspeakNgKazakhSlice)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (rates().frontEnd > 0 && rates().espeak > 0) {
        std::printf("front end %.0f chars/s, espeak-ng -v kk -q -x %.0f chars/s: %.1f times as fast (target: 25)\n",
            rates().frontEnd, rates().espeak, rates().frontEnd / rates().espeak);
    }
    return 0;
}
