// A 256 MiB speech model archive downloaded from the loopback back-end stand-in through the model downloader (four
// parallel ranges, the join and the digest check by the host's synthesis bridge), next to a plain copy of the
// same file; and the digest check alone next to the system's sha256sum. Each pair is measured in the same run,
// and the ratios are printed at the end with their targets (download at most 6 times the copy, check at most 1.5
// times sha256sum). The system's curl fetches the same archive from the same stand-in into a file, as the peer of
// the transfer (target: at most 1.5 times curl).
#include "app/platform/http/http_client_options.h"
#include "app/platform/http/http_stream.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/services/speech_models/encrypted_model_archive.h"
#include "app/services/speech_models/encrypted_model_downloader.h"
#include "curl_peer.h"
#include "host/zelmora_tts_bridge.h"
#include "tests/support/backend_stand_in.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <openssl/evp.h>
#include <sys/resource.h>

namespace {

constexpr qint64 kArchiveSize = 256LL * 1024 * 1024;
const QString kReleaseId = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kDownloadPath = QStringLiteral("/api/downloads/models/download/") + kReleaseId;

// Blocks on a coroutine by running the event loop, as the digest and network work needs events
// delivered on this thread. Either a value or an exception is recorded before done is set, so the
// dereference at the end always finds a value.
template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    // The lambda captures by reference and is itself a local, so both it and the variables must
    // outlive the coroutine; the loop below sees to that by not leaving before done.
    auto driver = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await task);
        } catch (...) {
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

// The template stores a T in an optional, which cannot hold void, so a task without a result is
// wrapped in one that returns true. Overload resolution prefers this plain function to the
// template.
void await(QCoro::Task<> task)
{
    // The task is passed as a parameter, not captured, so it lives in the coroutine's own frame
    // for as long as that runs.
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    };
    await(wrapped(std::move(task)));
}

// The archive once per run: in memory for the stand-in, on disk for the copy and the checks, and its digest.
struct Archive {
    Archive()
    {
        QByteArray block(65521, Qt::Uninitialized);
        // 7 * i alone would repeat every 256 bytes; i / 251 shifts each stretch, so bytes 0, 256
        // and 512 are 0, 1 and 2.
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 7 + i / 251) & 0xff);
        // 268435456 / 65521 rounds down to 4096, which would fall short; 4097 copies make
        // 268439537 bytes, and truncate cuts them to the exact size.
        bytes = block.repeated(int(kArchiveSize / block.size()) + 1);
        bytes.truncate(kArchiveSize);
        // Replaces eight bytes with eight, so the size holds. It must come before the hash and the
        // write below, or the digest would not match the served and stored bytes.
        bytes.replace(0, 8, "VSPLENC1");
        // Lower-case hex, the form sha256sum prints and toHex gives, so the later checks can
        // compare text directly.
        sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        file = folder.filePath(QStringLiteral("source.vspl"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }

    // Also holds the targets of the plain copy and of curl, so these are written to the same file
    // system as the source. It is deleted with its contents when the archive is destroyed.
    QTemporaryDir folder;
    QByteArray bytes;
    QString sha256;
    QString file;
};

// The first call fills, hashes and writes 256 MiB. Callers make it ahead of their timed loop, so
// that work is in none of the figures.
Archive &archive()
{
    static Archive shared;
    return shared;
}

struct Figures {
    double copySeconds = 0;
    double downloadSeconds = 0;
    double transferSeconds = 0;
    double transferFloorSeconds = 0;
    double verifySeconds = 0;
    double verifyCpuSeconds = 0;
    double sha256sumSeconds = 0;
    double sha256sumCpuSeconds = 0;
    double openSslSeconds = 0;
    double curlSeconds = 0;
};

Figures &figures()
{
    static Figures shared;
    return shared;
}

