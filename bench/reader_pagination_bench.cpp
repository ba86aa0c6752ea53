// Page mode's pagination of a long book: the 1 MB benchmark text as a book of paragraphs (one a line) at
// 800 × 900, font 18, line height 1.5, measured fresh and with the lengths kept from an earlier pass (a resize),
// next to its peer, QTextLayout breaking the same paragraphs into lines at the page's width and font.
// Target: a fresh pagination at most 1.5 times the line breaking.
#include "app/services/reader/book_paginator.h"
#include "bench/bench_book.h"
#include "bench/bench_times.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextLayout>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;

namespace {

using benchBook::book;
using benchBook::dataDir;
using benchBook::haveText;
using benchBook::paragraphs;

void BM_PaginateFresh(benchmark::State &state)
{
    if (!haveText(state))
        return;
    qsizetype pages = 0;
    for (auto _ : state) {
        BookPaginator paginator;
        const QList<QList<int>> result = paginator.paginate(book(), 18, 1.5, 900, 800);
        pages = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PaginateFresh)->Unit(benchmark::kMillisecond);

void BM_PaginateResized(benchmark::State &state)
{
    if (!haveText(state))
        return;
    BookPaginator paginator;
    (void)paginator.paginate(book(), 18, 1.5, 900, 800);
    for (auto _ : state) {
        const QList<QList<int>> result = paginator.paginate(book(), 18, 1.5, 876, 776);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PaginateResized)->Unit(benchmark::kMillisecond);

void BM_TextLayoutLineBreaking(benchmark::State &state)
{
    if (!haveText(state))
        return;
    QFont font;
    font.setPixelSize(18);
    const BookPageMetrics metrics = BookPageMetrics::of(18, 1.5, 900, 800);
    qint64 lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (const QString &text : paragraphs()) {
            QTextLayout layout(text, font);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(metrics.usableWidth);
                ++lines;
            }
            layout.endLayout();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_TextLayoutLineBreaking)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the line breaking
    benchmark::Initialize(&argc, argv);
    if (paragraphs().isEmpty())
        std::printf("kk-bench.txt is missing from %s: nothing to measure\n", qPrintable(dataDir()));
    RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!reporter.printAgainst("BM_TextLayoutLineBreaking", "input: kk-bench.txt"))
        return 0;
    std::printf("target: a fresh pagination at most 1.5 × the line breaking\n");
    return 0;
}
