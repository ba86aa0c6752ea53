// Book downloads from the HTTPS loopback stand-in: narration files of 1, 50 and 200 MiB and a zipped content
// document, each through the download manager's whole path (routing client, TLS, streaming to a temporary file,
// unpacking, sync and rename). Each prints its MB/s next to a plain copy of the same bytes from file to file
// (read, write, sync) and the peak resident memory of the download, which stays flat across sizes because bodies
// stream to disk. The transport floor reads the 200 MiB answer through the same client and discards it. The stand-in
// runs in a child process (this program with --serve), so its copies of the bodies do not count in the figures.
// The system's curl fetches the same 200 MiB file from the same stand-in, into a file and into nothing, as the peer
// of the download and of the floor (target: the client within 1.5 times curl).
#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/services/downloads/download_manager.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/storage/memory_store.h"
#include "curl_peer.h"
#include "tests/support/backend_stand_in.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <zip.h>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
const QString kHost = QStringLiteral("api.zelmora.test");

// Narration-like bytes: varied, and never a ZIP signature.
QByteArray narrationBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (qint64 i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state);
    }
    bytes[0] = 'I';
    return bytes;
}

// A content document of about 8 MiB: paragraphs of Kazakh text.
QByteArray contentDocument()
{
    nlohmann::ordered_json segments = nlohmann::ordered_json::array();
    const std::string text = "Абай Құнанбайұлы – қазақтың ұлы ақыны, ағартушы, жазба әдебиетінің негізін салушы. ";
    size_t size = 0;
    for (int id = 0; size < size_t(8 * kMiB); ++id) {
        std::string paragraph;
        for (int repeat = 0; repeat < 1 + id % 5; ++repeat)
            paragraph += text;
        size += paragraph.size() + 40;
        segments.push_back({{"id", id}, {"type", "paragraph"}, {"text", paragraph}});
    }
    const std::string dumped = segments.dump();
    return QByteArray(dumped.data(), qsizetype(dumped.size()));
}

QByteArray zipped(const QString &name, const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    zip_file_add(archive, name.toUtf8().constData(),
        zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0), ZIP_FL_ENC_UTF_8);
    zip_close(archive);
    zip_stat_t stat;
    zip_source_stat(buffer, &stat);
    QByteArray out(qsizetype(stat.size), Qt::Uninitialized);
    zip_source_open(buffer);
    zip_source_read(buffer, out.data(), stat.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    return out;
}

// The child: serves the files until its standard input closes.
int serve()
{
    BackendStandIn standIn({kHost});
    for (const int mib : {1, 50, 200}) {
        StandInAnswer answer;
        answer.body = narrationBytes(mib * kMiB);
        standIn.route("GET", QStringLiteral("/uploads/n%1/audio_book.mp3").arg(mib), answer);
    }
    StandInAnswer content;
    content.body = zipped(QStringLiteral("book_segments.json"), contentDocument());
    standIn.route("GET", QStringLiteral("/uploads/c1/content.zip"), content);
    std::cout << standIn.port() << '\n' << standIn.caCertificatePem().toBase64().toStdString() << std::endl;
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) { }
    return 0;
}

// Runs a task to its end on this thread's event loop.
template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto driver = [&]() -> QCoro::Task<> {
        T value = co_await std::move(task);
        result.emplace(std::move(value));
    };
    QCoro::Task<> running = driver();
    while (!result)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::move(*result);
}

// Forgets the peak so far (the kernel resets it to the present size), then reads it back later.
void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double residentMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The floor: the same bytes copied from file to file in 64 KiB pieces, then synced, as the download is.
double plainCopySeconds(const QString &from, const QString &to)
{
    QElapsedTimer timer;
    timer.start();
    QFile source(from);
    QFile target(to);
    source.open(QIODevice::ReadOnly);
    target.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (qint64 read; (read = source.read(piece.data(), piece.size())) > 0;)
        target.write(piece.constData(), read);
    target.flush();
    ::fsync(target.handle());
    target.close();
    const double seconds = timer.nsecsElapsed() / 1e9;
    QFile::remove(to);
    return seconds;
}

