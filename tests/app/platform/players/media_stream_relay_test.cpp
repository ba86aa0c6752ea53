#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/players/media_stream_relay.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/platform/players/qt_video_player.h"
#include "app/platform/system/system_clock.h"
#include "app/services/media/media_playback_headers.h"
#include "app/services/server_access/device_id_service.h"
#include "app/storage/memory_store.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/network_task.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace media_stream_relay_test {
namespace {

// Tests that hold an answer back use ids 8, 9 and 10 instead, so the header check on this route
// stays in force.
const QString kRoute = u"/api/mediafile/7/stream"_s;

// Two seconds of a 440 Hz tone, 8 kHz mono 16-bit, written by sox.
QByteArray soxWav(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(u"tone.wav"_s);
    QProcess sox;
    sox.start(u"sox"_s,
        {u"-n"_s, u"-r"_s, u"8000"_s, u"-c"_s, u"1"_s, u"-b"_s, u"16"_s, path, u"synth"_s, u"2"_s, u"sine"_s,
            u"440"_s});
    // waitForFinished is also false when the program could not start. Each failure ends as an
    // empty array, which SetUp's size check turns into a failed test.
    if (!sox.waitForFinished(30000) || sox.exitCode() != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MediaStreamRelayTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT in SetUp keeps the test body from running, so no test meets a
        // null relay.
        if (QStandardPaths::findExecutable(u"sox"_s).isEmpty())
            GTEST_SKIP() << "the sox program is not installed";
        wav = soxWav(folder);
        // Two seconds at 8000 samples of 2 bytes are 32000 bytes, and the WAV header comes on top,
        // so a complete file is strictly larger.
        ASSERT_GT(wav.size(), 32000);
        // Refuses a request that lacks any header the player cannot send by itself.
        standIn.routeResponder("GET", kRoute, [this](const StandInRequest &request) {
            // X-Device-ID is checked for presence only, the other three by value.
            const bool complete = request.headers.value("Authorization") == "Bearer secret-token"
                && request.headers.value("X-Client-Country") == "KZ" && request.headers.contains("X-Device-ID")
                && request.headers.value("User-Agent") == "Zelmora/1.0 (Qt Audio Player)";
            if (!complete)
                return StandInAnswer::text("sign in", 401);
            StandInAnswer answer;
            answer.body = wav;
            answer.headers.set("Content-Type", "audio/wav");
            answer.acceptRanges = true;
            return answer;
        });
        // The short first limit keeps the rows that never finish their request head down to half a
        // second each.
        relay = makeRelay(std::chrono::milliseconds(500), std::chrono::seconds(15));
        ASSERT_GT(relay->port(), 0);
    }

    // headLimit bounds how long a client may take to send its request head (408 after that),
    // answerLimit how long the server may hold back its answer (504 after that).
    std::unique_ptr<MediaStreamRelay> makeRelay(
        std::chrono::milliseconds headLimit, std::chrono::milliseconds answerLimit)
    {
        // Captured by value below, because the relay keeps the client factory after this function
        // has returned.
        const HttpClientOptions options = standIn.clientOptions();
        return std::make_unique<MediaStreamRelay>(relayClock,
            MediaStreamRelay::Dependencies {[options] { return std::make_unique<QtHttpClient>(options); },
                u"http://203.0.113.10"_s, headLimit, answerLimit});
    }

    // The headers the audio watch screen builds for a signed-in viewer in Kazakhstan.
    HttpHeaders playbackHeaders(const QUrl &source)
    {
        ApiSettings settings;
        settings.primaryBaseUrl = standIn.url(QString()).toString(QUrl::StripTrailingSlash);
        const ApiConfig api(settings);
        DeviceIdService deviceIds(std::make_shared<MemoryStore>(), clock);
        // Run to its end here, while the local api and deviceIds passed to it still exist. The
        // store is new on each call, so no device id carries over from an earlier one.
        return runTask(clock,
            buildMediaPlaybackHeaders(source, u"secret-token"_s, mediaUserAgents::audioPlayer,
                {api, [] { return std::optional<QString>(u"KZ"_s); }, deviceIds}));
    }

    // What a player would ask the relay.
    static HttpResponse ask(const QUrl &url, std::optional<QByteArray> range = std::nullopt)
    {
        // Carries no session header, so a 200 through this helper means that the relay supplied
        // them.
        HttpHeaders headers;
        if (range)
            headers.set("Range", *range);
        QtHttpClient client;
        return runNetworkTask(client.get(url, headers));
    }

    // Drives only the header-building tasks. Players and the relay run on a SystemClock.
    FakeClock clock;
    QTemporaryDir folder;
    QByteArray wav;
    BackendStandIn standIn;
    // Real time, since the relay's limits must run out while the test thread is blocked in a
    // socket wait.
    SystemClock relayClock;
    std::unique_ptr<MediaStreamRelay> relay;
};

TEST_F(MediaStreamRelayTest, ForwardsThePlayersRequestsWithThePlaybackHeaders)
{
    const QUrl source = standIn.url(kRoute);
    ASSERT_EQ(standIn.requests().size(), 0u);
    const std::optional<QUrl> relayed = relay->open(source, playbackHeaders(source));
    ASSERT_TRUE(relayed);
    EXPECT_EQ(relayed->host(), u"127.0.0.1"_s);
    EXPECT_GE(relayed->path().size(), 60); // an unguessable path
    // The same source opened twice gets two paths, so closing one player's path need not touch
    // another's.
    EXPECT_NE(relay->open(source, playbackHeaders(source))->path(), relayed->path());

    const HttpResponse whole = ask(*relayed);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, wav);
    EXPECT_EQ(whole.headers.value("Content-Type"), "audio/wav");

