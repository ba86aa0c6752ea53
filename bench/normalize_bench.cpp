// Read-aloud normalisation speed in characters per second, chunk by chunk as the reader calls it: over the
// shared Kazakh text, and over generated lines dense with numbers, dates, measures and formulas. The floor is
// a plain copy of the same chunks through one white-space pattern (the last step every chunk takes).
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "app/utils/text/ecma_regex.h"

#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// The shared data folder; the environment variable of the same name overrides it (for a worktree elsewhere).
QString dataDir()
{
    // A variable set to an empty string counts as unset here, so the folder compiled into the
    // program is used.
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

// Chunks of at most 160 characters cut at spaces, as chunk splitting hands them to the normaliser.
QStringList chunksOf(const QString &text)
{
    constexpr qsizetype kChunk = 160;
    QStringList chunks;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        // A 200-character line whose last space at or before index 160 is at 155 gives characters
        // 0 to 154, then 155 to 199. The second chunk begins with the space it was cut at, so no
        // character is lost.
        while (start < line.size()) {
            qsizetype end = std::min(line.size(), start + kChunk);
            if (end < line.size()) {
                // The search starts at the end index itself, so a space right after 160 characters
                // still allows a full chunk.
                const qsizetype space = line.lastIndexOf(u' ', end);
                // A space at the start index is the one the last cut left behind. Cutting there
                // again would give an empty chunk and never advance, so a word too long for a
                // chunk is cut at 160 instead.
                if (space > start)
                    end = space;
            }
            chunks << line.mid(start, end - start);
            start = end;
        }
    }
    return chunks;
}

const QStringList &kazakhChunks()
{
    // Built on the first call and kept, so the file is read once, before any timed loop. A failed
    // read is kept too, as an empty list.
    static const QStringList chunks = [] {
        QFile file(dataDir() + QStringLiteral("/kk-bench.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return chunksOf(QString::fromUtf8(file.readAll()));
    }();
    return chunks;
}

const QStringList &generatedChunks()
{
    // The three lines of each round stay under 160 characters, so each becomes one chunk, 6000 in
    // all.
    static const QStringList chunks = [] {
        QStringList lines;
        for (int i = 0; i < 2000; ++i) {
            const QString n = QString::number(i);
            // Round 0 gives year 1900, day 1, time 10:10, distance 0,5 and speed 40. Minutes run
            // from 10 to 59 and days from 1 to 28.
            lines << QStringLiteral("%1-жылы %2 желтоқсанда сағат 10:%3-де %4,5 км жол жүрдік, жылдамдық %5 км/сағ.")
                         .arg(1900 + i % 120)
                         .arg(1 + i % 28)
                         .arg(10 + i % 50, 2, 10, QChar(u'0'))
                         .arg(n)
                         .arg(40 + i % 60);
            lines << QStringLiteral("%1 тарау. ҚР-ның %2%% халқы, g = 9,8 м/с², 2H2 + O2 → 2H2O, Δx = %3, "
                                    "3×10⁸ м/с, т.б.")
                         .arg(1 + i % 20)
                         .arg(i % 100)
                         .arg(n);
            // Both parts of the fraction follow i % 9, so it runs from 1/2 to 9/10.
            lines << QStringLiteral("Ca(OH)2 мен Al2(SO4)3 ерітіндісі, рН = 7, %1/%2 бөлігі, XIX ғасыр, №%3.")
                         .arg(1 + i % 9)
                         .arg(2 + i % 9)
                         .arg(n);
        }
        return chunksOf(lines.join(u'\n'));
    }();
    return chunks;
}

// Counts UTF-16 units, not UTF-8 bytes.
qint64 characters(const QStringList &chunks)
{
    qint64 total = 0;
    for (const QString &chunk : chunks)
        total += chunk.size();
    return total;
}

void reportRate(benchmark::State &state, const QStringList &chunks)
{
    // The counter gets the characters of all passes together and the library divides them by the
    // measured time, so this is called after the loop, when the iteration count is final.
    state.counters["chars/s"]
        = benchmark::Counter(double(characters(chunks)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void normalizeAll(benchmark::State &state, const QStringList &chunks)
{
    for (auto _ : state) {
        for (const QString &chunk : chunks)
            benchmark::DoNotOptimize(ZelmoraTtsG2p::normalizeKazakhText(chunk, false));
    }
    reportRate(state, chunks);
}

void collapseAll(benchmark::State &state, const QStringList &chunks)
{
    // Constructed once, ahead of the loop, so building the pattern is not part of the floor.
    static const EcmaRegex spacesRe(u"\\s+", u"g");
    for (auto _ : state) {
        for (const QString &chunk : chunks)
            benchmark::DoNotOptimize(spacesRe.replaceAll(chunk, u" "));
    }
    reportRate(state, chunks);
}

// On false the benchmark is already marked as skipped, and the caller must return without running
// its loop. An empty text counts as missing.
bool haveKazakhText(benchmark::State &state)
{
    if (!kazakhChunks().isEmpty())
        return true;
    static const std::string message = "missing " + dataDir().toStdString() + "/kk-bench.txt";
    state.SkipWithError(message.c_str());
    return false;
}

void BM_WhiteSpaceFloorKazakhText(benchmark::State &state)
{
    if (haveKazakhText(state))
        collapseAll(state, kazakhChunks());
}

void BM_NormalizeKazakhText(benchmark::State &state)
{
    if (haveKazakhText(state))
        normalizeAll(state, kazakhChunks());
}

void BM_WhiteSpaceFloorNumbersDatesFormulas(benchmark::State &state)
{
    // The generated text needs no file, so there is nothing to check first.
    collapseAll(state, generatedChunks());
}

void BM_NormalizeNumbersDatesFormulas(benchmark::State &state)
{
    normalizeAll(state, generatedChunks());
}

// Each floor is registered just before the normalisation of the same chunks, so the two rates
// print next to each other.
BENCHMARK(BM_WhiteSpaceFloorKazakhText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeKazakhText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhiteSpaceFloorNumbersDatesFormulas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeNumbersDatesFormulas)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