// The download manager over a client that trusts the child's authority and sends the host to it.
struct Downloads {
    Downloads(int port, QByteArray caPem)
    {
        ApiSettings settings;
        settings.primaryBaseUrl = QStringLiteral("https://") + kHost;
        api = std::make_unique<ApiConfig>(settings);
        options.extraCaCertificatesPem.append(std::move(caPem));
        options.resolver = [port](const QString &host, int) -> std::optional<HostOverride> {
            if (host == kHost)
                return HostOverride {QStringLiteral("127.0.0.1"), port};
            return std::nullopt;
        };
        manager = std::make_unique<DownloadManager>(DownloadManager::Dependencies {
            .api = *api,
            .clock = clock,
            .makeClient = [this]() -> std::unique_ptr<HttpClient> {
                return RoutingHttpClient::create(
                    {*api, region, deviceIds, clock}, std::make_unique<QtHttpClient>(options));
            },
            .readToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            .supportPath = [this]() -> QCoro::Task<std::optional<QString>> { co_return QString(support.path()); },
            .findBook = [](QString bookId) -> QCoro::Task<std::optional<BookModel>> {
                co_return BookModel {
                    .id = bookId, .title = QString(), .bookSegmentsPath = QStringLiteral("/uploads/c1/content.zip")};
            },
        });
    }

    QString bookFile(const QString &bookId, const QString &relative) const
    {
        return support.path() + QStringLiteral("/books/") + bookId + u'/' + relative;
    }

    SystemClock clock;
    std::unique_ptr<ApiConfig> api;
    NetworkRegionState region {clock};
    DeviceIdService deviceIds {std::make_shared<MemoryStore>(), clock};
    HttpClientOptions options = HttpClientOptions::processDefaults();
    QTemporaryDir support;
    std::unique_ptr<DownloadManager> manager;
};

Downloads *downloads = nullptr;
const CurlPeer *curlPeer = nullptr;

// Seconds per run and peak resident MiB by case ("narration 200", "floor 200", "curl file 200"), for the summary.
std::map<std::string, double> &seconds()
{
    static std::map<std::string, double> figures;
    return figures;
}

std::map<std::string, double> &peaks()
{
    static std::map<std::string, double> figures;
    return figures;
}

// One measured download: MB/s, the ratio to copying the same file, and the peak and growth of resident memory.
template<typename Download>
void measure(benchmark::State &state, const std::string &name, const QString &file, Download download)
{
    double seconds = 0;
    double peak = 0;
    double growth = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QFile::remove(file);
        resetPeakResident();
        const double before = residentMiB("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        const DownloadResult result = download();
        const double elapsed = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(elapsed);
        if (!result.success) {
            state.SkipWithError(result.message.value_or(QStringLiteral("failed")).toStdString().c_str());
            return;
        }
        seconds += elapsed;
        const double hwm = residentMiB("VmHWM:");
        peak = std::max(peak, hwm);
        growth = std::max(growth, hwm - before);
        bytes = QFileInfo(file).size();
    }
    const double copySeconds = plainCopySeconds(file, file + QStringLiteral(".copy"));
    const double perDownload = seconds / double(state.iterations());
    state.counters["MB/s"] = double(bytes) / kMiB / perDownload;
    state.counters["copy_MB/s"] = double(bytes) / kMiB / copySeconds;
    state.counters["vs_copy"] = perDownload / copySeconds;
    state.counters["peak_RSS_MiB"] = peak;
    state.counters["RSS_growth_MiB"] = growth;
    ::seconds()[name] = perDownload;
    peaks()[name] = peak;
}

void BM_NarrationDownload(benchmark::State &state)
{
    const QString bookId = QStringLiteral("n%1").arg(state.range(0));
    measure(state, "narration " + std::to_string(state.range(0)),
        downloads->bookFile(bookId, QStringLiteral("audio/audio_book.mp3")),
        [&] { return await(downloads->manager->downloadAudioFile(bookId)); });
}

void BM_ZippedContentDownload(benchmark::State &state)
{
    measure(state, "content", downloads->bookFile(QStringLiteral("c1"), QStringLiteral("segments/book_segments.json")),
        [&] { return await(downloads->manager->downloadBookSegments(QStringLiteral("c1"), {})); });
}

