// Media uploads to the HTTPS loopback stand-in: files of 20 and 400 MiB through MediaUploadService's whole path
// (multipart form, TLS), the file part read from disk while it is sent. Each prints the growth of resident memory
// during the upload, which stays flat across sizes (the two within 10 MiB of each other), next to its peer, the
// peak resident memory of `curl -F` sending the same file to the same server. The stand-in runs in a child process
// (this program with --serve), so the bodies it receives do not count in the figures.
#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/services/media/media_upload_service.h"
#include "tools/stand_in/backend_stand_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iostream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The program plays two roles. The parent starts itself again as the server, reads the port and
// the CA certificate from the child's output, puts them into one Uploads object and runs the
// benchmarks against it. Both benchmarks take their files, port and certificate from that object
// through the global pointer, which must be set before they run. Closing the child's standard
// input at the end is what stops it.
constexpr qint64 kMiB = 1024 * 1024;
const QString kHost = QStringLiteral("api.zelmora.test");

// The child: answers every upload until its standard input closes.
int serve()
{
    BackendStandIn standIn({kHost});
    standIn.route("POST", QStringLiteral("/api/media/upload"), StandInAnswer::json(R"({"id":1})"));
    // The handshake main reads: the port on the first line, the certificate on the second. Base64
    // folds the many-line PEM into one line, and std::endl flushes, since output to a pipe would
    // otherwise stay in the buffer while the parent waits.
    std::cout << standIn.port() << '\n' << standIn.caCertificatePem().toBase64().toStdString() << std::endl;
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) { }
    return 0;
}

// Pumps the event loop until the task has delivered its value. A stored value is the one thing
// that ends the loop, so the task must finish with one.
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

// On Linux, writing 5 to clear_refs sets the process's peak (VmHWM) back to its present resident
// size. Without it a later upload would report the peak of an earlier one.
void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The field name includes its colon. For a line such as "VmRSS: 20480 kB" the name is cut off, the
// first word 20480 is taken and divided by 1024, giving 20. A missing field or unreadable file
// gives 0.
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

struct Uploads {
    Uploads(int port, QByteArray caPem)
        : port(port)
        , caPem(caPem)
    {
        ApiSettings settings;
        settings.primaryBaseUrl = QStringLiteral("https://") + kHost;
        api = std::make_unique<ApiConfig>(settings);
        // This empties the parameter, which hides the member of the same name; the file below is
        // therefore written from this->caPem, copied earlier.
        options.extraCaCertificatesPem.append(std::move(caPem));
        // Sends kHost to the child's port on the loopback while the URL keeps the host name; other
        // hosts get no override.
        options.resolver = [port](const QString &host, int) -> std::optional<HostOverride> {
            if (host == kHost)
                return HostOverride {QStringLiteral("127.0.0.1"), port};
            return std::nullopt;
        };
        QFile ca(folder.filePath(QStringLiteral("ca.pem")));
        ca.open(QIODevice::WriteOnly);
        ca.write(this->caPem);
    }

    // Creates the file on the first request for a size and returns the same one afterwards, so
    // both benchmarks send identical bytes.
    QString file(int mib)
    {
        const QString path = folder.filePath(QStringLiteral("clip-%1.mp4").arg(mib));
        if (QFile::exists(path))
            return path;
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        QByteArray piece(kMiB, Qt::Uninitialized);
        // Takes bits 24 to 31 of the product: i = 1 gives 158, i = 2 gives 316, which char cuts to
        // 60. i stays below 2^20, so the 64-bit product cannot overflow.
        for (qsizetype i = 0; i < piece.size(); ++i)
            piece[i] = char((i * 2654435761u) >> 24);
        // Writing one 1 MiB piece again and again keeps even the 400 MiB file out of this
        // process's memory.
        for (int i = 0; i < mib; ++i)
            out.write(piece);
        return path;
    }

    int port;
    QByteArray caPem;
    SystemClock clock;
    std::unique_ptr<ApiConfig> api;
    HttpClientOptions options = HttpClientOptions::processDefaults();
    QTemporaryDir folder;
};

Uploads *uploads = nullptr;

void BM_MediaUpload(benchmark::State &state)
{
    const QString path = uploads->file(int(state.range(0)));
    double growth = 0;
    for (auto _ : state) {
        MediaUploadService service({std::make_shared<QtHttpClient>(uploads->options), *uploads->api, uploads->clock, {}});
        MediaUploadRequest request;
        request.token = QStringLiteral("bench");
        request.filePath = path;
        request.fileName = QStringLiteral("clip.mp4");
        request.mediaType = QStringLiteral("video");
        // The order matters: reset the peak, read the baseline, then upload. A baseline of 50 MiB
        // and a peak of 58 give a growth of 8, and the largest growth of the iterations is
        // reported.
        resetPeakResident();
        const double before = residentMiB("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        const MediaVideoUploadResult result = await(service.uploadMedia(request));
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(result.mediaId);
        growth = std::max(growth, residentMiB("VmHWM:") - before);
    }
    state.counters["RSS_growth_MiB"] = growth;
}

// The peer: curl sending the same file as one form part; its peak resident memory as the system counts it.
void BM_CurlFormPeer(benchmark::State &state)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    const QString path = uploads->file(int(state.range(0)));
    const QString url = QStringLiteral("https://%1:%2/api/media/upload").arg(kHost).arg(uploads->port);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // execute blocks until curl exits. --resolve points the host name at the loopback, so curl
        // uses the same name in its URL as the service does.
        const int code = QProcess::execute(curl,
            {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("--cacert"),
                uploads->folder.filePath(QStringLiteral("ca.pem")), QStringLiteral("--resolve"),
                QStringLiteral("%1:%2:127.0.0.1").arg(kHost).arg(uploads->port), QStringLiteral("-F"),
                QStringLiteral("mediaFile=@") + path, url});
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (code != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    // This is the largest resident size among children already waited for, so the running server
    // is not in it. It never falls, which is why the 20 MiB case has to come before the 400 MiB
    // one.
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["curl_peak_RSS_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(BM_MediaUpload)->Arg(20)->Arg(400)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlFormPeer)->Arg(20)->Arg(400)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Checked before the benchmark library sees the arguments, so the child serves and never runs
    // a benchmark itself.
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
    // The output may arrive in parts, so wait until both lines are complete; they have to fit in
    // the 65536 bytes peeked at.
    while (server.canReadLine() == false || server.peek(1 << 16).count('\n') < 2)
        server.waitForReadyRead(60000);
    const int port = server.readLine().trimmed().toInt();
    const QByteArray caPem = QByteArray::fromBase64(server.readLine().trimmed());
    Uploads shared(port, caPem);
    uploads = &shared;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    uploads = nullptr;
    // Ends the read loop in serve, after which the child returns by itself; it gets ten seconds to
    // do so.
    server.closeWriteChannel();
    server.waitForFinished(10000);
    return 0;
}