// This clock adds up the CPU time of all threads in the process, so it includes hashing done on
// the bridge's worker as well as this thread.
double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// User plus system time of the children that have ended and been waited for. It is a running
// total, so callers take the difference around one child.
double childCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double seconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// The floor of the download: the kernel copies the file once.
void BM_PlainCopyFloor(benchmark::State &state)
{
    const Archive &source = archive();
    const std::filesystem::path target = (source.folder.path() + QStringLiteral("/copy.vspl")).toStdString();
    double total = 0;
    for (auto _ : state) {
        // Outside the timed part, and needed: copy_file without options fails when the target
        // already exists.
        std::filesystem::remove(target);
        const auto start = std::chrono::steady_clock::now();
        std::filesystem::copy_file(source.file.toStdString(), target);
        const double elapsed = seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    std::filesystem::remove(target);
    figures().copySeconds = total / double(state.iterations());
}

void BM_DownloadFourRanges(benchmark::State &state)
{
    const Archive &source = archive();
    BackendStandIn standIn({QStringLiteral("api.zelmora.kz")});
    StandInAnswer answer;
    answer.body = source.bytes;
    answer.acceptRanges = true;
    standIn.route("GET", kDownloadPath, answer);
    QtHttpClient client(standIn.clientOptions(HttpClientOptions::processDefaults()));
    SystemClock clock;
    // The downloader talks to the bridge over this messenger's peer, so both ends run in this
    // process. The bridge is declared after the messenger it refers to and is therefore destroyed
    // before it.
    BinaryMessenger hostEnd;
    ZelmoraTtsBridge bridge(hostEnd);
    QTemporaryDir models;
    const QString destination = models.filePath(kReleaseId + QStringLiteral(".vspl"));

    double total = 0;
    double transfer = 0;
    for (auto _ : state) {
        // Each iteration starts with no archive at the destination.
        QFile::remove(destination);
        double received = 0;
        // Declared here so that the progress callback can capture it by reference; the value that
        // counts is set again just before the download starts, leaving the request's set-up out.
        auto start = std::chrono::steady_clock::now();
        EncryptedModelDownloader::Request request;
        request.destination = destination;
        request.sha256 = source.sha256;
        request.downloadPath = kDownloadPath;
        request.sizeBytes = kArchiveSize;
        request.taskId = QStringLiteral("bench");
        // When the last byte arrived: the rest of the time is the join and the digest check.
        request.onProgress = [&received, &start](qint64 bytes) {
            // The test for 0 keeps the first report of the full size; a repeated one would move
            // the time later and take from the share of the join and the check.
            if (bytes == kArchiveSize && received == 0)
                received = seconds(std::chrono::steady_clock::now() - start);
        };
        // Made anew for each iteration because the request, with its callback into this
        // iteration's variables, belongs to it.
        EncryptedModelDownloader downloader(client, clock, hostEnd.peer(), request);
        start = std::chrono::steady_clock::now();
        await(downloader.download());
        const double elapsed = seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(elapsed);
        total += elapsed;
        transfer += received;
    }
    figures().transferSeconds = transfer / double(state.iterations());
    // Looks at what the last iteration left behind, since earlier archives have been removed by
    // then.
    if (QFileInfo(destination).size() != kArchiveSize)
        state.SkipWithError("the archive did not arrive");
    figures().downloadSeconds = total / double(state.iterations());
    // Called while the bridge still exists; the locals are destroyed only after this.
    hostEnd.shutdown();
}

// Reads a range of the archive and drops it: the client's and the stand-in's share of the download.
QCoro::Task<qint64> drainRange(HttpClient &client, QUrl url, qint64 from, qint64 to)
{
    HttpRequest request("GET", url);
    request.headers.set("Accept-Encoding", "identity");
    // Both ends are inclusive, as in an HTTP Range header, which is why the caller subtracts 1
    // from the upper one.
    request.setRange(from, to);
    const std::unique_ptr<HttpStream> stream = co_await client.open(std::move(request));
    qint64 total = 0;
    for (QByteArray piece = co_await stream->read(); !piece.isEmpty(); piece = co_await stream->read())
        total += piece.size();
    co_return total;
}

// QCoro tasks start when they are created, so the four requests are under way together before the
// first is awaited. Awaiting them in order just collects the totals; it does not run them one
// after another.
QCoro::Task<qint64> drainFourRanges(HttpClient &client, QUrl url)
{
    std::vector<QCoro::Task<qint64>> ranges;
    // The quarters meet without gap or overlap: the first is bytes 0 to 67108863, the last
    // 201326592 to 268435455.
    for (int i = 0; i < 4; ++i)
        ranges.push_back(drainRange(client, url, kArchiveSize * i / 4, kArchiveSize * (i + 1) / 4 - 1));
    qint64 total = 0;
    for (QCoro::Task<qint64> &range : ranges)
        total += co_await std::move(range);
    co_return total;
}

// The floor of the transfer: the same four ranges through the same client, read and dropped, with no file, join or
// check.
void BM_FourRangeTransferFloor(benchmark::State &state)
{
    const Archive &source = archive();
    BackendStandIn standIn({QStringLiteral("api.zelmora.kz")});
    StandInAnswer answer;
    answer.body = source.bytes;
    answer.acceptRanges = true;
    standIn.route("GET", kDownloadPath, answer);
    QtHttpClient client(standIn.clientOptions(HttpClientOptions::processDefaults()));
    const QUrl url(QStringLiteral("https://api.zelmora.kz") + kDownloadPath);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const qint64 received = await(drainFourRanges(client, url));
        const double elapsed = seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(elapsed);
        total += elapsed;
        // Compares the sum of the four ranges with the archive, so a short range cannot pass for a
        // fast transfer.
        if (received != kArchiveSize)
            state.SkipWithError("the ranges came short");
    }
    figures().transferFloorSeconds = total / double(state.iterations());
}

