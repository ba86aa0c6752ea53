#include "app/config/api_settings.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/speech_models/encrypted_model_access.h"
#include "app/services/speech_models/encrypted_model_downloader.h"
#include "app/services/speech_models/model_background_download_exception.h"
#include "app/services/speech_models/model_background_downloader.h"
#include "app/utils/errors/format_error.h"
#include "tests/app/services/speech_models/model_archive_bytes.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Appears in the download path, the task id and the name of the destination file.
const QString kReleaseId = u"0123456789abcdef0123456789abcdef"_s;
const QString kDownloadPath = u"/api/downloads/models/download/"_s + kReleaseId;
// 32 MiB, the smallest size that is split into ranges; one byte less goes in a single request.
constexpr qint64 kRangedSize = 33554432;

// The archive's range i as the downloader must ask for it: floor(size * i / n) up to floor(size * (i + 1) / n).
QByteArray rangeHeader(qint64 size, int ranges, int index, qint64 held = 0)
{
    // Multiplying before dividing spreads the remainder over the ranges. For 33554432 bytes in 3,
    // range 1 starts at 11184810 and ends at 22369621 - 1 = 22369620, since the last byte of an
    // HTTP range is inclusive. Bytes already held move only the start: range 0 with 1000 held is
    // bytes=1000-11184809.
    const qint64 first = size * index / ranges;
    const qint64 last = size * (index + 1) / ranges - 1;
    return "bytes=" + QByteArray::number(first + held) + '-' + QByteArray::number(last);
}

// The body in one answer with its length, 200 to every request, ranges or not.
StandInAnswer wholeBody(QByteArray body)
{
    StandInAnswer answer;
    answer.body = std::move(body);
    return answer;
}

// Sorts as text, not by number; that is enough, as both sides of a comparison go through the same
// order.
QList<QByteArray> sorted(QList<QByteArray> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// The "Range" headers of the requests ("none" where there was none), in sorted order: ranges start together.
QList<QByteArray> rangeHeadersOf(const std::vector<StandInRequest> &requests)
{
    QList<QByteArray> headers;
    for (const StandInRequest &request : requests)
        headers.append(request.headers.value("Range").value_or("none"));
    return sorted(headers);
}

// Installs API settings for the process and puts the earlier ones back at the end, so cases do not
// affect one another. Each case gets its own server, client, clock and folder.
class EncryptedModelDownloaderTest : public testing::Test {
protected:
    // The current settings are saved in the initialiser list, before the body replaces them.
    EncryptedModelDownloaderTest()
        : m_previousSettings(ApiSettings::current())
    {
        ApiSettings settings;
        settings.primaryBaseUrl = u"https://api.zelmora.kz"_s;
        ApiSettings::install(settings);
        HttpClientOptions options;
        options.connectTimeout = 20s;
        options.idleTimeout = 20s;
        client = std::make_unique<QtHttpClient>(standIn.clientOptions(options));
    }
    ~EncryptedModelDownloaderTest() override { ApiSettings::install(m_previousSettings); }

    // Serves the archive at the download path, slicing ranges when asked.
    QByteArray serveArchive(qint64 size)
    {
        QByteArray body = modelArchiveBytes(size);
        StandInAnswer answer;
        answer.body = body;
        answer.acceptRanges = true;
        standIn.route("GET", kDownloadPath, answer);
        return body;
    }

    // Builds a transfer without starting it. Its progress callback writes to this fixture, and the
    // list is not cleared between transfers, so a case that runs several and reads progress must
    // clear it.
    EncryptedModelDownloader downloader(qint64 size, const QString &sha256)
    {
        EncryptedModelDownloader::Request request;
        request.destination = destination;
        request.sha256 = sha256;
        request.onProgress = [this](qint64 bytes) { progress.push_back(bytes); };
        request.downloadPath = kDownloadPath;
        request.sizeBytes = size;
        request.taskId = u"vospel_"_s + kReleaseId;
        request.statusLabel = u"Vospel ASR моделі жүктелуде…"_s;
        request.headers = {{"Authorization", "Bearer test-token"}, {"X-Device-ID", "dev_linux_1"}};
        return EncryptedModelDownloader(*client, clock, std::nullopt, request);
    }

    void download(qint64 size, const QString &sha256)
    {
        // Kept in a local because the coroutine works on this object until runTask returns.
        EncryptedModelDownloader transfer = downloader(size, sha256);
        RunTaskOptions options;
        // Real network traffic takes real time, which the fake clock cannot see. While a request
        // is active it counts as pending work, so the clock does not run ahead into a timeout.
        options.outsideWorkPending = [this] { return client->activeRequestCount() > 0; };
        options.quietLimit = 30s;
        runTask(clock, transfer.download(), options);
    }

    // The code of the transfer failure the download ends with; empty when it succeeds.
    QString failureCode(qint64 size, const QString &sha256)
    {
        // Catches transfer failures alone; any other exception, such as an HTTP timeout, passes
        // through and fails the case.
        try {
            download(size, sha256);
        } catch (const ModelBackgroundDownloadException &failure) {
            return failure.code();
        }
        return {};
    }

    // The same function the downloader names its folder by, so planted parts are found and
    // resumed.
    QString parts(int ranges, const QString &sha256) const
    {
        return EncryptedModelDownloader::partsFolder(destination, sha256, ranges);
    }

    ApiSettings m_previousSettings;
    // Declared before the client, so the client is destroyed first and does not outlive the server
    // it talks to.
    BackendStandIn standIn {{u"api.zelmora.kz"_s}};
    std::unique_ptr<QtHttpClient> client;
    FakeClock clock;
    QTemporaryDir dir;
    // Built from dir, which therefore has to be declared above it.
    QString destination = dir.filePath(kReleaseId + u".vspl"_s);
    std::vector<qint64> progress;
};

} // namespace

