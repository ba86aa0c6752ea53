/*
 * Plays lessons through the real controller, HTTP client and media players against a local test
 * server, and checks what the server saw and what the player got. The fixture builds the
 * controller's hooks in sources() and the lesson in lessonWith(). The hooks reach the relay and
 * the error reporter through fixture pointers, so a test has to fill the pointer it relies on
 * before the controller runs that hook. Tests that play media run on the system clock and pump Qt
 * events by hand; the report test runs on the session's clock, which it can move forward.
 */
#include "app/controllers/courses/lesson_player_controller.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/players/media_stream_relay.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/platform/players/qt_video_player.h"
#include "app/platform/system/system_clock.h"
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/media/media_playback_headers.h"
#include "app/services/media/media_stream_access_probe.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace lesson_player_stream_test {
namespace {

const QString kVideoRoute = u"/api/MediaFile/31/stream"_s;
const QString kReportRoute = u"/api/AppErrorLog/submit"_s;

// One second of a test picture, MPEG-4 in an MP4 whose index comes first, written by ffmpeg.
QByteArray faststartMp4(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(u"lesson.mp4"_s);
    // A failed or slow run gives an empty array instead of an assertion here, so the caller has to
    // check the size.
    QProcess ffmpeg;
    // 160x120 is the size the playback test later expects of the decoded frame. With +faststart
    // the index is written ahead of the picture data, so a player can begin without first seeking
    // to the end of the file.
    ffmpeg.start(u"ffmpeg"_s,
        {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=10"_s, u"-t"_s, u"1"_s,
            u"-c:v"_s, u"mpeg4"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-movflags"_s, u"+faststart"_s, path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QCoro::Task<std::optional<ContentPlayModel>> noPlayInfo()
{
    co_return std::nullopt;
}

// Made before the session, whose configuration names the stand-in's address.
struct StandInFirst {
    BackendStandIn standIn;
};

// Bases are built in the order listed, so StandInFirst has its server ready before SessionStandIn
// receives settings that name it. Swapping the two would read standIn before it exists.
class LessonPlayerStreamTest : public testing::Test, protected StandInFirst, public SessionStandIn {
protected:
    LessonPlayerStreamTest()
        : SessionStandIn([this] {
            // This lambda is called on the spot while the bases are still being built, so it may
            // touch standIn but none of the members declared in this class.
            ApiSettings settings;
            settings.primaryBaseUrl = standIn.url(QString()).toString(QUrl::StripTrailingSlash);
            return settings;
        }())
    {
    }

    // Lambdas with captures here are plain functions that pass on a result, while those with
    // co_return capture nothing, so no coroutine depends on its closure staying alive. The relay
    // and reports pointers are read when a hook is called, not when it is made, so a test may fill
    // them before or after calling this.
    LessonPlayerController::Sources sources()
    {
        LessonPlayerStreamTest *self = this;
        LessonPlayerController::Sources made;
        made.playInfo = [](QString, QString) { return noPlayInfo(); };
        made.currentUser = []() -> QCoro::Task<std::optional<UserModel>> { co_return std::nullopt; };
        // Comes back at the server as "Bearer secret-token", which the video responder compares
        // word for word.
        made.authToken = []() -> QCoro::Task<std::optional<QString>> { co_return u"secret-token"_s; };
        made.enrollmentStatus = [](QString) -> QCoro::Task<EnrollmentStatusResponse> { co_return {}; };
        made.loadProgress
            = [](QString, QString) -> QCoro::Task<std::optional<MediaProgressEntry>> { co_return std::nullopt; };
        made.saveProgress = [](MediaProgressUpdate) -> QCoro::Task<> { co_return; };
        made.trackEvent = [](LessonPlayerEvent) -> QCoro::Task<> { co_return; };
        made.reportError = [self](LessonErrorReport report) -> QCoro::Task<bool> {
            ErrorReportingService::Options options;
            options.screen = report.screen;
            options.stackTrace = report.stackTrace;
            options.additionalInfo = ordered_json::object();
            for (const auto &[key, value] : report.additionalInfo)
                options.additionalInfo[key.toStdString()] = value.toStdString();
            return self->reports->reportError(report.message, report.type, std::move(options));
        };
        // The country given here is what the responder expects in X-Client-Country.
        made.playbackHeaders = [self](QUrl uri, std::optional<QString> token, QString userAgent) {
            return buildMediaPlaybackHeaders(std::move(uri), std::move(token), std::move(userAgent),
                {self->api, [] { return std::optional<QString>(u"KZ"_s); }, self->deviceIds});
        };
        made.openRelay = [self](QUrl source, HttpHeaders headers) { return self->relay->open(source, headers); };
        made.closeRelay = [self](QUrl relayed) { self->relay->close(relayed); };
        made.videoPlayers = QtVideoPlayer::factory(QtVideoPlayer::SoundOnly::Accept);
        made.sanitize = [](const QString &text) { return text; };
        made.primaryBaseUrl = api.primaryBaseUrl();
        made.regionalHttpBase = u"http://203.0.113.10"_s;
        return made;
    }

    // With no media file id, and no contentUrl added by the test, the lesson has nothing to play;
    // the failure report test gets its error that way.
    LessonPlayerOpening lessonWith(std::optional<QString> mediaFileId)
    {
        LessonPlayerOpening opening;
        opening.courseId = u"c1"_s;
        opening.content.contentId = u"l1"_s;
        opening.content.title = u"Кіріспе"_s;
        opening.content.contentType = u"Video"_s;
        opening.content.mediaFileId = std::move(mediaFileId);
        return opening;
    }

    // Declared before the relay that is built on it, so it is destroyed after the relay.
    SystemClock relayClock;
    std::unique_ptr<MediaStreamRelay> relay;
    FakeHttpClient noUsers;
    std::unique_ptr<ErrorReportingService> reports;
};

TEST_F(LessonPlayerStreamTest, AFaststartVideoServedOnlyInRangesWithTheHeadersReachesItsFirstFrame)
{
    // A machine without ffmpeg skips the test; one where ffmpeg runs but fails is caught by the
    // size check below.
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
        GTEST_SKIP() << "the ffmpeg program is not installed";
    QTemporaryDir folder;
    const QByteArray mp4 = faststartMp4(folder);
    ASSERT_GT(mp4.size(), 1000);
    // Refuses a request without a byte range or without any header only the relay can add.
    standIn.routeResponder("GET", kVideoRoute, [mp4](const StandInRequest &request) {
        // Headers are checked before the range, so a 401 points to a missing or wrong header, and
        // a 403 means the headers were right but no range was asked for.
        const bool complete = request.headers.value("Authorization") == "Bearer secret-token"
            && request.headers.value("X-Client-Country") == "KZ" && request.headers.contains("X-Device-ID")
            && request.headers.value("User-Agent") == "Zelmora/1.0 (Qt Video Player)";
        if (!complete)
            return StandInAnswer::text("sign in", 401);
        if (!request.headers.contains("Range"))
            return StandInAnswer::text("ranges only", 403);
        StandInAnswer answer;
        answer.body = mp4;
        answer.headers.set("Content-Type", "video/mp4");
        answer.acceptRanges = true;
        return answer;
    });
    const HttpClientOptions options = standIn.clientOptions();
    // The factory holds its own copy of the options and builds a new client on each call.
    relay = std::make_unique<MediaStreamRelay>(relayClock,
        MediaStreamRelay::Dependencies {
            [options] { return std::make_unique<QtHttpClient>(options); }, u"http://203.0.113.10"_s});

    SystemClock system;
    auto controller = std::make_shared<LessonPlayerController>(sources(), system, lessonWith(u"31"_s));
    RunTaskOptions patient;
    patient.quietLimit = 30s;
    runTask(system, controller->initializePlayer(), patient);
    // Both checks must stop the test on failure, because the lines below use videoPlayer() without
    // testing it.
    ASSERT_FALSE(controller->hasError()) << controller->errorDetails().toStdString();
    ASSERT_TRUE(controller->shouldUseVideoPlayer());
    // The end of initializePlayer() does not promise a decoded picture, so events are pumped until
    // a frame arrives. After 30 seconds the loop gives up, and the size check then fails on the
    // null frame.
    QDeadlineTimer limit(30000);
    while (controller->videoPlayer()->currentFrame().isNull() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(controller->videoPlayer()->currentFrame().size(), QSize(160, 120));
    EXPECT_EQ(controller->videoPlayer()->videoSize(), QSize(160, 120));
    controller->dispose();
    // This loop would also pass on an empty list; the frame checked above is what shows that the
    // video was really served.
    for (const StandInRequest &request : standIn.requests("GET", kVideoRoute))
        EXPECT_TRUE(request.headers.contains("Range"));
}

// Sends a real POST through the error reporter, then tries again one second before the five
// minutes are over. Time for the limit comes from the session's clock, so nothing waits for real
// minutes.
TEST_F(LessonPlayerStreamTest, AFailureReportReachesTheErrorLogOncePerFiveMinutes)
{
    standIn.route("POST", kReportRoute, StandInAnswer::json("{}", 201));
    ErrorReportingService::Context context {api.primaryBaseUrl(), clock, {u"1.0 (1)"_s, u"Linux"_s, u"PC"_s, u"6.1"_s}};
    auto transport = std::make_unique<QtHttpClient>(standIn.clientOptions());
    // The service takes ownership of the client, so this plain pointer is kept to ask about
    // running requests. It must not be used once reports is reset.
    QtHttpClient *platform = transport.get();
    reports = std::make_unique<ErrorReportingService>(context, std::move(transport), userServiceOver(noUsers));
    auto controller = std::make_shared<LessonPlayerController>(sources(), clock, lessonWith(std::nullopt));
    runTask(clock, controller->initializePlayer());
    ASSERT_TRUE(controller->hasError());
    RunTaskOptions patient;
    // Network work does not follow the test clock, so the run is told that something is still
    // pending while a request is active.
    patient.outsideWorkPending = [platform] { return platform->activeRequestCount() > 0; };
    runTask(clock, controller->sendErrorReport(), patient);
    const std::vector<StandInRequest> sent = standIn.requests("POST", kReportRoute);
    ASSERT_EQ(sent.size(), 1u);
    const ordered_json body = ordered_json::parse(sent[0].body.toStdString());
    EXPECT_EQ(body["errorType"], "PlayerError");
    // additionalInfo travels as a string that itself holds JSON, hence the second parse.
    const ordered_json info = ordered_json::parse(body["additionalInfo"].get<std::string>());
    for (const char *key : {"courseId", "contentId", "contentTitle", "contentType", "videoUrl", "mediaFileId"})
        EXPECT_TRUE(info.contains(key)) << key;
    // An absent address is reported as the word "empty", so the key is still there.
    EXPECT_EQ(info["videoUrl"], "empty");

    // 299 of the 300 seconds have passed, so the second send must add no request and the count
    // stays at 1.
    clock.advance(299s);
    runTask(clock, controller->sendErrorReport(), patient);
    EXPECT_EQ(standIn.requests("POST", kReportRoute).size(), 1u);
}

// The lesson page closed while its audio loads: the run's waits end, its relay path goes, and nothing reads the
// player after that (the sanitized build once reported such a read from the audio watch page).
TEST_F(LessonPlayerStreamTest, LeavingTheLessonWhileItsAudioLoadsEndsTheRunQuietly)
{
    QTemporaryDir folder;
    const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / "lesson.wav";
    writePcm16Wav(path, pcm16Tone(2.0, 22050), 22050);
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    const auto gate = std::make_shared<StandInGate>();
    StandInAnswer held;
    // 44 bytes is the length of a plain PCM WAV header. The answer is cut there and held at the
    // samples, so loading has begun but cannot finish until the gate opens.
    held.pieces = {wav.left(44), wav.mid(44)};
    held.headers.set("Content-Type", "audio/wav");
    held.gate = gate;
    held.holdAtPiece = 1;
    const QString route = u"/uploads/lessons/Кіріспе.wav"_s;
    standIn.route("GET", route, held);
    const HttpClientOptions options = standIn.clientOptions();
    relay = std::make_unique<MediaStreamRelay>(relayClock,
        MediaStreamRelay::Dependencies {
            [options] { return std::make_unique<QtHttpClient>(options); }, u"http://203.0.113.10"_s});

    SystemClock system;
    LessonPlayerController::Sources made = sources();
    // Declared before the controller because the hook below writes to it by reference.
    QStringList closed;
    made.closeRelay = [this, &closed](QUrl relayed) {
        closed << relayed.toString();
        relay->close(relayed);
    };
    made.streamProbe = [options, &system] {
        return std::make_unique<MediaStreamAccessProbe>(std::make_unique<QtHttpClient>(options), system);
    };
    made.audioPlayers = QtAudioPlayer::factory(system, 20s);
    LessonPlayerOpening opening = lessonWith(std::nullopt);
    opening.content.contentType = u"Audio"_s;
    opening.content.contentUrl = standIn.url(route).toString();
    auto controller = std::make_shared<LessonPlayerController>(made, system, opening);
    // The task starts at once and is kept rather than awaited, so the test can act while loading
    // is under way.
    QCoro::Task<> running = controller->initializePlayer();
    QDeadlineTimer limit(20000);
    // Leaving only makes sense once the server has reached the held piece; before that the audio
    // would not yet be loading.
    while (!gate->isReached() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(gate->isReached());
    controller->dispose(); // the page goes
    RunTaskOptions patient;
    patient.quietLimit = 20s;
    // The gate is still shut here, so the run can end only because of dispose(), not because the
    // audio arrived.
    runTask(system, std::move(running), patient);
    EXPECT_EQ(closed.size(), 1);
    // Lets the held samples go while the controller and relay still exist, so late data is handled
    // inside the test, where a bad read would show.
    gate->open();
    runPendingEvents();
}

} // namespace
} // namespace lesson_player_stream_test