// The peer of the transfer: curl fetching the whole archive from the same stand-in into a file.
void BM_CurlPeer(benchmark::State &state)
{
    const Archive &source = archive();
    BackendStandIn standIn({QStringLiteral("api.zelmora.kz")});
    StandInAnswer answer;
    answer.body = source.bytes;
    // Ranges are not switched on here, as curl fetches the archive in one request.
    standIn.route("GET", kDownloadPath, answer);
    const CurlPeer curl(QStringLiteral("api.zelmora.kz"), standIn.port(), standIn.caCertificatePem());
    const QString target = source.folder.path() + QStringLiteral("/curl.vspl");
    double total = 0;
    for (auto _ : state) {
        // An empty result means that the fetch failed. The size is checked as well, and returning
        // early leaves curlSeconds at 0, so main prints no comparison with curl.
        const std::optional<double> elapsed = curl.fetch(kDownloadPath, target);
        if (!elapsed || QFileInfo(target).size() != kArchiveSize) {
            state.SkipWithError("curl failed");
            return;
        }
        QFile::remove(target);
        state.SetIterationTime(*elapsed);
        total += *elapsed;
    }
    figures().curlSeconds = total / double(state.iterations());
}

// The digest check as the downloader makes it: the host's bridge hashes the file on its worker.
void BM_VerifyThroughHost(benchmark::State &state)
{
    const Archive &source = archive();
    BinaryMessenger hostEnd;
    ZelmoraTtsBridge bridge(hostEnd);
    double total = 0;
    double cpu = 0;
    for (auto _ : state) {
        // The CPU reading encloses the wall-clock one, and both cover the round trip to the bridge
        // as well as the hashing.
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const bool matches
            = await(EncryptedModelArchive::matches(source.file, kArchiveSize, source.sha256, hostEnd.peer()));
        const double elapsed = seconds(std::chrono::steady_clock::now() - start);
        cpu += processCpuSeconds() - cpuStart;
        if (!matches)
            state.SkipWithError("the archive did not verify");
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    figures().verifySeconds = total / double(state.iterations());
    figures().verifyCpuSeconds = cpu / double(state.iterations());
    hostEnd.shutdown();
}

// Times the whole life of the process, from its start to its exit, not the hashing alone.
void BM_Sha256sumFloor(benchmark::State &state)
{
    const Archive &source = archive();
    double total = 0;
    double cpu = 0;
    for (auto _ : state) {
        QProcess process;
        const double cpuStart = childCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        process.start(QStringLiteral("sha256sum"), {source.file});
        // Waits without a time limit. Waiting also reaps the child, and only then does its CPU
        // time show up in childCpuSeconds.
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            state.SkipWithError("sha256sum failed");
            return;
        }
        const double elapsed = seconds(std::chrono::steady_clock::now() - start);
        cpu += childCpuSeconds() - cpuStart;
        state.SetIterationTime(elapsed);
        total += elapsed;
        // sha256sum prints the digest and then the file name, so the start of the line is enough.
        // The check comes after the clock has been read.
        if (!process.readAllStandardOutput().startsWith(source.sha256.toLatin1()))
            state.SkipWithError("sha256sum disagrees");
    }
    figures().sha256sumSeconds = total / double(state.iterations());
    figures().sha256sumCpuSeconds = cpu / double(state.iterations());
}

