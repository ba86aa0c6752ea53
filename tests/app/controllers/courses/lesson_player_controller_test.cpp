/*
 * Drives LessonPlayerController from opening to disposal against fake players, a fake HTTP client
 * and a fake clock, and checks the helpers that turn playback failures into messages and reports.
 * The fixture's fields are both inputs and records: a test sets answers, failures or gates, the
 * callbacks from sources() read them when called, and the controller's saves, events, relays and
 * notices are collected for the assertions. make() builds a controller with its page attached, and
 * played() also runs its initialization to the end. Answers, holds and swapped logs must be in
 * place before the run they are meant for. Tests that loop over rows share one fixture, so they
 * reset the records they look at.
 */
#include "app/controllers/courses/lesson_playback_failure.h"
#include "app/controllers/courses/lesson_player_controller.h"
#include "app/platform/http/http_client.h"
#include "app/platform/players/media_player_error.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/utils/async/completion_gate.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_video_player.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace lesson_player_controller_test {
namespace {

// The title is built from the id, which is how a test can foretell the text of the notice about
// the next lesson. The media file id stays unset, so without `videoUrl` the lesson has no address.
CourseContent lessonOf(const QString &id, const QString &type, std::optional<QString> videoUrl = {})
{
    CourseContent content;
    content.contentId = id;
    content.title = u"Сабақ "_s + id;
    content.contentType = type;
    content.videoUrl = std::move(videoUrl);
    return content;
}

// Fills just the raw JSON. Malformed text makes the parser throw, which fails the test at once.
ContentPlayModel playInfoOf(const char *raw)
{
    ContentPlayModel info;
    info.raw = ordered_json::parse(raw);
    return info;
}

// The callbacks made here hold a pointer to the fixture, so a run must be finished before the test
// ends. They read the fields at the time of the call, which lets a test change an answer between
// runs.
class LessonPlayerFixture : public testing::Test {
protected:
    using PlayInfoAnswer = std::function<std::optional<ContentPlayModel>()>;

    // The two player logs are handed over here rather than looked up at each call, so a test that
    // replaces a log must do so before make().
    LessonPlayerController::Sources sources()
    {
        LessonPlayerFixture *self = this;
        LessonPlayerController::Sources made;
        made.playInfo = [self](QString, QString) -> QCoro::Task<std::optional<ContentPlayModel>> {
            // The coroutine is a lambda without captures that takes the fixture as a parameter.
            // Parameters are copied into the coroutine frame, while captures stay in the lambda
            // object, which may be gone by the time the wait on the gate ends.
            return [](LessonPlayerFixture *self) -> QCoro::Task<std::optional<ContentPlayModel>> {
                // Noted before the gate and the failure, so asks that are held or fail are counted
                // too.
                self->playInfoTimesMs << self->clock.steadyMicros() / 1000;
                if (self->playInfoGate) {
                    // The local copy keeps the gate alive through the wait, even if the test puts
                    // another gate, or none, in the field meanwhile.
                    const std::shared_ptr<CompletionGate> gate = self->playInfoGate;
                    co_await gate->wait();
                }
                // Counts down, so a value of 3 makes the next three asks throw and the fourth
                // succeed. It is read after the gate, so a held ask can still fail.
                if (self->playInfoFailures > 0) {
                    --self->playInfoFailures;
                    throw std::runtime_error("play info unavailable");
                }
                co_return self->playInfo;
            }(self);
        };
        // There is no signed-in user, although the next callback does supply a token.
        made.currentUser = []() -> QCoro::Task<std::optional<UserModel>> { co_return std::nullopt; };
        made.authToken = []() -> QCoro::Task<std::optional<QString>> { co_return u"token"_s; };
        // The default status grants nothing, and the counter shows how often the controller turned
        // to the enrolment state.
        made.enrollmentStatus = [self](QString) -> QCoro::Task<EnrollmentStatusResponse> {
            ++self->enrollmentLoads;
            co_return EnrollmentStatusResponse {};
        };
        made.loadProgress
            = [self](QString, QString) -> QCoro::Task<std::optional<MediaProgressEntry>> { co_return self->resume; };
        // A QCoro task starts running when it is called, so the update is stored before the call
        // returns and a test can read `saves` straight after moving the position.
        made.saveProgress = [self](MediaProgressUpdate update) -> QCoro::Task<> {
            self->saves.push_back(std::move(update));
            co_return;
        };
        made.trackEvent = [self](LessonPlayerEvent event) -> QCoro::Task<> {
            self->events.push_back(std::move(event));
            co_return;
        };
        // Answering true stands for a report that was accepted, and leads to the success notice.
        made.reportError = [self](LessonErrorReport report) -> QCoro::Task<bool> {
            self->reports.push_back(std::move(report));
            co_return true;
        };
        // Passes on just the user agent the controller chose. That is what lets a test tell the
        // preflight's requests apart by this header.
        made.playbackHeaders = [](QUrl, std::optional<QString>, QString userAgent) -> QCoro::Task<HttpHeaders> {
            co_return HttpHeaders {{"User-Agent", userAgent.toUtf8()}};
        };
        // The controller gets a client object of its own from each of these callbacks, while
        // answers and requests stay together in the one fake behind them.
        made.preflightClient = [self] { return std::make_unique<SharedHttpClient>(self->http); };
        made.probeClient = [self] { return std::make_unique<SharedHttpClient>(self->http); };
        made.streamProbe = [self] {
            return std::make_unique<MediaStreamAccessProbe>(
                std::make_unique<SharedHttpClient>(self->http), self->clock);
        };
        // The relay address is the source itself. Player logs therefore show the original address,
        // and the lists of opened and closed relays can be compared directly.
        made.openRelay = [self](QUrl source, HttpHeaders) -> std::optional<QUrl> {
            self->relayed << source.toString();
            return source;
        };
        made.closeRelay = [self](QUrl relayUrl) { self->closedRelays << relayUrl.toString(); };
        // The hook collects the players as they are made, so a test can assert that none was
        // created, not merely that none was used.
        made.videoPlayers = FakeVideoPlayer::factory(
            videoLog, [self](const std::shared_ptr<FakeVideoPlayer> &player) { self->videoPlayers.push_back(player); });
        made.audioPlayers = FakeAudioPlayer::factory(audioLog, &clock);
        // Text passes through unchanged, so expected messages can hold the raw error text,
        // addresses included.
        made.sanitize = [](const QString &text) { return text; };
        made.primaryBaseUrl = u"https://api.test"_s;
        made.regionalHttpBase = u"http://203.0.113.10"_s;
        return made;
    }

