// An article list reply of 200 articles with content, as the home page and the prefetch ask for it: decoding it into
// records (the worker's share) next to python3's json.load of the same file, and the UI thread's share of a whole
// fetchArticles call (its CPU time on the main thread; the target is one frame, 16 ms).
#include "app/config/api_config.h"
#include "app/platform/system/system_clock.h"
#include "app/services/articles/article_list_decoder.h"
#include "app/services/articles/article_service.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/storage/memory_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace {

// Sizes of the generated reply. An article uses 1 heading line, 24 * 6 = 144 paragraph lines and 2
// lines for title and summary, so 147 lines, and the 200 articles together ask for 29,400 lines of
// the text.
constexpr int kArticles = 200;
constexpr int kParagraphsPerArticle = 24;
constexpr int kLinesPerParagraph = 6;

// The environment variable wins over the directory compiled in; a variable set to an empty string
// counts as unset.
QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

// An unreadable file gives an empty list, which reply() turns into an empty body and haveReply()
// into a skipped benchmark.
QStringList benchLines()
{
    QFile file(dataDir() + QStringLiteral("/kk-bench.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The reply, its paragraphs cut from the shared Kazakh text; every other article ends with a picture, so the
// search for the first image walks the whole content of both kinds.
const QByteArray &reply()
{
    // Built once, on the first call, and handed out by reference afterwards. The benchmarks call
    // haveReply() before they start a clock, so this work stays out of their figures.
    static const QByteArray body = [] {
        const QStringList lines = benchLines();
        // Without this return, the modulo by lines.size() below would divide by zero.
        if (lines.isEmpty())
            return QByteArray();
        qsizetype next = 0;
        ordered_json articles = ordered_json::array();
        for (int i = 0; i < kArticles; ++i) {
            const QString id = QStringLiteral("art-%1").arg(i, 4, 10, QChar(u'0'));
            ordered_json segments = ordered_json::array();
            segments.push_back({{"type", "heading"}, {"index", 0}, {"text", lines[next++ % lines.size()]}});
            // Starts at 1 because the heading holds index 0. Paragraphs 7, 14 and 21 carry the tip
            // marker in their type.
            for (int p = 1; p <= kParagraphsPerArticle; ++p) {
                QStringList paragraph;
                for (int l = 0; l < kLinesPerParagraph; ++l)
                    paragraph << lines[next++ % lines.size()];
                segments.push_back({{"type", p % 7 == 0 ? "paragraph [!TIP]" : "paragraph"}, {"index", p},
                    {"text", paragraph.join(u' ')}});
            }
            // The picture follows the last paragraph, so its index is 24 + 1 = 25.
            if (i % 2 == 0)
                segments.push_back({{"type", "image"}, {"index", kParagraphsPerArticle + 1},
                    {"url", QStringLiteral("/uploads/articles/%1/cover.jpg").arg(id)}});
            // The segments and the tags go in as strings that hold JSON themselves, so their
            // quotes are escaped in the outer document. A plain json.load leaves them as strings
            // and does not parse the segments.
            articles.push_back(
                {{"id", id}, {"title", lines[next++ % lines.size()]}, {"summary", lines[next++ % lines.size()]},
                    {"author", "Автор"}, {"contentJson", json::compact(ordered_json {{"segments", segments}})},
                    {"tags", R"(["тарих","[!STORY]"])"}, {"articleType", i % 3 == 0 ? "story" : "article"},
                    {"categories", {{{"id", 1 + i % 5}, {"name", "Мақалалар"}, {"slug", "maqalalar"}}}},
                    {"isFeatured", i % 10 == 0}, {"viewCount", i * 13}, {"publishedAt", "2025-01-02T10:00:00Z"},
                    {"createdAt", "2025-01-01T09:00:00Z"}});
        }
        return QByteArray::fromStdString(json::compact(ordered_json {{"items", articles}}));
    }();
    return body;
}

// Has to be called before any timing, as the first call also builds the reply. When it returns
// false the state is already marked as failed and the caller just returns.
bool haveReply(benchmark::State &state)
{
    if (!reply().isEmpty())
        return true;
    static const std::string message = "missing " + dataDir().toStdString() + "/kk-bench.txt";
    state.SkipWithError(message.c_str());
    return false;
}

// Mean milliseconds per iteration, handed from the benchmarks to main. Zero means not measured, by
// a filter, a skip or a failure, and main then leaves out the lines that need the figure.
struct Figures {
    double decodeMs = 0;
    double pythonMs = 0;
    double pythonStartMs = 0;
    double uiThreadMs = 0;
};

// One shared instance. The library may call a benchmark function several times while it settles
// the iteration count; a later call overwrites the figure, so the last one is printed.
Figures &figures()
{
    static Figures f;
    return f;
}

void BM_DecodeArticleList(benchmark::State &state)
{
    if (!haveReply(state))
        return;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(ArticleListDecoder::decode(reply(), kArticles));
    // Nanoseconds to milliseconds, then per iteration: 3,000,000,000 ns over 100 iterations gives
    // 3000 ms / 100 = 30 ms.
    figures().decodeMs = double(timer.nsecsElapsed()) / 1e6 / double(state.iterations());
    state.counters["bytes"] = double(reply().size());
}

// One run of python3 with the file as its standard input, in milliseconds; a negative value when it failed.
double runPython(const QString &program, const QString &code, const QString &input)
{
    // The clock covers the whole life of the process: its start, the imports, reading the input
    // and the exit. That is why a run without the load is measured too.
    QProcess python;
    python.setStandardInputFile(input);
    python.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    python.start(program, {QStringLiteral("-c"), code});
    // False for a program that did not start as well as for one still running after two minutes;
    // both end as -1, like a nonzero exit code.
    if (!python.waitForFinished(120'000) || python.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Shared body of the two python3 benchmarks. The caller passes a reference into figures(), written
// only after the last run succeeded, so a failure leaves it as it was.
void pythonBenchmark(benchmark::State &state, const QString &code, double &figure)
{
    if (!haveReply(state))
        return;
    // The system interpreter itself: a version manager's shim on PATH adds a second of shell work per run.
    const QString program = QFile::exists(QStringLiteral("/usr/bin/python3"))
        ? QStringLiteral("/usr/bin/python3")
        : QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Deleted when this object goes out of scope, so it must live until the last run has ended.
    QTemporaryFile input;
    // The child opens the file by name, so the bytes must have left Qt's buffer first; hence the
    // flush, and the check that the whole reply was written.
    if (program.isEmpty() || !input.open() || input.write(reply()) != reply().size() || !input.flush()) {
        state.SkipWithError("python3 or the input file is missing");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double ms = runPython(program, code, input.fileName());
        if (ms < 0) {
            state.SkipWithError("python3 failed");
            return;
        }
        // Manual time is given in seconds, so 50 ms is passed as 0.05. It replaces the library's
        // own clock because of UseManualTime at the registration.
        state.SetIterationTime(ms / 1000);
        total += ms;
    }
    figure = total / double(state.iterations());
}

void BM_PythonJsonLoad(benchmark::State &state)
{
    pythonBenchmark(state, QStringLiteral("import json,sys; json.load(sys.stdin)"), figures().pythonMs);
}

// The same interpreter start and imports without the load, to tell json.load's own time.
void BM_PythonStartOnly(benchmark::State &state)
{
    pythonBenchmark(state, QStringLiteral("import json,sys"), figures().pythonStartMs);
}

// Answers every request at once with the reply.
class ReplyTransport final : public HttpClient {
public:
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        co_return HttpResponse {200, {}, reply(), request.url};
    }
    // Only whole replies are served here. With no co_await or co_return this is a plain function,
    // so the error is thrown at the call itself.
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest) override
    {
        throw HttpError(HttpError::Kind::Network, QStringLiteral("not streamed"));
    }
};

// CPU time of the calling thread alone. Work on other threads and time asleep in the event loop do
// not count, which is what separates the UI thread's share from the decoding on a worker.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_FetchArticlesUiThread(benchmark::State &state)
{
    if (!haveReply(state))
        return;
    // Locals are destroyed in reverse order, so the service goes before the clock, settings,
    // region state and store it was built from. Keep the service last.
    SystemClock clock;
    ApiConfig api {ApiSettings {}};
    NetworkRegionState region {clock};
    auto preferences = std::make_shared<MemoryStore>();
    DeviceIdService deviceIds {preferences, clock};
    ArticleService service({{api, region, deviceIds, clock}, preferences, nullptr, nullptr, nullptr}, nullptr,
        std::make_unique<ReplyTransport>());
    double uiMs = 0;
    for (auto _ : state) {
        QList<ArticleModel> articles;
        bool done = false;
        const double before = threadCpuMs();
        // The coroutine reaches articles and done through this lambda's captures, so the lambda
        // has to stay a named object that outlives the task. done is set last, when the articles
        // are already stored.
        auto driver = [&]() -> QCoro::Task<> {
            articles = co_await service.fetchArticles(kArticles, {.includeContent = true});
            done = true;
        };
        QCoro::Task<> running = driver();
        // Sleeps until an event arrives rather than spinning, since a busy loop would be charged
        // to this thread's CPU time. If the task finished at once, the loop is not entered.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double spent = threadCpuMs() - before;
        state.SetIterationTime(spent / 1000);
        uiMs += spent;
        // A reply that failed to decode could return early and look fast, so a wrong count fails
        // the benchmark instead of giving a figure.
        if (articles.size() != kArticles) {
            state.SkipWithError("the reply did not decode into 200 articles");
            return;
        }
    }
    figures().uiThreadMs = uiMs / double(state.iterations());
}

} // namespace

BENCHMARK(BM_DecodeArticleList)->Unit(benchmark::kMillisecond);
// Ten fixed runs, as each one starts a process. Manual time is needed here because the work
// happens in the child and the body sets the time itself.
BENCHMARK(BM_PythonJsonLoad)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonStartOnly)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchArticlesUiThread)->UseManualTime()->Unit(benchmark::kMillisecond);

// The application object comes first, since processEvents needs it. Initialize takes its own flags
// out of argv, and whatever remains is reported and ends the program with 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures &f = figures();
    // A ratio below 1 means the records were faster: 30 ms against 60 ms prints 0.50.
    if (f.decodeMs > 0 && f.pythonMs > 0) {
        std::printf("200 articles with content (%.2f MB): records in %.1f ms, python3 json.load run %.1f ms: "
                    "%.2f times its time\n",
            double(reply().size()) / 1e6, f.decodeMs, f.pythonMs, f.decodeMs / f.pythonMs);
        // Guards the subtraction and the division: with runs of 60 ms and a start of 20 ms, the
        // load alone is 40 ms and 30 ms of decoding is 0.75 of it. Noise could otherwise give a
        // zero or negative divisor.
        if (f.pythonMs > f.pythonStartMs && f.pythonStartMs > 0) {
            std::printf(
                "  python3 without its start (%.1f ms): json.load alone %.1f ms, records take %.2f times that\n",
                f.pythonStartMs, f.pythonMs - f.pythonStartMs, f.decodeMs / (f.pythonMs - f.pythonStartMs));
        }
    }
    if (f.uiThreadMs > 0)
        std::printf("fetchArticles of that reply: %.2f ms on the UI thread (target: under 16 ms)\n", f.uiThreadMs);
    return 0;
}
