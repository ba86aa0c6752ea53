// A 200 MB media stream from the loopback back-end stand-in, read once straight from it and once through the media
// stream relay (as a player would ask it): time to the first byte and throughput of each, measured in the same
// run, and the process's peak memory after relaying 2 MB and after relaying 200 MB. Targets: the relay adds at most
// 30 ms to the first byte, keeps at least 0.8 of the direct throughput, and its peak memory does not grow with
// the stream.
#include "app/platform/http/http_client_options.h"
#include "app/platform/http/http_stream.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/players/media_stream_relay.h"
#include "app/platform/system/system_clock.h"
#include "tests/support/backend_stand_in.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

// One shared Bench holds the server, the relay and the clients; the two benchmarks differ in the
// client and URL they hand to drain. await pumps the Qt event loop until drain returns its
// reading, which is stored in Bench over the previous one, so main reports the last iteration. The
// relay benchmark has to run first because the memory figures are process-wide peaks.
constexpr qint64 kLargeSize = 200LL * 1000 * 1000;
constexpr qint64 kSmallSize = 2LL * 1000 * 1000;
const QString kLargePath = QStringLiteral("/api/mediafile/1/stream");
const QString kSmallPath = QStringLiteral("/api/mediafile/2/stream");

// Runs a coroutine to its end from blocking code. QCoro starts the driver at once, so a task that
// never suspends sets done before the loop and no event is waited for.
template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    auto driver = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            // Kept for the caller: done must be set after a failure too, or the loop below would
            // wait for ever.
            failure = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<> running = driver();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

double seconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// On Linux ru_maxrss is in KiB and is a high-water mark: it never falls while the process lives.
long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Read {
    double firstByteSeconds = 0;
    double totalSeconds = 0;
    qint64 bytes = 0;
};

// Reads the stream and drops it, as a player's decoder would consume it.
QCoro::Task<Read> drain(HttpClient &client, QUrl url)
{
    // The clock starts before the request is built, so opening the stream counts towards the first
    // byte.
    const auto start = std::chrono::steady_clock::now();
    HttpRequest request("GET", url);
    request.headers.set("Accept-Encoding", "identity");
    const std::unique_ptr<HttpStream> stream = co_await client.open(std::move(request));
    Read read;
    // An empty piece marks the end of the stream; the first piece, met while bytes is still 0,
    // stamps the first-byte time.
    for (QByteArray piece = co_await stream->read(); !piece.isEmpty(); piece = co_await stream->read()) {
        if (read.bytes == 0)
            read.firstByteSeconds = seconds(std::chrono::steady_clock::now() - start);
        read.bytes += piece.size();
    }
    read.totalSeconds = seconds(std::chrono::steady_clock::now() - start);
    co_return read;
}

struct Bench {
    Bench()
        : standIn({QStringLiteral("api.zelmora.kz")})
    {
        QByteArray block(65521, Qt::Uninitialized);
        // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte
        // 256 is (1792 + 1) & 0xff = 1.
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 7 + i / 251) & 0xff);
        // The division rounds down, hence the extra copy: 200000000 / 65521 gives 3052, and 3053
        // copies make 200035613 bytes, cut back to the exact size.
        QByteArray large = block.repeated(int(kLargeSize / block.size()) + 1);
        large.truncate(kLargeSize);
        for (const auto &[path, size] : {std::pair {kLargePath, kLargeSize}, std::pair {kSmallPath, kSmallSize}}) {
            StandInAnswer answer;
            answer.body = large.left(size);
            answer.acceptRanges = true;
            answer.headers.set("Content-Type", "audio/mpeg");
            standIn.route("GET", path, answer);
        }
        const HttpClientOptions options = standIn.clientOptions(HttpClientOptions::processDefaults());
        // The factory captures the options by value because the local they come from is gone once
        // this constructor returns.
        relay = std::make_unique<MediaStreamRelay>(clock, MediaStreamRelay::Dependencies {
            [options] { return std::make_unique<QtHttpClient>(options); }, QStringLiteral("http://203.0.113.10")});
        direct = std::make_unique<QtHttpClient>(options);
    }

    // Evaluated as an argument of drain, before its clock starts, so the cost of opening the relay
    // entry stays out of the timings.
    QUrl relayed(const QString &path)
    {
        return *relay->open(QUrl(QStringLiteral("https://api.zelmora.kz") + path), {{"Authorization", "Bearer b"}});
    }

    BackendStandIn standIn;
    SystemClock clock;
    std::unique_ptr<MediaStreamRelay> relay;
    std::unique_ptr<QtHttpClient> direct;
    QtHttpClient player;
    Read directRead;
    Read relayRead;
    long peakAfterSmall = 0;
    long peakAfterLarge = 0;
};

// Built on first use rather than at program start, so that main has created the QCoreApplication
// by then.
Bench &bench()
{
    static Bench shared;
    return shared;
}

void BM_DirectRead(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        b.directRead = await(drain(*b.direct, QUrl(QStringLiteral("https://api.zelmora.kz") + kLargePath)));
        state.SetIterationTime(b.directRead.totalSeconds);
        if (b.directRead.bytes != kLargeSize)
            state.SkipWithError("the stream came short");
    }
}

void BM_ThroughRelay(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        if (b.peakAfterSmall == 0) {
            await(drain(b.player, b.relayed(kSmallPath)));
            b.peakAfterSmall = peakKilobytes();
        }
        b.relayRead = await(drain(b.player, b.relayed(kLargePath)));
        b.peakAfterLarge = peakKilobytes();
        state.SetIterationTime(b.relayRead.totalSeconds);
        if (b.relayRead.bytes != kLargeSize)
            state.SkipWithError("the stream came short");
    }
}

// The relay first, so the peak after its 2 MB stream is not the direct read's.
BENCHMARK(BM_ThroughRelay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DirectRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Bench &b = bench();
    // A benchmark left out by a command-line filter leaves its total at 0, and the comparison is
    // then not printed.
    if (b.directRead.totalSeconds > 0 && b.relayRead.totalSeconds > 0) {
        const double direct = double(b.directRead.bytes) / b.directRead.totalSeconds / 1e6;
        const double relayed = double(b.relayRead.bytes) / b.relayRead.totalSeconds / 1e6;
        std::printf("200 MB stream: first byte %.1f ms through the relay, %.1f ms direct: %.1f ms more (target: at "
                    "most 30)\n",
            b.relayRead.firstByteSeconds * 1e3, b.directRead.firstByteSeconds * 1e3,
            (b.relayRead.firstByteSeconds - b.directRead.firstByteSeconds) * 1e3);
        std::printf("throughput %.0f MB/s through the relay, %.0f MB/s direct: %.2f of it (target: at least 0.8)\n",
            relayed, direct, relayed / direct);
        std::printf("peak memory after relaying 2 MB %ld KiB, after 200 MB %ld KiB (target: the same)\n",
            b.peakAfterSmall, b.peakAfterLarge);
    }
    return 0;
}