    // Supplies a course id if the test gave none and sets the course title in any case. The page
    // is attached before the caller starts the run, so notices and page changes during
    // initialization are recorded too.
    std::shared_ptr<LessonPlayerController> make(LessonPlayerOpening opening)
    {
        if (opening.courseId.isEmpty())
            opening.courseId = u"c1"_s;
        opening.courseTitle = u"Абай"_s;
        auto controller = std::make_shared<LessonPlayerController>(sources(), clock, std::move(opening));
        LessonPlayerController::Page page;
        page.notify = [this](LessonPlayerNotice notice) { notices << notice.text; };
        // Moving to another lesson is just recorded, so the controller that asked for it stays
        // alive and can be driven further.
        page.replaceWith = [this](LessonPlayerOpening next) { replaced.push_back(std::move(next)); };
        controller->setPage(std::move(page));
        return controller;
    }

    // Returns after initialization has ended, in success or failure. Pauses between attempts pass
    // on the fake clock, so they cost no real time.
    std::shared_ptr<LessonPlayerController> played(CourseContent content)
    {
        LessonPlayerOpening opening;
        opening.content = std::move(content);
        std::shared_ptr<LessonPlayerController> controller = make(std::move(opening));
        runTask(clock, controller->initializePlayer());
        return controller;
    }

