#include "tests/app/services/recommendations/recommendation_stand_in.h"
#include "tests/support/qstring_printer.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

ordered_json bodyOf(const StandInRequest &request)
{
    return ordered_json::parse(request.body.toStdString());
}

// The exact text the service queues for an open of a book without metadata; a change in its key
// order breaks the comparisons that use this.
QString eventText(const QString &id)
{
    return uR"({"eventType":"open","contentType":"book","contentId":")"_s + id + uR"("})"_s;
}

class RecommendationEvents : public RecommendationStandIn {
protected:
    // The defaults let a test vary only what it is about. The empty metadata object leaves
    // "metadataJson" out of the body, as eventText expects.
    void track(const QString &id, const QString &type = u"book"_s, const QString &event = u"open"_s)
    {
        run(service->trackEvent(id, type, event, ordered_json::object(), {}));
    }
};

TEST_F(RecommendationEvents, ContentTypesAreTrimmedAndLowerCasedAndUnknownOnesIgnored)
{
    signInForADay();
    standIn.route("POST", kEvents, StandInAnswer::json("{}"));
    const struct {
        const char *name;
        QString id, type, event;
        // No value means that no request may be sent.
        std::optional<std::string> sentType;
    } rows[] = {
        {"capitalsAndBlanks", u"b1"_s, u" BOOK "_s, u"open"_s, "book"},
        {"unknownType", u"p1"_s, u"podcast"_s, u"open"_s, std::nullopt},
        {"blankEvent", u"b2"_s, u"book"_s, u"  "_s, std::nullopt},
        {"blankId", u" "_s, u"book"_s, u"open"_s, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The server keeps earlier requests, so each row starts from none.
        standIn.clearRequests();
        track(row.id, row.type, row.event);
        ASSERT_EQ(events().size(), row.sentType ? 1u : 0u);
        if (row.sentType) {
            EXPECT_EQ(bodyOf(events().front())["contentType"], *row.sentType);
            EXPECT_EQ(events().front().headers.value("Authorization"), "Bearer " + storedToken().toUtf8());
        }
    }
}

TEST_F(RecommendationEvents, ARepeatedOpenWithinFiveSecondsIsDroppedWithoutMovingTheWindow)
{
    signInForADay();
    standIn.route("POST", kEvents, StandInAnswer::json("{}"));
    track(u"b1"_s);
    clock.advance(4900ms);
    track(u"b1"_s); // dropped
    run(service->trackBookSave(BookModel {.id = u"b1"_s, .title = u"T"_s})); // another event type counts apart
    // 4.9 s + 0.1 s reach the five seconds counted from the accepted open. Had the dropped one
    // moved the window, only 0.1 s would have passed and this open would be dropped too.
    clock.advance(100ms);
    track(u"b1"_s); // 5.0 s after the accepted one
    const std::vector<StandInRequest> sent = events();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(bodyOf(sent[1])["eventType"], "save");
    EXPECT_EQ(bodyOf(sent[2])["eventType"], "open");
}

TEST_F(RecommendationEvents, The121stOpenKeyForgetsTheEarliest)
{
    signInForADay();
    standIn.route("POST", kEvents, StandInAnswer::json("{}"));
    // b0 to b120 are 121 keys, one more than are remembered.
    for (int index = 0; index <= 120; ++index)
        track(u"b"_s + QString::number(index));
    standIn.clearRequests();
    track(u"b0"_s); // forgotten: sent again at once
    // Sending b0 again pushed out b1, so b2 is now the earliest key left and shows that no more
    // than one was forgotten each time.
    track(u"b2"_s); // still remembered
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(bodyOf(events().front())["contentId"], "b0");
}

TEST_F(RecommendationEvents, TheBodyKeepsItsKeyOrderWithTheMetadataAsText)
{
    signInForADay();
    standIn.route("POST", kEvents, StandInAnswer::json("{}"));
    // All texts are trimmed, and type and event are put in lower case as well. 250 percent is cut
    // to 100, zero seconds are kept, and the metadata travels as a JSON string inside the JSON
    // body.
    run(service->trackEvent(u" a1 "_s, u"Article"_s, u" Read_Progress "_s,
        ordered_json {{"categoryId", "c1"}, {"ratio", 0.5}}, u" article_reader_open "_s,
        {.percent = 250, .reason = u" finished "_s, .seconds = 0}));
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events().front().body,
        R"({"eventType":"read_progress","contentType":"article","contentId":"a1","source":"article_reader_open",)"
        R"("percent":100,"seconds":0,"reason":"finished","metadataJson":"{\"categoryId\":\"c1\",\"ratio\":0.5}"})");
    EXPECT_EQ(events().front().headers.value("Content-Type"), "application/json");

    // A negative percent is raised to 0 but still sent, whereas negative seconds are left out.
    // Null stands for an absent key here.
    const struct {
        const char *name;
        RecommendationEventValues values;
        ordered_json percent, seconds;
    } rows[] = {
        {"negativePercent", {.percent = -5}, 0, nullptr},
        {"negativeSeconds", {.seconds = -1}, nullptr, nullptr},
        {"zeroSeconds", {.seconds = 0}, nullptr, 0},
        {"blankReason", {.reason = u" "_s}, nullptr, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        run(service->trackEvent(u"s1"_s, u"song"_s, u"skip"_s, ordered_json::object(), {}, row.values));
        ASSERT_EQ(events().size(), 1u);
        const ordered_json body = bodyOf(events().front());
        // The default for a missing key is null, so one comparison covers both sent and absent
        // values.
        EXPECT_EQ(body.value("percent", ordered_json()), row.percent);
        EXPECT_EQ(body.value("seconds", ordered_json()), row.seconds);
        EXPECT_FALSE(body.contains("reason"));
        EXPECT_FALSE(body.contains("metadataJson"));
        EXPECT_FALSE(body.contains("source"));
    }
}

TEST_F(RecommendationEvents, AnswersDecideWhetherTheEventIsDroppedOrQueued)
{
    signInForADay();
    StandInAnswer stalled = StandInAnswer::json("{}");
    // The gate withholds the answer until it is opened, so this request can only end by running
    // out of time.
    stalled.gate = std::make_shared<StandInGate>();
    // The 404 and 400 would fail again if repeated, so the event is dropped; the 502 and the
    // missing answer may pass, so it is queued.
    const struct {
        const char *name;
        StandInAnswer answer;
        bool queued;
    } rows[] = {
        {"notFound", StandInAnswer::json("{}", 404), false},
        {"badRequest", StandInAnswer::json("{}", 400), false},
        {"badGateway", StandInAnswer::json("{}", 502), true},
        {"stalledFor15Seconds", stalled, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Empties the queue, so its size below tells about this row alone.
        storeQueue({});
        standIn.route("POST", kEvents, row.answer);
        const qint64 started = clock.nowUtcMs();
        const std::shared_ptr<StandInGate> gate = row.answer.gate;
        // The row name serves as content id, which keeps the check for repeated opens from
        // dropping later rows. The callback reports 1 while the request waits at the closed gate.
        run(service->trackEvent(QString::fromLatin1(row.name), u"book"_s, u"open"_s, {}, {}),
            [gate] { return gate && gate->isReached() && !gate->isOpen() ? 1 : 0; });
        if (gate) {
            // The service gives up after exactly fifteen seconds of fake time.
            EXPECT_EQ(clock.nowUtcMs() - started, 15000);
            gate->open();
        }
        EXPECT_EQ(queued().size(), row.queued ? 1 : 0);
    }
}

TEST_F(RecommendationEvents, A401IsRepeatedOnceWithAFreshTokenAndDroppedWhenTheRefreshGivesTheSame)
{
    signInForADay();
    const QString old = storedToken();
    standIn.route("POST", kEvents, StandInAnswer::json(R"({"error":"expired"})", 401));
    // The refresh hands back the token that was just refused, so a repeat would be pointless: one
    // request, nothing queued.
    routeRefresh(old);
    track(u"b1"_s);
    EXPECT_EQ(events().size(), 1u);
    EXPECT_TRUE(queued().isEmpty());

    // The extra claim makes this token differ from the old one, which is what permits a repeat.
    const QString fresh = unsignedJwt({{"sub", "7"}, {"exp", clock.nowUtcMs() / 1000 + 7200}, {"n", 2}});
    routeRefresh(fresh);
    standIn.clearRequests();
    // The first post is refused and brings the refresh; the repeat with the new token meets a 503.
    standIn.routeSequence("POST", kEvents, {StandInAnswer::json("{}", 401), StandInAnswer::json("{}", 503)});
    track(u"b2"_s);
    const std::vector<StandInRequest> sent = events();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].headers.value("Authorization"), "Bearer " + fresh.toUtf8());
    EXPECT_EQ(queued(), QStringList {eventText(u"b2"_s)}); // the repeat's answer decides

    // A refused refresh gives no token: the event is dropped, not queued.
    storeQueue({});
    standIn.clearRequests();
    standIn.route("POST", kEvents, StandInAnswer::json("{}", 401));
    standIn.route("POST", u"/api/Auth/refresh-token"_s, StandInAnswer::json("{}", 401));
    track(u"b3"_s);
    EXPECT_EQ(events().size(), 1u);
    // The refresh itself is tried once and not repeated after its own 401.
    EXPECT_EQ(standIn.requests("POST", u"/api/Auth/refresh-token"_s).size(), 1u);
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(RecommendationEvents, WithoutATokenOnlyAReaderWithASubjectQueues)
{
    // Neither a token nor stored user data: there is nobody to queue for, so the event is lost.
    track(u"guest"_s);
    EXPECT_TRUE(queued().isEmpty());
    // The id in the stored user data is enough of a subject to queue, though without a token
    // nothing is sent.
    runTask(clock, preferences->setString(u"user_data"_s, uR"({"id":5,"username":"u"})"_s));
    track(u"b1"_s);
    EXPECT_EQ(queued(), QStringList {eventText(u"b1"_s)});
    EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(RecommendationEvents, The61stQueuedEventPushesOutTheOldest)
{
    signInForADay();
    QStringList full;
    // Sixty entries, q0 to q59, fill the queue to its limit.
    for (int index = 0; index < 60; ++index)
        full << eventText(u"q"_s + QString::number(index));
    storeQueue(full);
    // A server error sends the new event to the queue, where it pushes out q0.
    standIn.route("POST", kEvents, StandInAnswer::json("{}", 502));
    track(u"new"_s);
    const QStringList kept = queued();
    ASSERT_EQ(kept.size(), 60);
    EXPECT_EQ(kept.front(), eventText(u"q1"_s));
    EXPECT_EQ(kept.back(), eventText(u"new"_s));
}

TEST_F(RecommendationEvents, AReplayStopsAtTheFirstServerErrorAndKeepsTheRest)
{
    signInForADay();
    const QStringList entries {
        eventText(u"e1"_s), eventText(u"e2"_s), eventText(u"e3"_s), eventText(u"e4"_s), eventText(u"e5"_s)};
    storeQueue(entries);
    // The event itself is answered 200, which starts the replay: 200, 404, 503.
    standIn.routeSequence("POST", kEvents,
        {StandInAnswer::json("{}"), StandInAnswer::json("{}"), StandInAnswer::json("{}", 404),
            StandInAnswer::json("{}", 503)});
    track(u"now"_s);
    // The replay goes on after trackEvent has returned, so it must end before the queue is read.
    finishReplay();
    // e1 was accepted and e2 refused for good, so both are gone. e3 met the 503 and stays with e4
    // and e5, which were not tried: four requests with the event itself.
    EXPECT_EQ(queued(), entries.mid(2));
    const std::vector<StandInRequest> sent = events();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1].body, entries[0].toUtf8()); // replayed unchanged
    EXPECT_EQ(sent[3].body, entries[2].toUtf8());

    standIn.route("POST", kEvents, StandInAnswer::json("{}"));
    // A flush with a token replays the three remaining entries without a new event to start it.
    run(service->flushPendingEvents(storedToken()));
    EXPECT_TRUE(queued().isEmpty());
    // An emptied queue removes its key instead of storing an empty list.
    EXPECT_FALSE(preferences->getKeys().contains(RecommendationEventQueue::kStoreKey));
}

