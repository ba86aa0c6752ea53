// Read-aloud front end speed: normalisation and phonemisation of the shared Kazakh text, chunk by chunk as the
// reading loop calls it, next to espeak-ng (-v kk -q -x, phonemes only, no audio) on the same text as the outside
// reference. The summary line gives the ratio per character; the front end is meant to be at least 25 times as
// fast as espeak-ng.
//
// Also the English lexicon's load, which the first read-aloud waits for: the compact table mapped in place (meant to
// take at most 50 ms) next to the gzip list it is written from, each with the growth of the process's peak resident
// memory, and the first ensureEnglishLexiconLoaded of the process as the program makes it.
#include "app/platform/files/asset_bundle.h"
#include "app/services/read_aloud/zelmora_tts_chunk_splitter.h"
#include "app/services/read_aloud/zelmora_tts_english_lexicon.h"
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "app/services/read_aloud/zelmora_tts_lexicon_lookup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <qcoro/qcorotask.h>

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
        chunks << ZelmoraTtsChunkSplitter::splitIntoChunks(line, false);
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

const QString kRuntimeAssets = QStringLiteral(ZELMORA_BUILD_DIR "/Resources/assets/runtime/");

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The compact table as the program reads it, with the first lookup, which touches its pages.
std::shared_ptr<const ZelmoraTtsEnglishLexicon> loadMapped()
{
    auto lexicon = ZelmoraTtsEnglishLexicon::mapFile(kRuntimeAssets + QStringLiteral("zelmora_tts_en_lexicon.bin"));
    benchmark::DoNotOptimize(lexicon->code(u"hello"));
    return lexicon;
}

std::shared_ptr<const ZelmoraTtsEnglishLexicon> loadGzip()
{
    auto lexicon
        = ZelmoraTtsEnglishLexicon::fromGzip(fileBytes(kRuntimeAssets + QStringLiteral("zelmora_tts_en_lexicon.gz")));
    benchmark::DoNotOptimize(lexicon->code(u"hello"));
    return lexicon;
}

// A field of /proc/self/status in KiB.
qint64 statusKib(const char *field)
{
    const QByteArray status = fileBytes(QStringLiteral("/proc/self/status"));
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct LoadFigures {
    double milliseconds = 0;
    double peakGrowthMib = -1;
};

// One load timed on its own, and how far it lifted the peak resident memory above what the process held before.
LoadFigures measureOnce(const std::function<void()> &load)
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1; // peak := current
    clearRefs.close();
    const qint64 before = statusKib("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    load();
    LoadFigures figures;
    figures.milliseconds = double(timer.nsecsElapsed()) / 1e6;
    if (peakReset && before >= 0)
        figures.peakGrowthMib = double(statusKib("VmHWM:") - before) / 1024.0;
    return figures;
}

struct LexiconFigures {
    LoadFigures first, mapped, gzip;
    quint32 words = 0;
};

LexiconFigures &lexiconFigures()
{
    static LexiconFigures figures;
    return figures;
}

bool haveLexicon(benchmark::State &state)
{
    if (QFile::exists(kRuntimeAssets + QStringLiteral("zelmora_tts_en_lexicon.bin")))
        return true;
    state.SkipWithError("the compact lexicon is missing: build the zelmora_runtime_assets target");
    return false;
}

void BM_EnglishLexiconMapped(benchmark::State &state)
{
    if (!haveLexicon(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(loadMapped());
}

void BM_EnglishLexiconGzip(benchmark::State &state)
{
    if (!haveLexicon(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(loadGzip());
}

BENCHMARK(BM_EnglishLexiconMapped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnglishLexiconGzip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontEndKazakhText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontEndKazakhSlice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EspeakNgKazakhSlice)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // First of all, as at the first read-aloud: the program's own load, from the bundle the build wrote.
    AssetBundle::setRootDir(QStringLiteral(ZELMORA_BUILD_DIR "/Resources"));
    // Then each form once, while the heap is still fresh: repeated loads would reuse memory freed by the last one.
    LexiconFigures &lexicon = lexiconFigures();
    lexicon.first = measureOnce([] { QCoro::waitFor(ZelmoraTtsLexiconLookup::ensureLoaded()); });
    if (QFile::exists(kRuntimeAssets + QStringLiteral("zelmora_tts_en_lexicon.bin"))) {
        lexicon.mapped = measureOnce([&] { lexicon.words = loadMapped()->size(); });
        lexicon.gzip = measureOnce([] { benchmark::DoNotOptimize(loadGzip()); });
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("English lexicon, first ensureEnglishLexiconLoaded: %.1f ms, peak memory +%.1f MiB (target: 50 ms)\n",
        lexicon.first.milliseconds, lexicon.first.peakGrowthMib);
    if (lexicon.words > 0) {
        std::printf("English lexicon of %u words: compact table mapped %.2f ms, peak memory +%.1f MiB; "
                    "gzip list parsed %.1f ms, peak memory +%.1f MiB\n",
            lexicon.words, lexicon.mapped.milliseconds, lexicon.mapped.peakGrowthMib, lexicon.gzip.milliseconds,
            lexicon.gzip.peakGrowthMib);
    }
    if (rates().frontEnd > 0 && rates().espeak > 0) {
        std::printf("front end %.0f chars/s, espeak-ng -v kk -q -x %.0f chars/s: %.1f times as fast (target: 25)\n",
            rates().frontEnd, rates().espeak, rates().frontEnd / rates().espeak);
    }
    return 0;
}