    // As the first member it is destroyed last, after the players that were made with its address.
    FakeClock clock;
    FakeHttpClient http;
    std::shared_ptr<FakeVideoPlayer::Log> videoLog = std::make_shared<FakeVideoPlayer::Log>();
    std::shared_ptr<FakeAudioPlayer::Log> audioLog = std::make_shared<FakeAudioPlayer::Log>();
    std::vector<std::shared_ptr<FakeVideoPlayer>> videoPlayers;
    // Left empty, the play information is absent and the run uses the lesson's own fields.
    std::optional<ContentPlayModel> playInfo;
    int playInfoFailures = 0;
    // Null means asks are answered without a wait.
    std::shared_ptr<CompletionGate> playInfoGate;
    // Steady time in milliseconds of each ask, so both the number of asks and the pauses between
    // them can be checked.
    QList<qint64> playInfoTimesMs;
    std::optional<MediaProgressEntry> resume;
    std::vector<MediaProgressUpdate> saves;
    std::vector<LessonPlayerEvent> events;
    std::vector<LessonErrorReport> reports;
    std::vector<LessonPlayerOpening> replaced;
    QStringList notices;
    QStringList relayed;
    QStringList closedRelays;
    int enrollmentLoads = 0;
};

// The asks come at 0, 300 and 900 ms. When the third fails too, the run carries on with the
// address held by the lesson itself.
TEST_F(LessonPlayerFixture, PlayInformationIsAskedThriceWithGrowingPausesThenTheRunGoesOn)
{
    // As many failures as there are asks, so none of them succeeds.
    playInfoFailures = 3;
    const qint64 startMs = clock.steadyMicros() / 1000;
    const auto controller = played(lessonOf(u"a1"_s, u"Audio"_s, u"https://media.test/a1.mp3"_s));
    ASSERT_EQ(playInfoTimesMs.size(), 3);
    EXPECT_EQ(playInfoTimesMs[0] - startMs, 0);
    EXPECT_EQ(playInfoTimesMs[1] - playInfoTimesMs[0], 300);
    EXPECT_EQ(playInfoTimesMs[2] - playInfoTimesMs[1], 600);
    EXPECT_TRUE(audioLog->calls.contains(u"setUrl https://media.test/a1.mp3"_s));
    EXPECT_FALSE(controller->hasError());
    EXPECT_TRUE(controller->initTimeline().contains(u"playInfo(fail)"_s));
    // 900 ms is 300 + 600: no further pause follows the last failed ask.
    EXPECT_TRUE(controller->initTimeline().endsWith(u"audioReady+900ms"_s));
}

// A reason made of blanks counts as missing. A denial is a state of its own, not an error, and it
// ends the run before a video player is touched.
TEST_F(LessonPlayerFixture, ServerDenialWithABlankReasonShowsTheDefaultText)
{
    playInfo = playInfoOf(R"({"hasAccess": false, "accessDenialReason": "   "})");
    const auto controller = played(lessonOf(u"v1"_s, u"Video"_s, u"https://media.test/v.mp4"_s));
    EXPECT_TRUE(controller->isAccessDenied());
    EXPECT_FALSE(controller->hasError());
    EXPECT_EQ(controller->accessDeniedMessage(), u"Бұл сабаққа рұқсат жоқ."_s);
    // The denied page needs the enrolment state to decide what to offer, and it is asked for once.
    EXPECT_EQ(enrollmentLoads, 1);
    EXPECT_TRUE(videoLog->calls.isEmpty());
}

// A media file id alone is enough to build an address. The failing rows differ in cause: no
// address, a scheme that is refused, and a sound address on a lesson kind that cannot be played.
TEST_F(LessonPlayerFixture, TheOneAddressIsChosenAndCheckedBeforeAnyPlayer)
{
    const struct {
        const char *name;
        CourseContent content;
        QString played; // empty: the run fails with `message`
        QString message;
    } rows[] = {
        {"onlyMediaFile",
            [] {
                CourseContent content = lessonOf(u"a1"_s, u"Audio"_s);
                content.mediaFileId = u"m7"_s;
                return content;
            }(),
            u"setUrl https://api.test/api/MediaFile/m7/stream"_s, {}},
        {"noAddress", lessonOf(u"a1"_s, u"Audio"_s), {},
            u"Медиа файл жүктелмеді: Exception: Медиа файл табылмады. Сабақ баптауын тексеріңіз."_s},
        {"fileScheme", lessonOf(u"v1"_s, u"Video"_s, u"file:///etc/passwd"_s), {},
            u"Медиа файл жүктелмеді: Exception: Медиа URL форматы дұрыс емес"_s},
        {"dataAudio", lessonOf(u"a1"_s, u"Audio"_s, u"data:audio/mpeg;base64,AAAA"_s), {},
            u"Медиа файл жүктелмеді: Exception: Медиа URL форматы дұрыс емес"_s},
        {"textLesson", lessonOf(u"t1"_s, u"text"_s, u"https://media.test/t"_s), {},
            u"Медиа файл жүктелмеді: Exception: Қолдау көрсетілмейтін медиа түрі: text"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The logs live as long as the fixture, so without clearing them a call from an earlier
        // row could satisfy a later one.
        audioLog->calls.clear();
        videoLog->calls.clear();
        relayed.clear();
        const auto controller = played(row.content);
        if (row.played.isEmpty()) {
            EXPECT_TRUE(controller->hasError());
            EXPECT_EQ(controller->errorMessage(), row.message);
            // The address is refused before a relay is opened for it.
            EXPECT_TRUE(relayed.isEmpty());
            EXPECT_TRUE(videoLog->calls.isEmpty());
            EXPECT_FALSE(audioLog->calls.contains(u"play"_s));
        } else {
            EXPECT_FALSE(controller->hasError());
            EXPECT_TRUE(audioLog->calls.contains(row.played)) << audioLog->calls.join(u" | "_s).toStdString();
        }
    }
}

// The gate keeps the first run waiting for play information while the second call comes in.
TEST_F(LessonPlayerFixture, ARetryDuringARunDoesNothing)
{
    playInfoGate = std::make_shared<CompletionGate>();
    LessonPlayerOpening opening;
    opening.content = lessonOf(u"a1"_s, u"Audio"_s, u"https://media.test/a1.mp3"_s);
    const auto controller = make(opening);
    // QCoro tasks run at once up to their first real wait, so this one is already waiting at the
    // gate when the next line starts another.
    QCoro::Task<> first = controller->initializePlayer();
    QCoro::Task<> second = controller->initializePlayer();
    // The second call has to finish while the gate is still shut. If it joined the first run or
    // began one of its own, it would be stuck here.
    runTask(clock, std::move(second));
    EXPECT_TRUE(controller->isInitializingPlayer());
    playInfoGate->open();
    runTask(clock, std::move(first));
    // One ask and one play show that the second call was dropped, not queued until the first had
    // ended.
    EXPECT_EQ(playInfoTimesMs.size(), 1);
    EXPECT_EQ(audioLog->count(u"play"_s), 1);
}

// The player is tried twice in every row, even where HEAD was answered with 403 or 404. Its
// failure is then explained by what the requests found: a status with a known meaning gives its
// own message, and otherwise the player's text is shown.
TEST_F(LessonPlayerFixture, AFailedVideoIsExplainedByItsStreamChecks)
{
    const QString video = u"https://media.test/v404/lesson.mp4"_s;
    const struct {
        const char *name;
        QString address;
        int head;
        // Empty means no ranged GET may be sent, as after a refused HEAD or for an HLS playlist.
        // In a partial answer, moov ahead of mdat is summed up as faststart, and mdat without moov
        // as moov-at-end.
        std::optional<FakeHttpAnswer> range;
        bool denied;
        QString message;
        // Just the end of the summary is compared, because that is where the rows differ.
        QString summaryEnd;
    } rows[] = {
        {"headForbidden", video, 403, std::nullopt, true, {}, u"type=unknown, length=unknown"_s},
        {"rangeIgnored", video, 200, FakeHttpAnswer::status(200, "whole file"), false,
            u"Видео сервері бөлшектеп жүктеуді (HTTP Range / 206) қолдамайды.\nСол себепті құрылғы плеері бұл видеоны "
            u"аша алмайды. Сервердегі ағын нүктесінде Range қолдауын қосу қажет."_s,
            u"; range=200; failed: LessonPlaybackError"_s},
        // The "404" in the address changes nothing: only answers' statuses count.
        {"faststart", video, 200,
            FakeHttpAnswer::status(
                206, QByteArray(24, 'x') + "ftypisom....moov....mdat", {{"Content-Range", "bytes 0-8191/90000"}}),
            false, u"Медиа файл жүктелмеді: cannot open lesson.mp4"_s,
            u"; range=206 (bytes 0-8191/90000); mp4=faststart"_s},
        {"moovAtEnd", video, 200, FakeHttpAnswer::status(206, "....ftypisom....mdat"), false,
            u"Медиа файл жүктелмеді: cannot open lesson.mp4"_s, u"; range=206; mp4=moov-at-end"_s},
        {"headMissing", video, 404, std::nullopt, false,
            u"Медиа файл табылмады\nФайл өшірілген немесе жылжыған болуы мүмкін"_s,
            u"length=unknown; failed: LessonPlaybackError"_s},
        {"hlsHasNoProbe", u"https://media.test/live/index.m3u8"_s, 200, std::nullopt, false,
            u"Медиа файл жүктелмеді: cannot open index.m3u8"_s, u"type=unknown, length=unknown"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QUrl address(row.address);
        videoLog->calls.clear();
        // The fake fails by file name, so the name is taken from the row's address.
        videoLog->failing = QStringList {address.fileName()};
        http.answer("HEAD", row.address, FakeHttpAnswer::status(row.head));
        if (row.range)
            http.answer("GET", row.address, *row.range);
        // The client's request list runs on across the rows, and this marks where the current row
        // begins.
        const qsizetype before = http.requests().size();
        const auto controller = played(lessonOf(u"v1"_s, u"Video"_s, row.address));
        // The first try and one retry.
        EXPECT_EQ(videoLog->count(u"initialize "_s + address.fileName()), 2);
        EXPECT_EQ(controller->isAccessDenied(), row.denied);
        EXPECT_EQ(controller->hasError(), !row.denied);
        if (!row.denied) {
            EXPECT_EQ(controller->errorMessage(), row.message);
        }
        EXPECT_TRUE(controller->videoPreflightSummary().endsWith(row.summaryEnd))
            << controller->videoPreflightSummary().toStdString();
        const auto sent = std::vector<HttpRequest>(http.requests().begin() + before, http.requests().end());
        const bool probed
            = std::any_of(sent.begin(), sent.end(), [](const HttpRequest &r) { return r.method == "GET"; });
        // Looks at the requests sent, not at the answers set up, since a GET answer from an
        // earlier row may still be registered for the same address.
        EXPECT_EQ(probed, row.range.has_value());
        for (const HttpRequest &request : sent) {
            // Range ends are inclusive, so 0-8191 asks for the first 8192 bytes. The other
            // requests are recognised by the preflight's user agent.
            if (request.method == "GET")
                EXPECT_EQ(request.headers.value("Range"), "bytes=0-8191");
            else
                EXPECT_EQ(request.headers.value("User-Agent"), "Zelmora/1.0 (Qt Video Preflight)");
        }
    }
}

// A file can open in the video player and still hold no picture. The video player is then disposed
// of and the same address goes to the audio player.
TEST_F(LessonPlayerFixture, AVideoWithoutAPictureSizePlaysAsAudio)
{
    // A default QSize is invalid, which stands for a stream without a picture.
    videoLog->size = QSize();
    const auto controller = played(lessonOf(u"v1"_s, u"Video"_s, u"https://media.test/v.mp4"_s));
    EXPECT_FALSE(controller->hasError());
    EXPECT_FALSE(controller->playAsVideo());
    EXPECT_EQ(controller->videoPlayer(), nullptr);
    EXPECT_TRUE(controller->hasAudioPlayer());
    EXPECT_TRUE(videoLog->calls.contains(u"dispose v.mp4"_s));
    EXPECT_TRUE(audioLog->calls.contains(u"setUrl https://media.test/v.mp4"_s));
    controller->audioDuration(600s);
    controller->audioPosition(100s);
    ASSERT_EQ(saves.size(), 1u);
    // Progress is saved under the kind that really plays, although the lesson itself is of type
    // Video.
    EXPECT_EQ(saves[0].contentType, u"audio"_s);
    EXPECT_EQ(saves[0].positionSeconds, 100);
}

// Covers the good path in order: relay, resume position, play and a single open event.
TEST_F(LessonPlayerFixture, AVideoThatOpensPlaysAtOnceAndResumes)
{
    videoLog->duration = 600s;
    resume = MediaProgressEntry {};
    // Two seconds before the end of a 600 s video. The position is pulled back to 600 - 5 = 595 s,
    // so the seek goes to 595000 ms rather than to a point where playback would end at once.
    resume->positionSeconds = 598;
    const auto controller = played(lessonOf(u"v1"_s, u"Video"_s, u"https://media.test/v.mp4"_s));
    EXPECT_TRUE(controller->shouldUseVideoPlayer());
    EXPECT_TRUE(videoLog->calls.contains(u"seek v.mp4 595000"_s));
    EXPECT_TRUE(videoLog->calls.contains(u"play v.mp4"_s));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventType, u"open"_s);
    EXPECT_EQ(events[0].contentType, u"video"_s);
    EXPECT_EQ(relayed, QStringList {u"https://media.test/v.mp4"_s});
    controller->setSpeed(1.5);
    EXPECT_TRUE(videoLog->calls.contains(u"rate v.mp4 1.5"_s));
}

// Both outcomes of the held open are tried, because a success could start playback and a failure
// could start the retry.
TEST_F(LessonPlayerFixture, LeavingWhileTheVideoOpensSavesNothingAndStartsNoRetry)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails" : "opens");
        videoLog->calls.clear();
        // Keeps the open pending, so the page can leave in the middle of it.
        videoLog->hold(u"v.mp4"_s);
        videoLog->failing = fails ? QStringList {u"v.mp4"_s} : QStringList {};
        http.answer("HEAD", u"https://media.test/v.mp4"_s, FakeHttpAnswer::status(404));
        events.clear();
        saves.clear();
        LessonPlayerOpening opening;
        opening.content = lessonOf(u"v1"_s, u"Video"_s, u"https://media.test/v.mp4"_s);
        auto controller = make(opening);
        QCoro::Task<> running = controller->initializePlayer();
        // Moving the clock by nothing lets work that is already due run, so the run has reached
        // the held open before the page is disposed of.
        clock.advance(0ms);
        controller->dispose();
        controller.reset(); // the page is gone; the run keeps what it needs
        // The open finishes after the test has given up its last reference to the controller, so
        // the run has to continue without help from outside.
        videoLog->release(u"v.mp4"_s);
        runTask(clock, std::move(running));
        // One try, where a failed video on a live page gets two.
        EXPECT_EQ(videoLog->count(u"initialize v.mp4"_s), 1);
        EXPECT_FALSE(videoLog->calls.contains(u"play v.mp4"_s));
        EXPECT_TRUE(videoLog->calls.contains(u"dispose v.mp4"_s));
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(saves.empty());
    }
}

