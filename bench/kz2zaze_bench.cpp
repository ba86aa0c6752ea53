// Cyrillic-to-Zaze conversion speed over a long Kazakh text, next to a plain one-to-one letter map over the
// same text (the floor: no rule can be cheaper than one table read per character).
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/utils/cyrillic_to_zaze/kz2zaze_tables.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

// The shared data folder; the environment variable of the same name overrides it (for a worktree elsewhere).
QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

const QString &benchText()
{
    // Read once and shared by all the benchmarks; a file that cannot be opened leaves it empty,
    // which haveText turns into a skipped benchmark.
    static const QString text = [] {
        QFile file(dataDir() + QStringLiteral("/kk-bench.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }();
    return text;
}

// Every benchmark reports its rate over this same count, so the ratio of two rates is the inverse
// ratio of their times. Cyrillic letters count two bytes each, ASCII characters one.
qint64 utf8Bytes()
{
    static const qint64 bytes = benchText().toUtf8().size();
    return bytes;
}

bool haveText(benchmark::State &state)
{
    if (!benchText().isEmpty())
        return true;
    static const std::string message = "missing " + dataDir().toStdString() + "/kk-bench.txt";
    state.SkipWithError(message.c_str());
    return false;
}

// Each character to one character: the letter table's entry of its lowercase, or itself.
QString letterMap(const QString &text)
{
    // Filled on the first call only; after that a character costs one bounds test and one read.
    static const auto table = [] {
        std::array<char16_t, Kz2ZazeTables::kSize> map {};
        const Kz2ZazeTables &t = Kz2ZazeTables::instance();
        for (int c = 0; c < Kz2ZazeTables::kSize; ++c) {
            const char16_t z = t.zaze(t.lower(char16_t(c)));
            // A zero entry means the letter table has nothing for this character, which then maps
            // to itself, unlowered.
            map[c] = z ? z : char16_t(c);
        }
        return map;
    }();
    // Leaving the buffer unset avoids a second pass over it, and holds only because the loop below
    // writes every position: output and input have equal length.
    QString out(text.size(), Qt::Uninitialized);
    const QChar *in = text.constData();
    QChar *o = out.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = in[i].unicode();
        // The test guards the array's end; characters from kSize upwards are copied unchanged.
        o[i] = QChar(c < Kz2ZazeTables::kSize ? table[c] : c);
    }
    return out;
}

QStringList benchLines()
{
    // Empty lines are kept and the line breaks are dropped, though utf8Bytes still counts the
    // breaks in the per-line rates.
    return benchText().split(u'\n');
}

void BM_LetterMapFloor(benchmark::State &state)
{
    if (!haveText(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(letterMap(benchText()));
    // From this the library derives the bytes_per_second counter that SummaryReporter looks up;
    // without it a benchmark is missing from the summary.
    state.SetBytesProcessed(state.iterations() * utf8Bytes());
}

void BM_Kz2ZazeWholeText(benchmark::State &state)
{
    if (!haveText(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(Kz2ZazeService::kz2zaze(benchText()));
    state.SetBytesProcessed(state.iterations() * utf8Bytes());
}

// Line by line, as the interface converts its texts.
void BM_Kz2ZazePerLine(benchmark::State &state)
{
    if (!haveText(state))
        return;
    const QStringList lines = benchLines();
    for (auto _ : state) {
        for (const QString &line : lines)
            benchmark::DoNotOptimize(Kz2ZazeService::kz2zaze(line));
    }
    state.SetBytesProcessed(state.iterations() * utf8Bytes());
}

void BM_Kz2ZazeKazakhOnlyPerLine(benchmark::State &state)
{
    if (!haveText(state))
        return;
    // Split before the loop, so the cost of cutting the text into lines is not measured.
    const QStringList lines = benchLines();
    for (auto _ : state) {
        for (const QString &line : lines)
            benchmark::DoNotOptimize(Kz2ZazeService::kz2zazeKazakhOnly(line));
    }
    state.SetBytesProcessed(state.iterations() * utf8Bytes());
}

BENCHMARK(BM_LetterMapFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kz2ZazeWholeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kz2ZazePerLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kz2ZazeKazakhOnlyPerLine)->Unit(benchmark::kMillisecond);

// Keeps each run's throughput so that the summary can set the conversions against the floor.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The base class still prints the usual console table; the override only collects on top
        // of it.
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto bytes = run.counters.find("bytes_per_second");
            // A benchmark skipped by haveText is an errored run and gets no entry. A later run of
            // the same name overwrites the earlier one.
            if (!run.error_occurred && bytes != run.counters.end())
                megabytesPerSecond[run.benchmark_name()] = bytes->second.value / 1e6;
        }
    }
    std::map<std::string, double> megabytesPerSecond;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchText().isEmpty())
        std::printf("kk-bench.txt is missing from %s: nothing to measure\n", qPrintable(dataDir()));
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto floor = reporter.megabytesPerSecond.find("BM_LetterMapFloor");
    // Without the floor there is nothing to divide by: the text was missing, or a filter left that
    // benchmark out. The summary is dropped and the exit code stays 0.
    if (floor == reporter.megabytesPerSecond.end())
        return 0;
    std::printf("\n%-30s %10s %8s\n", "input: kk-bench.txt", "MB/s", "floor");
    // The map orders the rows by name, and the floor's own row reads 100%. A conversion at 240
    // MB/s against a floor of 800 shows 30%, above the 25% target, which is printed but not
    // checked.
    for (const auto &[name, mbps] : reporter.megabytesPerSecond)
        std::printf("%-30s %10.1f %7.0f%%\n", name.c_str(), mbps, 100.0 * mbps / floor->second);
    std::printf("target: conversion at least 25%% of the floor\n");
    return 0;
}