TEST_F(RecommendationEvents, AnEventQueuedWhileAReplayWaitsSurvivesIt)
{
    signInForADay();
    storeQueue({eventText(u"old"_s)});
    StandInAnswer held = StandInAnswer::json("{}");
    held.gate = std::make_shared<StandInGate>();
    // The event starts the replay; the replayed entry is held; an event sent meanwhile is answered 502.
    standIn.routeSequence("POST", kEvents, {StandInAnswer::json("{}"), held, StandInAnswer::json("{}", 502)});
    std::optional<QCoro::Task<>> meanwhile;
    QObject context;
    // Runs once the replayed entry has reached the server. The gate opens only after the second
    // event is dealt with, so that event is queued while the replay still waits. The raw pointer
    // keeps the callback from owning the gate it is registered on.
    held.gate->whenReached(&context, [this, &meanwhile, gate = held.gate.get()] {
        // Without captures, because this lambda object is gone when the callback returns while its
        // task lives on in meanwhile; the parameters stay in the coroutine frame.
        meanwhile.emplace([](RecommendationService &recommendations, StandInGate *opened) -> QCoro::Task<> {
            co_await recommendations.trackEvent(u"during"_s, u"book"_s, u"open"_s, {}, {});
            opened->open();
        }(*service, gate));
    });
    track(u"now"_s);
    run(service->replayFinished(), [gate = held.gate] { return gate->isReached() && !gate->isOpen() ? 1 : 0; });
    ASSERT_TRUE(meanwhile);
    run(std::move(*meanwhile));
    // The replay removes "old", which it had read, and leaves the entry added after that.
    EXPECT_EQ(queued(), QStringList {eventText(u"during"_s)});
}