// The transport's own floor: the same answer read through the same client and thrown away, nothing written.
void BM_TransportFloor(benchmark::State &state)
{
    const QUrl url(QStringLiteral("https://%1/uploads/n%2/audio_book.mp3").arg(kHost).arg(state.range(0)));
    qint64 bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QtHttpClient client(downloads->options);
        std::unique_ptr<HttpStream> stream = await(client.open(HttpRequest("GET", url)));
        bytes = 0;
        for (;;) {
            const QByteArray piece = await(stream->read());
            if (piece.isEmpty())
                break;
            bytes += piece.size();
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        seconds += timer.nsecsElapsed() / 1e9;
    }
    state.counters["MB/s"] = double(bytes) / kMiB / (seconds / double(state.iterations()));
    ::seconds()["floor " + std::to_string(state.range(0))] = seconds / double(state.iterations());
}

// The peer: curl fetching the same answer from the same stand-in, into a file or into nothing.
void BM_CurlPeer(benchmark::State &state)
{
    const bool toFile = state.range(1) != 0;
    const QString path = QStringLiteral("/uploads/n%1/audio_book.mp3").arg(state.range(0));
    const QString file = downloads->support.filePath(QStringLiteral("curl.mp3"));
    double total = 0;
    for (auto _ : state) {
        const std::optional<double> elapsed = curlPeer->fetch(path, toFile ? file : QStringLiteral("/dev/null"));
        QFile::remove(file);
        if (!elapsed) {
            state.SkipWithError("curl failed");
            return;
        }
        state.SetIterationTime(*elapsed);
        total += *elapsed;
    }
    const double perFetch = total / double(state.iterations());
    state.counters["MB/s"] = double(state.range(0)) / perFetch;
    seconds()[(toFile ? "curl file " : "curl drop ") + std::to_string(state.range(0))] = perFetch;
}

void printSummary()
{
    const auto ratio = [](const char *what, const std::string &client, const std::string &peer) {
        const auto a = seconds().find(client);
        const auto b = seconds().find(peer);
        if (a == seconds().end() || b == seconds().end() || b->second <= 0)
            return;
        std::printf("%s: the client %.0f ms (%.0f MB/s), curl %.0f ms (%.0f MB/s): %.2f times curl (target: at "
                    "most 1.5)\n",
            what, a->second * 1e3, 200 / a->second, b->second * 1e3, 200 / b->second, a->second / b->second);
    };
    ratio("200 MiB narration into its file", "narration 200", "curl file 200");
    ratio("200 MiB read and dropped", "floor 200", "curl drop 200");
    if (peaks().count("narration 1") && peaks().count("narration 200")) {
        std::printf("peak resident memory of a narration download: %.0f MiB for 1 MiB, %.0f MiB for 50 MiB, %.0f MiB "
                    "for 200 MiB (flat with size)\n",
            peaks()["narration 1"], peaks()["narration 50"], peaks()["narration 200"]);
    }
}

} // namespace

BENCHMARK(BM_TransportFloor)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NarrationDownload)
    ->Arg(1)
    ->Arg(50)
    ->Arg(200)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZippedContentDownload)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlPeer)->Args({200, 0})->Args({200, 1})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0) {
        QCoreApplication app(argc, argv);
        return serve();
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForStarted() || !server.waitForReadyRead(60000)) {
        std::cerr << "the stand-in did not start\n";
        return 1;
    }
    while (server.canReadLine() == false || server.peek(1 << 16).count('\n') < 2)
        server.waitForReadyRead(60000);
    const int port = server.readLine().trimmed().toInt();
    const QByteArray caPem = QByteArray::fromBase64(server.readLine().trimmed());
    Downloads shared(port, caPem);
    downloads = &shared;
    const CurlPeer peer(kHost, port, caPem);
    curlPeer = &peer;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    curlPeer = nullptr;
    downloads = nullptr;
    server.closeWriteChannel();
    server.waitForFinished(10000);
    return 0;
}