// A run once went on after its page had closed: it made the player, opened a relay route carrying the token that
// no one closed, started playing and sent the open event.
TEST_F(LessonPlayerFixture, ARunThatOutlivesItsPageOpensNothingAndClosesWhatItOpened)
{
    const struct {
        const char *name;
        QString type;
        // Where the page closes: while the play information is asked for, or while the audio source loads.
        bool duringPlayInfo;
    } rows[] = {
        {"audioPlayInfo", u"Audio"_s, true}, {"videoPlayInfo", u"Video"_s, true}, {"audioLoading", u"Audio"_s, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // New logs instead of cleared ones also drop the holds and the created count of the row
        // before. They are set before make(), which passes them to the controller.
        audioLog = std::make_shared<FakeAudioPlayer::Log>();
        videoLog = std::make_shared<FakeVideoPlayer::Log>();
        videoPlayers.clear();
        relayed.clear();
        closedRelays.clear();
        events.clear();
        // The rows that close during play information wait at the gate; the last row has no gate
        // and waits in the held setUrl instead.
        playInfoGate = row.duringPlayInfo ? std::make_shared<CompletionGate>() : nullptr;
        if (!row.duringPlayInfo)
            audioLog->hold(u"setUrl"_s);
        LessonPlayerOpening opening;
        opening.content = lessonOf(u"l1"_s, row.type, u"https://media.test/l1"_s);
        auto controller = make(opening);
        QCoro::Task<> running = controller->initializePlayer();
        // Brings the run to its waiting point before the page closes.
        clock.advance(0ms);
        controller->dispose();
        controller.reset(); // the page is gone
        if (playInfoGate)
            playInfoGate->open();
        // Lets the held source load finish after the page has gone, so the run gets the chance to
        // play that it must not take.
        audioLog->release();
        runTask(clock, std::move(running));
        // Stopped this early, the run may not make a player or open a relay. In the remaining row
        // the audio player already exists by then.
        if (row.duringPlayInfo) {
            EXPECT_EQ(audioLog->created, 0);
            EXPECT_TRUE(videoPlayers.empty());
            EXPECT_TRUE(relayed.isEmpty());
        }
        // Comparing the lists also catches a route closed twice or in another order.
        EXPECT_EQ(closedRelays, relayed); // every route it opened is closed
        EXPECT_FALSE(audioLog->calls.contains(u"play"_s));
        EXPECT_TRUE(events.empty());
    }
}

// The id is percent-encoded, so slash, question mark, equals sign and hash become %2F, %3F, %3D
// and %23 and cannot start a new path segment, query or fragment. Dots are not changed by that
// encoding, so an id of two dots would still climb a level and is refused.
TEST_F(LessonPlayerFixture, TheMediaFileIdIsOneSegmentOfTheStreamAddress)
{
    const struct {
        const char *name;
        QString id;
        QString played; // empty: no address
    } rows[] = {
        {"plain", u"m7"_s, u"https://api.test/api/MediaFile/m7/stream"_s},
        {"climbs", u"../../Account/token?x=1#y"_s,
            u"https://api.test/api/MediaFile/..%2F..%2FAccount%2Ftoken%3Fx%3D1%23y/stream"_s},
        {"dotDot", u".."_s, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        relayed.clear();
        CourseContent content = lessonOf(u"a1"_s, u"Audio"_s);
        content.mediaFileId = row.id;
        const auto controller = played(content);
        if (row.played.isEmpty()) {
            EXPECT_TRUE(relayed.isEmpty());
            EXPECT_TRUE(controller->hasError());
        } else {
            EXPECT_EQ(relayed, QStringList {row.played});
        }
    }
}

// A move is measured from the previous offset, not from where scrolling began: four steps of 30
// reach 120 without minimising.
TEST_F(LessonPlayerFixture, OneScrollOfMoreThanThirtyPixelsMinimises)
{
    const auto controller = played(lessonOf(u"a1"_s, u"Audio"_s, u"https://media.test/a1.mp3"_s));
    for (double offset : {30.0, 60.0, 90.0, 120.0})
        controller->onScroll(offset);
    EXPECT_FALSE(controller->isPlayerMinimized());
    // From 120 to 151 is 31 pixels, one more than the limit.
    controller->onScroll(151);
    EXPECT_TRUE(controller->isPlayerMinimized());
    // 11 pixels back are too few to restore the panel, while the 21 pixels from 140 to 119 are
    // enough.
    controller->onScroll(140);
    EXPECT_TRUE(controller->isPlayerMinimized());
    controller->onScroll(119);
    EXPECT_FALSE(controller->isPlayerMinimized());
    // 81 pixels down minimise again, and the return to near the top brings the full panel back.
    controller->onScroll(200);
    controller->onScroll(29);
    EXPECT_FALSE(controller->isPlayerMinimized());
}

// After a failed load the same address is requested, and the status decides: 401 and 403 are
// denials with different texts, 404 names a missing file, and 500 explains nothing, so the
// player's own text is shown.
TEST_F(LessonPlayerFixture, AFailedAudioLoadIsExplainedByTheStreamCheck)
{
    const QString address = u"https://media.test/a1.mp3"_s;
    const struct {
        const char *name;
        std::optional<int> check; // none: the load is held past its limit
        bool denied;
        QString text;
    } rows[] = {
        {"forbidden", 403, true, u"Бұл медиаға рұқсат жоқ. Курсқа тіркелу күйін тексеріңіз."_s},
        {"signIn", 401, true, u"Медианы ашу үшін жүйеге қайта кіріңіз."_s},
        {"missing", 404, false,
            u"Бұл сабақтың медиа файлы серверде табылмады. Файл қалпына келтірілгеннен кейін қайта көріңіз."_s},
        {"otherAnswer", 500, false, u"Медиа файл жүктелмеді: fake audio failure: setUrl "_s + address},
        {"tooSlow", std::nullopt, false,
            u"Медиа файл жүктелмеді: Exception: Аудио жүктеу уақыты асып кетті. Байланысты қайта тексеріңіз."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        audioLog->calls.clear();
        if (row.check) {
            audioLog->failing = u"setUrl"_s;
            // The failure is used up by this row's load.
            audioLog->failuresLeft = 1;
            http.answer("GET", address, FakeHttpAnswer::status(*row.check));
        } else {
            // The load must hang here rather than fail, so the failure left from the earlier rows
            // is removed. The limit then runs out on the fake clock.
            audioLog->failing.clear();
            audioLog->hold(u"setUrl"_s);
        }
        const auto controller = played(lessonOf(u"a1"_s, u"Audio"_s, address));
        EXPECT_EQ(controller->isAccessDenied(), row.denied);
        // A denial and an error keep their texts in different places, so the row's flag picks the
        // one to compare.
        EXPECT_EQ(row.denied ? controller->accessDeniedMessage() : controller->errorMessage(), row.text);
        EXPECT_FALSE(audioLog->calls.contains(u"play"_s));
        // Removes the hold for later loads and then wakes the one left waiting, so it does not
        // outlast the row.
        audioLog->holding.clear();
        audioLog->release();
    }
}

// The cause is read from the exception's type and its status or kind. Numbers inside a text are
// ignored, as the last row shows with an address full of status-like digits.
TEST(LessonPlaybackFailure, MessagesFollowTheStatusOrThePlayersKindNeverDigitsInAText)
{
    using Kind = MediaPlayerError::Kind;
    using Player = MediaPlayerError::Player;
    const struct {
        const char *name;
        // An exception pointer keeps the concrete type, which a reference to std::exception stored
        // by value would lose.
        std::exception_ptr error;
        QString message;
        bool denial;
    } rows[] = {
        {"missingStream", std::make_exception_ptr(MediaStreamUnavailableException()),
            MediaStreamUnavailableException::kMessage, false},
        {"serviceDown", std::make_exception_ptr(LessonPlaybackError(u"Видео stream тексерісі өтпеді HTTP 418"_s, 418)),
            u"Видео қызметі уақытша қолжетімсіз\nКейін қайта көріңіз"_s, false},
        {"playerRefused", std::make_exception_ptr(MediaPlayerError(Player::Video, Kind::AccessDenied, u"denied"_s)),
            u"Бұл сабаққа рұқсат жоқ\nЖүйеге кіруді немесе қолжетімділікті тексеріңіз"_s, true},
        {"playerTimedOut", std::make_exception_ptr(MediaPlayerError(Player::Video, Kind::TimedOut, u"slow"_s)),
            u"Видео серверден дұрыс келді, бірақ құрылғы player-і оны уақытында аша алмады.\nФайлды қайта өңдеу немесе "
            u"қысқа форматқа ауыстыру қажет болуы мүмкін."_s,
            false},
        {"audioPlayer", std::make_exception_ptr(MediaPlayerError(Player::Audio, Kind::Load, u"unreadable"_s)),
            u"Аудио ашылмады. Интернет байланысын тексеріп, қайта көріңіз."_s, false},
        {"digitsInText", std::make_exception_ptr(std::runtime_error("cannot open https://h/404/403/-1001.mp4")),
            u"Медиа файл жүктелмеді: cannot open https://h/404/403/-1001.mp4"_s, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lessonPlaybackFailure::mapErrorToMessage(row.error, {}), row.message);
        EXPECT_EQ(lessonPlaybackFailure::isAccessDenial(row.error), row.denial);
    }
}

// Of an absolute address just the scheme and host remain: port, path and query are dropped, since
// a query can carry a token. Text that is no such address is reduced to a word saying what sort of
// value was there.
TEST(LessonPlaybackFailure, AddressesAreLoggedWithoutTheirPrivateParts)
{
    const struct {
        std::optional<QString> url;
        QString logged;
    } rows[] = {
        {u"https://h:8443/a?t=1"_s, u"https://h/..."_s},
        {u"/x"_s, u"internal-stream"_s},
        {u"stream-7"_s, u"set"_s},
        {u"  "_s, u"empty"_s},
        {std::nullopt, u"empty"_s},
    };
    for (const auto &row : rows)
        EXPECT_EQ(lessonPlaybackFailure::describeMediaUrlForLog(row.url), row.logged);
}

TEST(LessonPlaybackFailure, TheReportCutsALongTraceAndNamesAMissingTimeline)
{
    QStringList trace;
    // Five lines more than the report keeps, so both the cut and the total in its closing line can
    // be checked.
    for (int line = 1; line <= 25; ++line)
        trace << u"frame %1"_s.arg(line);
    // The fields are given by position, so their order must match the struct. The last one, an
    // empty timeline, is what the report shows as not-started.
    const QString details = lessonPlaybackFailure::buildErrorDetails(
        {u"c1"_s, u"l1"_s, u"Кіріспе"_s, u"Video"_s, u"https://h:8443/a?t=1"_s, std::nullopt, std::nullopt, u"empty"_s,
            u"not-run"_s, QString()},
        u"Exception: x"_s, trace.join(u'\n'), QDateTime(QDate(2025, 3, 4), QTime(9, 5, 7, 123)));
    EXPECT_TRUE(details.contains(u"Уақыты: 2025-03-04 09:05:07.123"_s));
    // Absent values read differently by field: an address becomes empty, the media file id null.
    EXPECT_TRUE(details.contains(u"VideoUrl: https://h/...\nContentUrl: empty\nMediaFileId: null\n"_s));
    EXPECT_TRUE(details.contains(u"InitTimeline: not-started\n"_s));
    EXPECT_TRUE(details.endsWith(u"frame 20\n\n... (барлығы 25 жол, алғашқы 20 жол көрсетілді)\n"_s));
    // The first line beyond the limit of 20.
    EXPECT_FALSE(details.contains(u"frame 21"_s));
}

// A lesson without an address fails while the address is being chosen, and the first line of the
// trace names that step.
TEST_F(LessonPlayerFixture, TheErrorReportCarriesTheLessonAndItsTrace)
{
    const auto controller = played(lessonOf(u"a1"_s, u"Audio"_s));
    ASSERT_TRUE(controller->hasError());
    EXPECT_TRUE(controller->errorDetails().contains(u"=== Stack trace ===\n#0 LessonPlayerController step url"_s));
    runTask(clock, controller->sendErrorReport());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, u"PlayerError"_s);
    EXPECT_EQ(reports[0].screen, u"LessonPlayerScreen"_s);
    // The report sends the same text that the page shows as details.
    EXPECT_EQ(reports[0].stackTrace, controller->errorDetails());
    // Collected in the order given, so the comparison below pins the order of the keys as well as
    // their presence.
    QStringList keys;
    for (const auto &[key, value] : reports[0].additionalInfo)
        keys << key;
    EXPECT_EQ(keys,
        (QStringList {
            u"courseId"_s, u"contentId"_s, u"contentTitle"_s, u"contentType"_s, u"videoUrl"_s, u"mediaFileId"_s}));
    // One notice comes as sending starts and one after the report is accepted.
    EXPECT_EQ(notices, (QStringList {u"Қате есебі жіберілуде..."_s, u"✅ Қате есебі жіберілді"_s}));
}

// With a length of 600 s, 598 is pulled back to 595, five seconds before the end, and 300 is kept.
// A position of two seconds is too short to return to, and a completed lesson starts from the
// beginning.
TEST_F(LessonPlayerFixture, ResumeSkipsShortPositionsAndStopsBeforeTheEnd)
{
    const struct {
        const char *name;
        qint64 saved;
        bool completed;
        std::optional<qint64> resumed;
    } rows[] = {{"twoSeconds", 2, false, std::nullopt}, {"nearTheEnd", 598, false, 595},
        {"completed", 300, true, std::nullopt}, {"middle", 300, false, 300}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        resume = MediaProgressEntry {};
        resume->positionSeconds = row.saved;
        resume->isCompleted = row.completed;
        CourseContent content = lessonOf(u"a1"_s, u"Audio"_s, u"https://media.test/a1.mp3"_s);
        // The length comes from the lesson, so the limit near the end is known without a duration
        // from the player.
        content.duration = 600;
        const auto controller = played(content);
        EXPECT_EQ(controller->resolveResumePosition(), row.resumed);
    }
}

// Saves and events follow separate rules: a save needs a move of five seconds in either direction,
// an event needs thirty seconds beyond the last event.
TEST_F(LessonPlayerFixture, ProgressIsSavedByMovesAndEventsComeThirtySecondsApart)
{
    const auto controller = played(lessonOf(u"a1"_s, u"Audio"_s, u"https://media.test/a1.mp3"_s));
    // Drops the open event, so that just progress is counted.
    events.clear();
    controller->audioDuration(3600s);
    controller->audioPosition(17s);
    EXPECT_TRUE(saves.empty()); // 17 of 3600 s rounds to 0 %
    // At 18 s the share is 0.5 %, which rounds to 1 % and starts both saves and events.
    for (int second = 18; second <= 80; ++second)
        controller->audioPosition(std::chrono::seconds(second));
    QList<qint64> eventSeconds;
    for (const LessonPlayerEvent &event : events)
        eventSeconds << *event.seconds;
    EXPECT_EQ(eventSeconds, (QList<qint64> {18, 48, 78}));
    // From 18 to 78 s in steps of five: 60 / 5 + 1 = 13.
    EXPECT_EQ(saves.size(), 13u); // every 5 s from 18 s
    controller->audioPosition(20s); // seeking back: saved, but no event until 30 s past the last one
    controller->audioPosition(100s);
    // 29 s after the event at 78 s, so still one short; the next second brings it.
    controller->audioPosition(107s);
    controller->audioPosition(108s);
    eventSeconds.clear();
    for (const LessonPlayerEvent &event : events)
        eventSeconds << *event.seconds;
    EXPECT_EQ(eventSeconds, (QList<qint64> {18, 48, 78, 108}));
    EXPECT_EQ(events.back().source, u"lesson_player_progress"_s);
}

// At 95 of 100 s the complete event takes the place of the progress event, and the save is marked
// completed.
TEST_F(LessonPlayerFixture, NinetyFivePercentCompletesOncePerRunWithoutAProgressEvent)
{
    const auto controller = played(lessonOf(u"a1"_s, u"Audio"_s, u"https://media.test/a1.mp3"_s));
    events.clear();
    controller->audioDuration(100s);
    controller->audioPosition(95s);
    ASSERT_FALSE(saves.empty());
    EXPECT_TRUE(saves.back().isCompleted);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventType, u"complete"_s);
    EXPECT_EQ(events[0].percent, 95);
    // Going back and passing the mark again must not complete the lesson twice. The two moves
    // bring one progress event between them.
    controller->audioPosition(50s);
    controller->audioPosition(96s);
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(), [](const auto &e) { return e.eventType == u"complete"_s; }), 1);
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(), [](const auto &e) { return e.eventType == u"progress"_s; }), 1);
}

