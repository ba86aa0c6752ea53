// The shipped Zaze-to-Cyrillic bundle: how long it takes to load, and how many words per second its network reads
// when every word goes through it (the slowest path of a conversion): the Kazakh benchmark text is converted to
// Zaze by the rules once; then each Zaze word is encoded in a window with 26 characters of context on each side,
// its log-probability rows computed and decoded by the CTC prefix beam search.
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"

#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <vector>

namespace {
QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray &bundleBytes()
{
    static const QByteArray bytes = readFile(QStringLiteral(ZELMORA_SOURCE_DIR "/assets/runtime/r6_zaze2kz_ctc.gz"));
    return bytes;
}

bool isZazeLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0621 && u <= 0x064A) || (u >= 0x0675 && u <= 0x0678) || u == 0x067E || u == 0x0686 || u == 0x06A9
        || u == 0x06AD || u == 0x06AF || u == 0x06BE || u == 0x06C6 || u == 0x06C7 || u == 0x06CB || u == 0x06D5;
}

// The first lines of the text, up to this many words, keep one pass of the network near a second.
constexpr size_t kMaxWords = 3000;

struct Word {
    qsizetype line;
    int start;
    int length;
};

struct ZazeText {
    QStringList lines;
    std::vector<Word> words;
};

const ZazeText &zazeText()
{
    static const ZazeText text = [] {
        ZazeText t;
        const QString kazakh = QString::fromUtf8(readFile(dataDir() + QStringLiteral("/kk-bench.txt")));
        for (const QString &line : kazakh.split(u'\n')) {
            if (t.words.size() >= kMaxWords)
                break;
            const QString zaze = Kz2ZazeService::kz2zaze(line);
            for (int i = 0; i < zaze.size();) {
                if (!isZazeLetter(zaze[i])) {
                    ++i;
                    continue;
                }
                const int start = i;
                while (i < zaze.size() && isZazeLetter(zaze[i]))
                    ++i;
                t.words.push_back({t.lines.size(), start, i - start});
            }
            t.lines.append(zaze);
        }
        return t;
    }();
    return text;
}

bool ready(benchmark::State &state)
{
    static const std::string message = "missing " + dataDir().toStdString() + "/kk-bench.txt or the model bundle";
    if (!bundleBytes().isEmpty() && !zazeText().words.empty())
        return true;
    state.SkipWithError(message.c_str());
    return false;
}

void BM_Zaze2KzLoadShippedBundle(benchmark::State &state)
{
    if (!ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(Zaze2KzCtcEngine::fromGzipBytes(bundleBytes()));
}

void BM_Zaze2KzNetworkWordsPerSecond(benchmark::State &state)
{
    if (!ready(state))
        return;
    const auto engine = Zaze2KzCtcEngine::fromGzipBytes(bundleBytes());
    Zaze2KzEncoder &encoder = engine->encoder();
    const ZazeText &text = zazeText();
    constexpr int kContext = 26;
    for (auto _ : state) {
        for (const Word &word : text.words) {
            const QString &line = text.lines[word.line];
            const int windowStart = std::max(0, word.start - kContext);
            const int windowEnd = std::min(int(line.size()), word.start + word.length + kContext);
            const int rangeStart = word.start - windowStart, rangeEnd = rangeStart + word.length;
            encoder.ensureSeqCapacity(windowEnd - windowStart);
            encoder.encodeWindowStates(line, windowStart, windowEnd - windowStart, {&rangeStart, 1}, {&rangeEnd, 1});
            encoder.ensureWordCapacity(word.length);
            encoder.computeWordSpanLogProbs(rangeStart, word.length);
            benchmark::DoNotOptimize(engine->ctc().decodeCtcPrefixBeam(encoder.logProbRows(), 2 * word.length));
        }
    }
    state.counters["words_per_second"]
        = benchmark::Counter(double(text.words.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Zaze2KzLoadShippedBundle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zaze2KzNetworkWordsPerSecond)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
