// Cost of the sanitisers every screen and service calls, each next to its floor or peer in the same run:
// - the filter every shown text passes (sanitizePotentialUserVisibleText) against lower-casing the same texts;
// - sanitizeNetworkUrl against parsing and printing the same URLs with QUrl alone;
// - an EcmaRegex replace-all over Kazakh text against QRegularExpression (also PCRE2) with the same pattern.
// Kazakh input is ../shared/data/kk-bench.txt (the environment variable ZELMORA_SHARED_DATA_DIR may name another
// folder); without it the benchmarks that need it say so and skip.
#include "app/config/installed_sanitizers.h"
#include "app/utils/text/ecma_regex.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QString &benchText()
{
    static const QString text = [] {
        const QString dir = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR", QStringLiteral(ZELMORA_SHARED_DATA_DIR));
        QFile file(dir + u"/kk-bench.txt"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

const QStringList &benchLines()
{
    static const QStringList lines = benchText().split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

bool haveText(benchmark::State &state)
{
    if (!benchText().isEmpty())
        return true;
    state.SkipWithError("kk-bench.txt is missing: set ZELMORA_SHARED_DATA_DIR to ../shared/data");
    return false;
}

const QStringList urls = {u"\"\\uploads\\covers\\a.jpg\""_s, u"http://cdn.example.com:8080/x/y.png?v=3"_s,
    u"https://api.zelmora.kz/uploads/books/1/cover.jpg"_s, u"http://127.0.0.1:5000/uploads/a.jpg"_s,
    u"//cdn.example.com/a.png"_s, u"null"_s, u"http://strova.kz/media/a.mp3?x=1"_s, u"assets/images/logo.png"_s};

void potentialUserVisibleText(benchmark::State &state)
{
    if (!haveText(state))
        return;
    for (auto _ : state) {
        for (const QString &line : benchLines())
            benchmark::DoNotOptimize(sanitizePotentialUserVisibleText(line));
    }
    state.SetItemsProcessed(state.iterations() * benchLines().size());
}
BENCHMARK(potentialUserVisibleText);

void floorLowerCaseOnly(benchmark::State &state)
{
    if (!haveText(state))
        return;
    for (auto _ : state) {
        for (const QString &line : benchLines())
            benchmark::DoNotOptimize(line.toLower());
    }
    state.SetItemsProcessed(state.iterations() * benchLines().size());
}
BENCHMARK(floorLowerCaseOnly);

void networkUrl(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &url : urls)
            benchmark::DoNotOptimize(sanitizeNetworkUrl(url, u"https://api.zelmora.kz"));
    }
    state.SetItemsProcessed(state.iterations() * urls.size());
}
BENCHMARK(networkUrl);

void peerQUrlParseAndPrint(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &url : urls)
            benchmark::DoNotOptimize(QUrl(url).toString(QUrl::FullyEncoded));
    }
    state.SetItemsProcessed(state.iterations() * urls.size());
}
BENCHMARK(peerQUrlParseAndPrint);

void ecmaRegexReplaceAll(benchmark::State &state)
{
    if (!haveText(state))
        return;
    const EcmaRegex regex(u"[^\\p{L}\\p{N}]+"_s, u"gu"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(regex.replace(benchText(), u" "));
    state.SetBytesProcessed(state.iterations() * benchText().size() * 2);
}
BENCHMARK(ecmaRegexReplaceAll);

void peerQRegularExpressionReplace(benchmark::State &state)
{
    if (!haveText(state))
        return;
    const QRegularExpression regex(u"[^\\p{L}\\p{N}]+"_s);
    regex.optimize();
    for (auto _ : state) {
        QString text = benchText();
        benchmark::DoNotOptimize(text.replace(regex, u" "_s));
    }
    state.SetBytesProcessed(state.iterations() * benchText().size() * 2);
}
BENCHMARK(peerQRegularExpressionReplace);

} // namespace

BENCHMARK_MAIN();