// The search goes forward from the current lesson and skips the two videos. The kind is compared
// without regard to letter case or surrounding blanks, so the last entry counts as audio.
TEST_F(LessonPlayerFixture, AnEndedAudioLessonMovesToTheNextAudioLessonOnly)
{
    const QList<CourseContent> playlist {lessonOf(u"a1"_s, u"Audio"_s, u"https://media.test/a1.mp3"_s),
        lessonOf(u"v1"_s, u"Video"_s), lessonOf(u"v2"_s, u"video"_s),
        lessonOf(u"a2"_s, u" audio "_s, u"https://media.test/a2.mp3"_s)};
    const struct {
        const char *name;
        qsizetype index;
        // Empty when the page must stay where it is: no audio lesson follows, or the ended lesson
        // is itself a video.
        std::optional<QString> next;
    } rows[] = {{"firstAudio", 0, u"a2"_s}, {"lastAudio", 3, std::nullopt}, {"video", 1, std::nullopt}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        replaced.clear();
        notices.clear();
        LessonPlayerOpening opening;
        opening.content = playlist[row.index];
        opening.contents = playlist;
        opening.initialIndex = row.index;
        opening.hasAccess = true;
        const auto controller = make(opening);
        runTask(clock, controller->initializePlayer());
        // The end is reported twice in a row, and the page may still be replaced just once.
        controller->audioProcessingState(AudioPlayer::ProcessingState::Completed);
        controller->audioProcessingState(AudioPlayer::ProcessingState::Completed);
        if (!row.next) {
            EXPECT_TRUE(replaced.empty());
            continue;
        }
        ASSERT_EQ(replaced.size(), 1u);
        EXPECT_EQ(replaced[0].content.contentId, *row.next);
        // The index is the place in the whole playlist, videos included, so the next page can go
        // on from there.
        EXPECT_EQ(replaced[0].initialIndex, 3);
        // Access already granted is carried over to the next page.
        EXPECT_TRUE(replaced[0].hasAccess);
        EXPECT_EQ(notices, QStringList {u"Келесі аудио: Сабақ a2"_s});
    }
}

// 102 s is just two seconds past the saved 100 s, too small a move to be saved by itself. Hiding
// the application saves it regardless.
TEST_F(LessonPlayerFixture, HidingTheApplicationAndClosingSaveAtOnce)
{
    const auto controller = played(lessonOf(u"a1"_s, u"Audio"_s, u"https://media.test/a1.mp3"_s));
    controller->audioDuration(600s);
    controller->audioPosition(100s);
    controller->audioPosition(102s);
    ASSERT_EQ(saves.size(), 1u);
    controller->applicationHidden(true);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves.back().positionSeconds, 102);
    // Closing saves once more, although the position has not changed since the last save, and then
    // lets go of the player.
    controller->dispose();
    EXPECT_EQ(saves.size(), 3u);
    EXPECT_TRUE(audioLog->calls.contains(u"dispose"_s));
}

} // namespace
} // namespace lesson_player_controller_test