// For comparison only: the same digest through OpenSSL's SHA-256, which uses the processor's SHA instructions where
// QCryptographicHash (the host's and App's digest) does not.
void BM_Sha256OpenSslReference(benchmark::State &state)
{
    const Archive &source = archive();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Opening and reading the file are inside the timed part, as they are for sha256sum.
        QFile file(source.file);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the archive");
            return;
        }
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        // read gives 0 at the end and -1 on an error, and both stop the loop; a file cut short by
        // an error then shows up as a digest that disagrees.
        for (qint64 got = 0; (got = file.read(buffer.data(), buffer.size())) > 0;)
            EVP_DigestUpdate(context, buffer.constData(), size_t(got));
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        const double elapsed = seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(elapsed);
        total += elapsed;
        if (QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex() != source.sha256.toLatin1())
            state.SkipWithError("OpenSSL disagrees");
    }
    figures().openSslSeconds = total / double(state.iterations());
}

// Manual time makes the library report the seconds passed to SetIterationTime, so removals and
// checks between the clock readings do not count. The fixed iteration counts are the divisors of
// the means in Figures.
BENCHMARK(BM_PlainCopyFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FourRangeTransferFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DownloadFourRanges)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurlPeer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VerifyThroughHost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sha256sumFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sha256OpenSslReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures &f = figures();
    // Both sides of a ratio have to be above 0, which also keeps the divisions below from dividing
    // by zero.
    if (f.copySeconds > 0 && f.downloadSeconds > 0) {
        std::printf("256 MiB archive: download in four ranges, join and check %.0f ms, plain copy %.0f ms: %.2f times "
                    "(target: at most 6)\n",
            f.downloadSeconds * 1e3, f.copySeconds * 1e3, f.downloadSeconds / f.copySeconds);
        // Join and check are not timed directly but are what remains: a download of 900 ms with
        // the last byte at 600 ms leaves 300 ms.
        std::printf("of which the transfer of the four ranges %.0f ms, the join and the check %.0f ms\n",
            f.transferSeconds * 1e3, (f.downloadSeconds - f.transferSeconds) * 1e3);
        if (f.transferFloorSeconds > 0)
            std::printf("the same four ranges read and dropped by the client: %.0f ms\n", f.transferFloorSeconds * 1e3);
        // 256 is the archive's size in MiB, so a transfer of 0.5 s is printed as 512.
        if (f.curlSeconds > 0 && f.transferSeconds > 0) {
            std::printf("the transfer %.0f ms (%.0f MB/s), curl fetching the archive into a file %.0f ms (%.0f MB/s): "
                        "%.2f times curl (target: at most 1.5)\n",
                f.transferSeconds * 1e3, 256 / f.transferSeconds, f.curlSeconds * 1e3, 256 / f.curlSeconds,
                f.transferSeconds / f.curlSeconds);
        }
    }
    // The lower bound of 1e-9 keeps the CPU ratio finite should the system have accounted no CPU
    // time to sha256sum.
    if (f.verifySeconds > 0 && f.sha256sumSeconds > 0) {
        std::printf("256 MiB digest check %.0f ms (%.0f ms of CPU), sha256sum %.0f ms (%.0f ms of CPU): %.2f times "
                    "the time, %.2f times the CPU (target: at most 1.5)\n",
            f.verifySeconds * 1e3, f.verifyCpuSeconds * 1e3, f.sha256sumSeconds * 1e3, f.sha256sumCpuSeconds * 1e3,
            f.verifySeconds / f.sha256sumSeconds, f.verifyCpuSeconds / std::max(f.sha256sumCpuSeconds, 1e-9));
    }
    if (f.openSslSeconds > 0 && f.sha256sumSeconds > 0) {
        std::printf("for comparison, OpenSSL's SHA-256 over the same file: %.0f ms, %.2f times sha256sum\n",
            f.openSslSeconds * 1e3, f.openSslSeconds / f.sha256sumSeconds);
    }
    return 0;
}