TEST_F(EncryptedModelDownloaderTest, FetchesAnArchiveBelow32MiBInOneRequestToThePrimaryServerOnly)
{
    const QByteArray body = serveArchive(kRangedSize - 1);
    const QString sha = sha256Of(body);
    download(body.size(), sha);

    EXPECT_EQ(readTestFile(destination), body);
    const std::vector<StandInRequest> requests = standIn.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, kDownloadPath);
    // A single request asks for the plain resource, with no range even for its full length.
    EXPECT_FALSE(requests[0].headers.contains("Range"));
    // Asks for the bytes uncompressed, so the received count can be held against the archive's
    // size and digest.
    EXPECT_EQ(requests[0].headers.value("Accept-Encoding"), "identity");
    EXPECT_EQ(requests[0].headers.value("Authorization"), "Bearer test-token");
    EXPECT_EQ(requests[0].headers.value("X-Device-ID"), "dev_linux_1");
    // Small archives use the folder for 3 ranges as well, and it must be gone after success.
    EXPECT_FALSE(QFileInfo::exists(parts(3, sha)));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), body.size());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(EncryptedModelDownloaderTest, Fetches32MiBInThreeExactRangesAndJoinsThem)
{
    const QByteArray body = serveArchive(kRangedSize);
    const QString sha = sha256Of(body);
    download(kRangedSize, sha);

    EXPECT_EQ(readTestFile(destination), body);
    // The ends are inclusive, so each range starts one past the last. Their lengths are 11184810,
    // 11184811 and 11184811, which add up to 33554432. The expected list is already in text order.
    EXPECT_EQ(rangeHeadersOf(standIn.requests()),
        QList<QByteArray>({"bytes=0-11184809", "bytes=11184810-22369620", "bytes=22369621-33554431"}));
    EXPECT_FALSE(QFileInfo::exists(parts(3, sha)));
    EXPECT_EQ(progress.back(), kRangedSize);
    // Ranges report concurrently, yet the total must never exceed the archive's size.
    EXPECT_TRUE(std::all_of(progress.begin(), progress.end(), [](qint64 bytes) { return bytes <= kRangedSize; }));
}