    // Both ends of a byte range are included: 16000 to 16099 is 100 bytes, hence mid(16000, 100)
    // below.
    const HttpResponse seek = ask(*relayed, "bytes=16000-16099");
    EXPECT_EQ(seek.status, 206);
    EXPECT_EQ(seek.body, wav.mid(16000, 100));
    EXPECT_EQ(seek.headers.value("Content-Range"), u"bytes 16000-16099/%1"_s.arg(wav.size()).toLatin1());
    const std::vector<StandInRequest> sent = standIn.requests("GET", kRoute);
    // One request for the whole file and one for the seek, so index 1 is the seek.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].headers.value("Range"), "bytes=16000-16099");
    EXPECT_EQ(sent[1].headers.value("Authorization"), "Bearer secret-token");

    // Without the relay the stand-in refuses the player.
    QtHttpClient bare(standIn.clientOptions());
    EXPECT_EQ(runNetworkTask(bare.get(source)).status, 401);

    QUrl guessed = *relayed;
    // Swaps only the last character, so the length stays the same and the path surely differs: a
    // final 0 becomes 1, anything else becomes 0.
    guessed.setPath(relayed->path().chopped(1) + (relayed->path().endsWith(u'0') ? u'1' : u'0'));
    EXPECT_EQ(ask(guessed).status, 404);
    relay->close(*relayed);
    EXPECT_EQ(ask(*relayed).status, 404); // its player is gone
    // The whole file, the seek and the bare client make three. The relay answered both 404s
    // without asking the server.
    EXPECT_EQ(standIn.requests("GET", kRoute).size(), 3u);
}

