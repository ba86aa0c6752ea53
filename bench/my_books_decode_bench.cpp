// The user's book list answered cut off in its last book: the lenient decoder's salvage of the complete books
// (one pass over the characters, then a JSON decoding of each complete book) next to its peer, the JSON reader's
// decoding of the same list whole. The salvage should cost at most a small multiple of the whole decoding.
#include "app/services/books/my_books_payload_decoder.h"

#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

constexpr int kBooks = 1500;

QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

// A list of books whose titles and descriptions come from the shared Kazakh text, whole.
const std::string &wholeList()
{
    static const std::string body = [] {
        QFile file(dataDir() + QStringLiteral("/kk-bench.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return std::string();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        if (lines.isEmpty())
            return std::string();
        ordered_json books = ordered_json::array();
        for (int i = 0; i < kBooks; ++i) {
            books.push_back({{"id", QStringLiteral("book-%1").arg(i)}, {"title", lines[i % lines.size()]},
                {"description", lines[(i * 7 + 3) % lines.size()]}, {"author", "Автор {}"},
                {"category", {{"id", QStringLiteral("c%1").arg(i % 9)}, {"name", "Әдебиет"}}},
                {"imagePaths", {"/uploads/a.jpg", "/uploads/b.jpg"}}, {"readingStatus", i % 3}});
        }
        return books.dump();
    }();
    return body;
}

// The same text cut in the middle of its last book.
const std::string &cutList()
{
    static const std::string body = [] {
        const std::string &whole = wholeList();
        return whole.size() > 40 ? std::string(whole.data(), whole.size() - 40) : std::string();
    }();
    return body;
}

void BM_SalvageCutList(benchmark::State &state)
{
    if (cutList().empty()) {
        state.SkipWithError("missing kk-bench.txt in the shared data folder");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(MyBooksPayloadDecoder::decode(cutList()));
    state.counters["books"] = double(MyBooksPayloadDecoder::decode(cutList()).size());
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(cutList().size()));
}

void BM_ParseWholeList(benchmark::State &state)
{
    if (wholeList().empty()) {
        state.SkipWithError("missing kk-bench.txt in the shared data folder");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(wholeList()));
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(wholeList().size()));
}

BENCHMARK(BM_SalvageCutList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWholeList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