TEST_F(EncryptedModelDownloaderTest, Uses4RangesFrom128MiBUnlessA3RangeDownloadIsUnderWay)
{
    // Refused ranges keep the test small: only the requests and the parts folder are looked at.
    constexpr qint64 size = 134217728;
    // Every answer is a refusal, so no body is ever held against this digest; it only helps to
    // name the parts folder.
    const QString sha(64, u'a');
    standIn.route("GET", kDownloadPath, StandInAnswer::text("slow down", 429));
    // Four ranges of 33554432 bytes each are asked for, and all are refused.
    EXPECT_EQ(failureCode(size, sha), u"rate_limited"_s);
    EXPECT_EQ(rangeHeadersOf(standIn.requests()),
        sorted({rangeHeader(size, 4, 0), rangeHeader(size, 4, 1), rangeHeader(size, 4, 2), rangeHeader(size, 4, 3)}));
    EXPECT_TRUE(QFileInfo(parts(4, sha)).isDir()); // kept for the next attempt

    QDir(parts(4, sha)).removeRecursively();
    // An empty folder for 3 ranges is enough to mark a download under way. Switching to 4 would
    // change the range borders and make parts held for 3 useless.
    QDir().mkpath(parts(3, sha));
    standIn.clearRequests();
    EXPECT_EQ(failureCode(size, sha), u"rate_limited"_s);
    EXPECT_EQ(rangeHeadersOf(standIn.requests()),
        sorted({rangeHeader(size, 3, 0), rangeHeader(size, 3, 1), rangeHeader(size, 3, 2)}));
    EXPECT_FALSE(QFileInfo::exists(parts(4, sha)));
}

TEST_F(EncryptedModelDownloaderTest, ResumesAPartialRangeRestartsAnOverlongOneAndSkipsACompletePart)
{
    const QByteArray body = serveArchive(kRangedSize);
    const QString sha = sha256Of(body);
    // 22369621 - 11184810 = 11184811 bytes, the length of the middle range.
    const qint64 secondRangeLength = kRangedSize * 2 / 3 - kRangedSize / 3;
    writeTestFile(parts(3, sha) + u"/part-0.partial"_s, body.left(1000));
    // One byte more than the range can hold, so it cannot be a correct beginning of it and is
    // fetched from the start again.
    writeTestFile(parts(3, sha) + u"/part-1.partial"_s, QByteArray(secondRangeLength + 1, 'x'));
    // The name without .partial marks a finished part. It holds the last 11184811 bytes and needs
    // no request.
    writeTestFile(parts(3, sha) + u"/part-2"_s, body.mid(kRangedSize * 2 / 3));
    download(kRangedSize, sha);

    EXPECT_EQ(readTestFile(destination), body);
    // Two requests: the first range from byte 1000 on, and the whole middle range.
    EXPECT_EQ(rangeHeadersOf(standIn.requests()),
        sorted({rangeHeader(kRangedSize, 3, 0, 1000), rangeHeader(kRangedSize, 3, 1)}));
    ASSERT_GE(progress.size(), 2u);
    // The held bytes are reported before any request, then the complete part joins them; the overlong partial
    // counts as nothing.
    EXPECT_EQ(progress[0], 1000);
    // 1000 held bytes plus the finished part's 11184811 make 11185811.
    EXPECT_EQ(progress[1], 1000 + kRangedSize - kRangedSize * 2 / 3);
    EXPECT_EQ(progress.back(), kRangedSize);
}

TEST_F(EncryptedModelDownloaderTest, AServerIgnoringRangesGetsTheWholeArchiveInOneMoreRequest)
{
    const QByteArray body = modelArchiveBytes(kRangedSize);
    standIn.route("GET", kDownloadPath, wholeBody(body)); // 200 to every request
    download(kRangedSize, sha256Of(body));

    EXPECT_EQ(readTestFile(destination), body);
    // The three ranged requests are still sent; their 200 answers start at byte 0 and cannot serve
    // as parts, so one request without a range follows.
    EXPECT_EQ(rangeHeadersOf(standIn.requests()),
        sorted(
            {rangeHeader(kRangedSize, 3, 0), rangeHeader(kRangedSize, 3, 1), rangeHeader(kRangedSize, 3, 2), "none"}));
}

TEST_F(EncryptedModelDownloaderTest, AVerifiedDestinationEndsTheWorkWithoutARequest)
{
    const QByteArray body = modelArchiveBytes(100000);
    const QString sha = sha256Of(body);
    // The destination already holds the right bytes, as after a run that ended between joining and
    // tidying up.
    writeTestFile(destination, body);
    // Leftover parts are cleared even though nothing is downloaded.
    writeTestFile(parts(3, sha) + u"/part-0.partial"_s, "left over");
    download(body.size(), sha);

    EXPECT_TRUE(standIn.requests().empty());
    EXPECT_FALSE(QFileInfo::exists(parts(3, sha)));
    // Progress is reported once, at the full size, so a caller still sees the work complete.
    EXPECT_EQ(progress, std::vector<qint64> {100000});
}