TEST_F(RecommendationEvents, WrappersRecordInterestAndSendTheirMetadata)
{
    signInForADay();
    standIn.route("POST", kEvents, StandInAnswer::json("{}"));
    // The course below bears this title, and its open appears in the interest log as media.
    summaryTitles << u"Қысқаша"_s;
    run(service->trackBookOpen(BookModel {.id = u"b1"_s, .title = u"T"_s, .categoryId = u"c1"_s}, u"home_open"_s));
    run(service->trackCourseOpen(
        RecommendedCourse {.courseId = u"9"_s, .title = u"Қысқаша"_s, .categoryName = u"Кітап"_s}, u"video"_s,
        u"media_catalog_video"_s));
    run(service->trackSongCompleted(RecommendedSong {.id = u"s1"_s, .title = u"Ән"_s, .year = 1990}, 200));
    const std::vector<StandInRequest> sent = events();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(bodyOf(sent[0])["metadataJson"], R"({"categoryId":"c1"})");
    EXPECT_EQ(bodyOf(sent[1])["contentType"], "video");
    EXPECT_EQ(bodyOf(sent[1])["metadataJson"], R"({"categoryName":"Кітап","title":"Қысқаша"})");
    // Song fields without a value are sent as null instead of being left out.
    EXPECT_EQ(bodyOf(sent[2])["metadataJson"],
        R"({"title":"Ән","performer":null,"categoryCode":null,"songType":null,"genre":null,"style":null,)"
        R"("rhythm":null,"instrument":null,"accompaniment":null,"year":1990})");
    EXPECT_EQ(bodyOf(sent[2])["percent"], 100);
    EXPECT_EQ(bodyOf(sent[2])["source"], "songs_player");
    // Signing in for the service does not change the log's owner here, so the entries are under
    // guest. Three events give two entries: the song is sent but not logged.
    const ordered_json logged = interests.eventsOf(u"guest"_s);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0]["id"], "b1");
    EXPECT_EQ(logged[1]["k"], "media");
    EXPECT_EQ(logged[1]["id"], "course_9");
}

} // namespace