TEST_F(MediaStreamRelayTest, RefusesWhatAPlayerMayNotOpenBeforeAnyRequest)
{
    // Another scheme, another host, no host at all, and the host accepted below but on port 8080:
    // each must be turned down by open itself.
    for (const char *address : {"file:///etc/passwd", "http://cdn.example.com/a.wav", "data:audio/wav;base64,AAAA",
             "https:///no-host.wav", "http://203.0.113.10:8080/a.wav"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(relay->open(QUrl(QString::fromLatin1(address)), {}));
    }
    // Accepted because makeRelay names this host in the relay's dependencies. Opening only hands
    // out a path, so the request log stays empty.
    EXPECT_TRUE(relay->open(QUrl(u"http://203.0.113.10/api/mediafile/7/stream"_s), {})); // the regional twin
    EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(MediaStreamRelayTest, TheAudioPlayerLoadsAStreamThroughTheRelay)
{
    const QUrl source = standIn.url(kRoute);
    const QUrl relayed = *relay->open(source, playbackHeaders(source));
    SystemClock system;
    RunTaskOptions patient;
    // Loading happens in real time inside Qt's media back end, so these waits get a generous
    // limit.
    patient.quietLimit = std::chrono::seconds(20);
    QtAudioPlayer player(system);
    const std::optional<std::chrono::milliseconds> duration = runTask(system, player.setUrl(relayed), patient);
    ASSERT_TRUE(duration);
    EXPECT_NEAR(double(duration->count()), 2000.0, 50.0);
    runTask(system, player.seek(std::chrono::milliseconds(1500)), patient);
    runTask(system, player.dispose(), patient);
    relay->close(relayed);
    // Every request the decoder made (it decides itself when a seek becomes a range request) carried the session.
    const std::vector<StandInRequest> sent = standIn.requests("GET", kRoute);
    // Without this the loop below would pass on an empty log.
    EXPECT_FALSE(sent.empty());
    for (const StandInRequest &request : sent)
        EXPECT_EQ(request.headers.value("Authorization"), "Bearer secret-token");
}

// A one-second 320 × 160 video by the ffmpeg program, fast-start so that the player needs no second request first.
QByteArray ffmpegMp4(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(u"clip.mp4"_s);
    QProcess ffmpeg;
    // Ten frames at 320x160 give an aspect ratio of exactly 2.0, which the test reads back. The -y
    // switch keeps ffmpeg from stopping at a question about overwriting.
    ffmpeg.start(u"ffmpeg"_s,
        {u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
            u"testsrc=size=320x160:rate=10"_s, u"-t"_s, u"1"_s, u"-c:v"_s, u"mpeg4"_s, u"-pix_fmt"_s, u"yuv420p"_s,
            u"-movflags"_s, u"+faststart"_s, path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(MediaStreamRelayTest, TheVideoPlayerPlaysAGeneratedMp4ThroughTheRelay)
{
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
        GTEST_SKIP() << "the ffmpeg program is not installed";
    const QByteArray mp4 = ffmpegMp4(folder);
    ASSERT_FALSE(mp4.isEmpty());
    const QString route = u"/uploads/videos/x.mp4"_s;
    // Takes the place of the fixture's responder for this route, with the video player's user
    // agent instead of the audio one.
    standIn.routeResponder("GET", route, [mp4](const StandInRequest &request) {
        if (request.headers.value("Authorization") != "Bearer secret-token"
            || request.headers.value("User-Agent") != "Zelmora/1.0 (Qt Video Player)")
            return StandInAnswer::text("sign in", 401);
        StandInAnswer answer;
        answer.body = mp4;
        answer.headers.set("Content-Type", "video/mp4");
        answer.acceptRanges = true;
        return answer;
    });
    const QUrl source = standIn.url(route);
    // The fixture's playbackHeaders would send the audio user agent, which the responder above
    // refuses, so the headers are built here.
    ApiSettings settings;
    settings.primaryBaseUrl = standIn.url(QString()).toString(QUrl::StripTrailingSlash);
    const ApiConfig api(settings);
    DeviceIdService deviceIds(std::make_shared<MemoryStore>(), clock);
    const HttpHeaders headers = runTask(clock,
        buildMediaPlaybackHeaders(source, u"secret-token"_s, mediaUserAgents::videoPlayer,
            {api, [] { return std::optional<QString>(u"KZ"_s); }, deviceIds}));
    const QUrl relayed = *relay->open(source, headers);

    SystemClock system;
    RunTaskOptions patient;
    patient.quietLimit = std::chrono::seconds(20);
    QtVideoPlayer player(relayed);
    runTask(system, player.initialize(), patient);
    EXPECT_NEAR(player.aspectRatio(), 2.0, 0.01);
    // Declared before the subscription whose callback writes to it, so it outlives that callback.
    // Null frames are passed over, and the last real picture is kept.
    std::optional<QImage> frame;
    Subscription frames = player.onChanged([&player, &frame] {
        if (!player.currentFrame().isNull())
            frame = player.currentFrame();
    });
    player.play();
    // Half a second longer than the clip, in real time, so that the decoder has time to deliver a
    // frame.
    runTask(system, system.delay(std::chrono::milliseconds(1500)), patient);
    EXPECT_TRUE(frame.has_value()); // a decoded picture came through the relay
    runTask(system, player.dispose(), patient);
    relay->close(relayed);
    EXPECT_FALSE(standIn.requests("GET", route).empty());
}

// After a song played to its end, Qt stops it from inside the next setSource and reports it "loaded" there: the
// player must wait for the new stream, not play on that word (the songs tab then showed its pause button for ever
// over a stream that never opened).
TEST_F(MediaStreamRelayTest, TheAudioPlayerWaitsForTheNextStreamAfterOneThatEnded)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "no sound output: nothing plays to its end";
    const QUrl source = standIn.url(kRoute);
    SystemClock system;
    RunTaskOptions patient;
    patient.quietLimit = std::chrono::seconds(20);
    QtAudioPlayer player(system, std::chrono::seconds(30));
    const QUrl first = *relay->open(source, playbackHeaders(source));
    runTask(system, player.setUrl(first), patient);
    bool ended = false;
    // Latches: once Completed has been seen, later states do not reset the flag.
    const Subscription ending = player.onProcessingState([&ended](AudioPlayer::ProcessingState state) {
        ended = ended || state == AudioPlayer::ProcessingState::Completed;
    });
    runTask(system, player.play(), patient);
    // One 20-second budget for both loops below; time spent playing the first song is gone from
    // the wait for the gate.
    QDeadlineTimer limit(20000);
    // The player reports its state through the event loop, so the test must keep it turning, here
    // for up to 20 ms at a time.
    while (!ended && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);

    const auto gate = std::make_shared<StandInGate>();
    StandInAnswer held;
    held.body = wav;
    held.gate = gate;
    standIn.route("GET", u"/api/mediafile/10/stream"_s, held);
    // No headers are needed, since this route is a fixed answer that checks none.
    const QUrl next = *relay->open(standIn.url(u"/api/mediafile/10/stream"_s), {});
    // A QCoro task starts at the call, so the load is already under way while the loop below turns
    // events.
    QCoro::Task<std::optional<std::chrono::milliseconds>> loading = player.setUrl(next);
    while (!gate->isReached() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Delivers whatever the ended song still has queued, so that a false "loaded" would show in
    // the next check. With the gate shut, the new stream cannot have loaded.
    runPendingEvents();
    EXPECT_FALSE(loading.isReady()) << "the old song's end was taken for the new stream's load";
    gate->open();
    const std::optional<std::chrono::milliseconds> length = runTask(system, std::move(loading), patient);
    ASSERT_TRUE(length);
    EXPECT_NEAR(double(length->count()), 2000.0, 50.0);
    runTask(system, player.dispose(), patient);
}

// What a raw connection to the relay gets for the bytes it sends: the answer's first line, and the socket, still
// open or not. The relay's own thread answers while this one waits.
struct RawAnswer {
    // Without its line ending; empty when the connection failed or no full line came.
    QByteArray statusLine;
    // Held by the caller so that the connection stays open after rawAsk returns; dropping the
    // answer closes it.
    std::unique_ptr<QTcpSocket> socket;
};

RawAnswer rawAsk(int port, const QByteArray &head)
{
    RawAnswer answer {{}, std::make_unique<QTcpSocket>()};
    answer.socket->connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!answer.socket->waitForConnected(5000))
        return answer;
    // The write is only queued here and goes out during the wait below. An empty head sends
    // nothing and leaves a silent connection.
    answer.socket->write(head);
    QByteArray got;
    while (!got.contains("\r\n") && answer.socket->waitForReadyRead(5000))
        got += answer.socket->readAll();
    // With no line end, indexOf gives -1 and left(-1) is empty, so a partial line is never
    // reported.
    answer.statusLine = got.left(got.indexOf("\r\n"));
    return answer;
}

QByteArray requestHead(const QUrl &relayed, const QByteArray &extraLines)
{
    // Each of extraLines must bring its own line ending; the last one added here is the blank line
    // that ends the head.
    return "GET " + relayed.path().toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(relayed.port())
        + "\r\n" + extraLines + "\r\n";
}

// Nothing a player could not have sent goes on to the server: another host name, a range that is more than byte
// ranges, a request that never comes.
TEST_F(MediaStreamRelayTest, RefusesARequestItMustNotPassOn)
{
    const QUrl source = standIn.url(kRoute);
    const QUrl relayed = *relay->open(source, playbackHeaders(source));
    // The first four rows send a whole head and are refused with 400. The last two never send the
    // closing blank line, so they wait out the fixture's 500 ms head limit and get 408.
    const struct {
        const char *name;
        QByteArray head;
        QByteArray statusLine;
    } rows[] = {
        {"anotherHost", "GET " + relayed.path().toLatin1() + " HTTP/1.1\r\nHost: media.example:80\r\n\r\n",
            "HTTP/1.1 400 Bad Request"},
        {"noHost", "GET " + relayed.path().toLatin1() + " HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"aBareReturnInTheRange", requestHead(relayed, "Range: bytes=0-9\rX-Forwarded-For: 10.0.0.1\r\n"),
            "HTTP/1.1 400 Bad Request"},
        {"notBytes", requestHead(relayed, "Range: items=0-9\r\n"), "HTTP/1.1 400 Bad Request"},
        {"silent", QByteArray(), "HTTP/1.1 408 Request Timeout"},
        {"halfAHead", "GET " + relayed.path().toLatin1() + " HTTP/1.1\r\n", "HTTP/1.1 408 Request Timeout"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const RawAnswer answer = rawAsk(relay->port(), row.head);
        EXPECT_EQ(answer.statusLine, row.statusLine);
    }
    EXPECT_TRUE(standIn.requests("GET", kRoute).empty());
    // A list of byte ranges is legal and must arrive unchanged. Only the log matters here, so the
    // answer is dropped.
    rawAsk(relay->port(), requestHead(relayed, "Range: bytes=0-9, 20-29\r\n"));
    const std::vector<StandInRequest> passed = standIn.requests("GET", kRoute);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].headers.value("Range"), "bytes=0-9, 20-29");
}

// A server that holds its answer back is reported to the player within the relay's limit, and a closed path ends
// the answer under way at once, so a player let go of is never kept inside its back end by a slow server.
TEST_F(MediaStreamRelayTest, ASilentServerIsReportedAndAClosedPathEndsWhatItStillAnswers)
{
    const auto held = std::make_shared<StandInGate>();
    const QString silent = u"/api/mediafile/8/stream"_s;
    StandInAnswer never;
    never.body = wav;
    never.gate = held;
    standIn.route("GET", silent, never);
    // The fixture's relay waits 15 seconds for the server, longer than the 5 seconds rawAsk waits
    // for a line, so its 504 would come too late to be seen.
    const std::unique_ptr<MediaStreamRelay> brief = makeRelay(std::chrono::seconds(5), std::chrono::milliseconds(300));
    const QUrl toSilent = *brief->open(standIn.url(silent), {});
    EXPECT_EQ(rawAsk(brief->port(), requestHead(toSilent, {})).statusLine, "HTTP/1.1 504 Gateway Timeout");

    const auto midway = std::make_shared<StandInGate>();
    const QString slow = u"/api/mediafile/9/stream"_s;
    StandInAnswer halves;
    // Pieces count from zero: the first 4096 bytes go out and the rest waits at the gate, which
    // leaves the answer under way after its status line.
    halves.pieces = {wav.left(4096), wav.mid(4096)};
    halves.gate = midway;
    halves.holdAtPiece = 1;
    standIn.route("GET", slow, halves);
    const QUrl toSlow = *relay->open(standIn.url(slow), {});
    const RawAnswer answer = rawAsk(relay->port(), requestHead(toSlow, {}));
    EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK");
    relay->close(toSlow);
    // The state is checked first because waitForDisconnected returns false on a socket that is
    // already disconnected.
    EXPECT_TRUE(
        answer.socket->state() == QAbstractSocket::UnconnectedState || answer.socket->waitForDisconnected(5000));
    held->open();
    midway->open();
}

} // namespace
} // namespace media_stream_relay_test