TEST_F(EncryptedModelDownloaderTest, AWrongDigestLeavesNeitherPartsNorDestination)
{
    // One size for the single request and one for the ranges, as the two paths assemble the file
    // differently.
    for (const qint64 size : {qint64(4096), kRangedSize}) {
        SCOPED_TRACE(size);
        serveArchive(size);
        const QString wrongSha(64, u'e');
        // The body has the right length, so the failure can only come from the digest check after
        // the transfer.
        EXPECT_EQ(failureCode(size, wrongSha), u"checksum_mismatch"_s);
        // Parts kept here would be taken up by the next attempt and fail the same way again.
        EXPECT_FALSE(QFileInfo::exists(parts(3, wrongSha)));
        EXPECT_FALSE(QFileInfo::exists(destination));
    }
}

TEST_F(EncryptedModelDownloaderTest, RefusedAndWrongAnswersFailWithTheirCodes)
{
    constexpr qint64 size = 4096;
    const QByteArray body = modelArchiveBytes(size);
    const QString sha = sha256Of(body);
    // Sends the body in pieces, so a wrong length shows only as the bytes arrive, unlike the row
    // where the declared length is already wrong.
    const auto chunked = [](QList<QByteArray> pieces) {
        StandInAnswer answer;
        answer.pieces = std::move(pieces);
        return answer;
    };
    // The target is on the same host, so a client that followed it would show up as a second
    // request.
    StandInAnswer redirect = StandInAnswer::text("moved", 302);
    redirect.headers.set("Location", "https://api.zelmora.kz/elsewhere");
    const struct {
        const char *name;
        StandInAnswer answer;
        QString code;
        bool partsKept;
    } rows[] = {
        {"unauthorised", StandInAnswer::text("no", 401), u"auth_required"_s, true},
        {"forbidden", StandInAnswer::text("no", 403), u"auth_required"_s, true},
        {"tooManyRequests", StandInAnswer::text("later", 429), u"rate_limited"_s, true},
        {"serverError", StandInAnswer::text("oops", 500), u"download_failed"_s, true},
        {"redirectNotFollowed", redirect, u"download_failed"_s, true},
        {"declaredLengthWrong", wholeBody(body + "x"), u"size_mismatch"_s, false},
        {"bodyRunsPast", chunked({body, "overlong"}), u"size_mismatch"_s, false},
        {"bodyEndsEarly", chunked({body.left(1000)}), u"download_failed"_s, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        standIn.route("GET", kDownloadPath, row.answer);
        EXPECT_EQ(failureCode(size, sha), row.code);
        // Parts stay after a refusal or an early end, where a later attempt can go on, and go
        // after a size mismatch, where the bytes do not belong to this archive.
        EXPECT_EQ(QFileInfo::exists(parts(3, sha)), row.partsKept);
        EXPECT_FALSE(QFileInfo::exists(destination));
        EXPECT_EQ(standIn.requests().size(), 1u); // nothing followed, nothing retried
        // All rows share one digest and so one folder; without this the next row would resume from
        // the last one's bytes.
        QDir(parts(3, sha)).removeRecursively();
    }
}

TEST_F(EncryptedModelDownloaderTest, AWrongContentRangeOrA416FallsBackToTheWholeArchive)
{
    const QByteArray body = modelArchiveBytes(kRangedSize);
    StandInAnswer wrongRange = StandInAnswer::text("x", 206);
    // Claims byte 0 alone, which is not what any of the three ranges asked for, although the
    // status 206 looks right.
    wrongRange.headers.set("Content-Range", "bytes 0-0/" + QByteArray::number(kRangedSize));
    const StandInAnswer unsatisfiable = StandInAnswer::text({}, 416);
    // Ranges start together, so which one gets which bad answer is open; the fourth answer goes to
    // the request without a range, sent after them.
    standIn.routeSequence("GET", kDownloadPath, {wrongRange, unsatisfiable, wrongRange, wholeBody(body)});
    download(kRangedSize, sha256Of(body));

    EXPECT_EQ(readTestFile(destination), body);
    EXPECT_EQ(rangeHeadersOf(standIn.requests()),
        sorted(
            {rangeHeader(kRangedSize, 3, 0), rangeHeader(kRangedSize, 3, 1), rangeHeader(kRangedSize, 3, 2), "none"}));
}

TEST_F(EncryptedModelDownloaderTest, WaitsOnTheClock30SecondsForAnAnswerAnd60ForEachPiece)
{
    const QByteArray body = modelArchiveBytes(4096);
    const QString sha = sha256Of(body);
    // A partialBytes of -1 means that no partial file exists. Held at piece 0 the server sends
    // nothing; held at piece 1 it has sent the first 1000 bytes.
    const struct {
        const char *name;
        int holdAtPiece;
        std::chrono::seconds limit;
        qint64 partialBytes;
    } rows[] = {{"silentServer", 0, 30s, -1}, {"stalledBody", 1, 60s, 1000}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto gate = std::make_shared<StandInGate>();
        StandInAnswer answer;
        answer.pieces = {body.left(1000), body.mid(1000)};
        answer.gate = gate;
        answer.holdAtPiece = row.holdAtPiece;
        standIn.route("GET", kDownloadPath, answer);
        // The wait condition below reads the last progress value, so reports from an earlier row
        // must not count.
        progress.clear();
        EncryptedModelDownloader transfer = downloader(body.size(), sha);
        // The fake clock moves only once the server holds its answer and what it sent has been written; the
        // server thread's arrival at the gate reaches this thread as an event.
        QObject context;
        bool held = false;
        gate->whenReached(&context, [&held] { held = true; });
        RunTaskOptions options;
        // The stalled row also waits for 1000 reported bytes. Otherwise the clock could move
        // before they were written, and the limit would be measured from the wrong moment.
        options.outsideWorkPending
            = [&] { return !held || (row.partialBytes > 0 && (progress.empty() || progress.back() < 1000)); };
        const qint64 started = clock.steadyMicros();
        try {
            // Run directly and not through failureCode, because a timeout arrives as an HttpError
            // and not as a transfer failure with a code.
            runTask(clock, transfer.download(), options);
            ADD_FAILURE() << "the download did not time out";
        } catch (const HttpError &error) {
            EXPECT_EQ(error.kind(), HttpError::Kind::Timeout);
        }
        // Exact to the microsecond, 30000000 or 60000000, which is possible only because the clock
        // is fake.
        EXPECT_EQ(clock.steadyMicros() - started, std::chrono::microseconds(row.limit).count());
        // The single request collects its bytes under this name, and a timeout leaves them for a
        // later attempt.
        const QFileInfo partial(parts(3, sha) + u"/whole.partial"_s);
        EXPECT_EQ(partial.exists() ? partial.size() : -1, row.partialBytes);
        // Lets the server finish the held answer before the next row sets up its own gate.
        gate->open();
        QDir(parts(3, sha)).removeRecursively();
    }
}

TEST(EncryptedModelAccess, BuildsAddressesOnThePrimaryHttpsServerOnly)
{
    const QString path = u"/api/downloads/models/download/abc"_s;
    EXPECT_EQ(EncryptedModelAccess::primaryEndpoint(u"https://api.zelmora.kz"_s, path).toString(),
        u"https://api.zelmora.kz/api/downloads/models/download/abc"_s);
    // The port of the base address is kept, but its path is dropped: the download path starts at
    // the root.
    EXPECT_EQ(EncryptedModelAccess::primaryEndpoint(u"https://api.zelmora.kz:8443/base/"_s, path).toString(),
        u"https://api.zelmora.kz:8443/api/downloads/models/download/abc"_s);
    // 443 is the default for https and disappears from the address.
    EXPECT_EQ(EncryptedModelAccess::primaryEndpoint(u"https://api.zelmora.kz:443"_s, path).toString(),
        u"https://api.zelmora.kz/api/downloads/models/download/abc"_s);
    // Refused in turn for plain http, for credentials in the address, for a missing host and for a
    // missing scheme.
    for (const QString &base :
        {u"http://api.zelmora.kz"_s, u"https://user:pw@api.zelmora.kz"_s, u"https://"_s, u"api.zelmora.kz"_s}) {
        SCOPED_TRACE(base.toStdString());
        EXPECT_THROW(EncryptedModelAccess::primaryEndpoint(base, path), FormatError);
    }
    EXPECT_FALSE(ModelBackgroundDownloader::downloadToFile(
        QUrl(u"https://api.zelmora.kz/x"_s), u"/tmp/x"_s, {}, u"task"_s, u"label"_s, 1));
}
