// One keystroke of the reader's in-book search over a long book: the 1 MB benchmark text as a book of paragraphs
// (one a line), searched for a word and for a single letter (almost every paragraph matches and gets its
// snippet), with the Zaze script off and on (the memo warm, as after the first keystroke), next to its peer, a
// case-insensitive QString::contains over the same plain text; and the first keystroke, which indexes the book.
// The search runs on the UI thread on every keystroke: one keystroke should stay within a frame (16 ms).
#include "app/controllers/reader/book_search_index.h"
#include "app/services/reader/reader_zaze_memo.h"
#include "bench/bench_book.h"
#include "bench/bench_times.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;

namespace {

using benchBook::book;
using benchBook::dataDir;
using benchBook::haveText;
using benchBook::paragraphs;

const QString kWord = u"файл"_s;
const QString kLetter = u"а"_s;

ReaderZazeMemo &warmMemo()
{
    static ReaderZazeMemo memo;
    return memo;
}

void search(benchmark::State &state, const QString &query, bool zaze)
{
    if (!haveText(state))
        return;
    BookSearchIndex::TextTransform transform;
    if (zaze)
        transform = [](const QString &text) { return warmMemo().convert(text); };
    BookSearchIndex index;
    index.update(book());
    (void)index.search(query, transform); // the first keystroke indexes the book and fills the memo
    qsizetype found = 0;
    for (auto _ : state) {
        index.update(book());
        const QList<BookSearchResult> results = index.search(query, transform);
        found = results.size();
        benchmark::DoNotOptimize(results);
    }
    state.counters["results"] = double(found);
}

void BM_FirstKeystroke(benchmark::State &state)
{
    if (!haveText(state))
        return;
    for (auto _ : state) {
        BookSearchIndex index;
        index.update(book());
        benchmark::DoNotOptimize(index.search(kWord, {}));
    }
}
BENCHMARK(BM_FirstKeystroke)->Unit(benchmark::kMillisecond);

// The first keystroke under Zaze with nothing converted yet: the whole book goes through the converter.
void BM_FirstKeystrokeZazeColdMemo(benchmark::State &state)
{
    if (!haveText(state))
        return;
    for (auto _ : state) {
        ReaderZazeMemo memo;
        BookSearchIndex index;
        index.update(book());
        benchmark::DoNotOptimize(index.search(kWord, [&memo](const QString &text) { return memo.convert(text); }));
    }
}
BENCHMARK(BM_FirstKeystrokeZazeColdMemo)->Unit(benchmark::kMillisecond)->Iterations(2);

// The first keystroke after the reader's preparation on a worker: the index made and the memo filled, the
// display texts still to be looked up.
void BM_FirstKeystrokePrepared(benchmark::State &state)
{
    if (!haveText(state))
        return;
    const BookSearchIndex::TextTransform transform = [](const QString &text) { return warmMemo().convert(text); };
    for (const QString &text : BookSearchIndex::of(book()).convertedTexts())
        warmMemo().convert(text);
    for (auto _ : state) {
        state.PauseTiming();
        BookSearchIndex index = BookSearchIndex::of(book());
        state.ResumeTiming();
        benchmark::DoNotOptimize(index.search(kWord, transform));
    }
}
BENCHMARK(BM_FirstKeystrokePrepared)->Unit(benchmark::kMillisecond);

void BM_SearchWord(benchmark::State &state)
{
    search(state, kWord, false);
}
BENCHMARK(BM_SearchWord)->Unit(benchmark::kMillisecond);

void BM_SearchWordZaze(benchmark::State &state)
{
    search(state, kWord, true);
}
BENCHMARK(BM_SearchWordZaze)->Unit(benchmark::kMillisecond);

void BM_SearchLetter(benchmark::State &state)
{
    search(state, kLetter, false);
}
BENCHMARK(BM_SearchLetter)->Unit(benchmark::kMillisecond);

void BM_SearchLetterZaze(benchmark::State &state)
{
    search(state, kLetter, true);
}
BENCHMARK(BM_SearchLetterZaze)->Unit(benchmark::kMillisecond);

void BM_PeerContains(benchmark::State &state)
{
    if (!haveText(state))
        return;
    qsizetype found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString &text : paragraphs())
            found += text.contains(kWord, Qt::CaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["results"] = double(found);
}
BENCHMARK(BM_PeerContains)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (paragraphs().isEmpty())
        std::printf("kk-bench.txt is missing from %s: nothing to measure\n", qPrintable(dataDir()));
    RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!reporter.printAgainst("BM_PeerContains", "input: kk-bench.txt"))
        return 0;
    std::printf("target: one keystroke within a frame (16 ms)\n");
    return 0;
}
