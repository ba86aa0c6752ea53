#include "app/platform/http/qt_http_client.h"
#include "app/services/progress/reader_journey_service.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/captured_debug_output.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A base class of its own, listed before SessionStandIn: bases are built in that order, so the
// server has an address by the time settings() is read for the session.
struct JourneyBackEnd {
    BackendStandIn standIn;

    ApiSettings settings() const
    {
        ApiSettings settings;
        settings.primaryBaseUrl = standIn.url({}).toString();
        return settings;
    }
};

// The reader journey and its user service over the platform client, against the HTTPS stand-in.
class ReaderJourneyStandIn : public testing::Test, public JourneyBackEnd, public SessionStandIn {
protected:
    // Both clients are moved into their services, and the plain pointers are kept only to count
    // requests. They are valid as long as those services live.
    ReaderJourneyStandIn()
        : SessionStandIn(settings())
    {
        auto userWire = std::make_unique<QtHttpClient>(standIn.clientOptions());
        m_userWire = userWire.get();
        user = std::make_unique<UserService>(userContext(), std::move(userWire));
        auto wire = std::make_unique<QtHttpClient>(standIn.clientOptions());
        m_wire = wire.get();
        service = std::make_unique<ReaderJourneyService>(
            ReaderJourneyService::Context {{api, region, deviceIds, clock}, preferences, &tokens}, *user,
            chainOver(std::move(wire)));
    }

    // heldAtServer: how many of the requests under way the server holds on purpose.
    template<typename T>
    T run(QCoro::Task<T> task, std::function<int()> heldAtServer = {})
    {
        RunTaskOptions options;
        // Real requests take real time that the fake clock does not see, so this tells runTask
        // that an answer is still to come. Requests held on purpose are subtracted; otherwise work
        // would seem pending for as long as the gate stays shut.
        options.outsideWorkPending = [this, heldAtServer] {
            const int held = heldAtServer ? heldAtServer() : 0;
            return m_wire->activeRequestCount() > held || m_userWire->activeRequestCount() > 0;
        };
        if constexpr (std::is_void_v<T>) {
            runTask(clock, std::move(task), options);
            runPendingEvents();
        } else {
            T value = runTask(clock, std::move(task), options);
            runPendingEvents(); // the cache writes that were not waited for
            return value;
        }
    }

    // Both tokens have to go, since a refresh token left alone still marks a reader and not a
    // guest.
    void signOut()
    {
        runTask(clock, tokens.deleteToken());
        runTask(clock, tokens.deleteRefreshToken());
    }
    QString accessToken() { return runTask(clock, tokens.readToken()).value_or(QString()); }
    // The refresh endpoint hands out this token.
    QString routeRefresh()
    {
        // The exp claim counts seconds, hence the division of the clock's milliseconds; the token
        // is good for two hours of fake time.
        const QString fresh = unsignedJwt({{"sub", "7"}, {"exp", clock.nowUtcMs() / 1000 + 7200}, {"n", 2}});
        standIn.route("POST", u"/api/Auth/refresh-token"_s,
            StandInAnswer::json(QByteArray::fromStdString(ordered_json {{"accessToken", fresh}}.dump())));
        return fresh;
    }
    std::vector<StandInRequest> pushes() const { return standIn.requests("POST", ReaderJourneyService::kPushPath); }

    std::unique_ptr<UserService> user;
    std::unique_ptr<ReaderJourneyService> service;

private:
    QtHttpClient *m_wire = nullptr;
    QtHttpClient *m_userWire = nullptr;
};

TEST_F(ReaderJourneyStandIn, APushSendsOneClampedEventInItsKeyOrder)
{
    signIn();
    standIn.route("POST", ReaderJourneyService::kPushPath, StandInAnswer::json("{}"));
    const QString deviceId = runTask(clock, deviceIds.getDeviceId());
    const QString now = json::formatIsoUtc(clock.nowUtcMicros());
    // Values are clamped before sending: 140 percent becomes 100, 100000 s becomes 86400, the
    // seconds of one day, and negative numbers become 0. Metadata travels as JSON text inside a
    // string, and an empty object is left out together with its key.
    const struct {
        const char *name;
        qint64 percent;
        qint64 seconds;
        std::optional<ordered_json> metadata;
        QString progress;
    } rows[] = {
        {"overTheTop", 140, 100000, ordered_json {{"page", 3}, {"mode", "scroll"}},
            uR"("progressPercent":100,"seconds":86400,"platform":"app","occurredAtUtc":"%1",)"
            uR"("metadataJson":"{\"page\":3,\"mode\":\"scroll\"}")"_s.arg(now)},
        {"belowZeroWithEmptyMetadata", -3, -1, ordered_json::object(),
            uR"("progressPercent":0,"seconds":0,"platform":"app","occurredAtUtc":"%1")"_s.arg(now)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        run(service->pushContentReadProgress(u" b1 "_s, u"Book"_s, row.percent, row.seconds, row.metadata));
        ASSERT_EQ(pushes().size(), 1u);
        const StandInRequest sent = pushes().front();
        // The whole body is compared, so the key order counts. The id is trimmed, but the content
        // type keeps its capital, unlike in the save switch.
        EXPECT_EQ(QString::fromUtf8(sent.body),
            uR"({"deviceId":"%1","platform":"app","events":[{"eventType":"read_progress","contentType":"Book",)"
            uR"("contentId":"b1",%2}]})"_s.arg(deviceId, row.progress));
        EXPECT_EQ(sent.headers.value("Authorization"), "Bearer " + accessToken().toUtf8());
        EXPECT_EQ(sent.headers.value("X-Device-ID"), deviceId.toUtf8());
        EXPECT_EQ(sent.headers.value("X-Install-ID"), runTask(clock, deviceIds.getInstallId()).toUtf8());
        EXPECT_EQ(sent.headers.value("Content-Type"), "application/json");
    }
    standIn.clearRequests();
    // The article variant fixes the content type itself, so the caller gives only the id.
    run(service->pushArticleReadProgress(u"a1"_s, std::nullopt, 50, 60));
    ASSERT_EQ(pushes().size(), 1u);
    EXPECT_TRUE(pushes().front().body.contains(R"("contentType":"article","contentId":"a1")"));
}

TEST_F(ReaderJourneyStandIn, APushGoesOutOnlyForAnIdAndAReaderWhoseSessionCanBeUsed)
{
    standIn.route("POST", ReaderJourneyService::kPushPath, StandInAnswer::json("{}"));
    // Only a true guest is sent without Authorization. Someone with any stored token whose session
    // cannot be used now is not sent at all, so their reading is not reported as a guest's.
    const struct {
        const char *name;
        QString id;
        std::function<void()> arrange;
        bool sent;
        bool authorised;
    } rows[] = {
        {"blankId", u"  "_s, [this] { signIn(); }, false, false},
        {"revokedAccount", u"b1"_s,
            [this] {
                signIn();
                // The access token is still good here; the revoked mark alone has to hold the push
                // back.
                runTask(clock, preferences->setBool(AccountSecurityClient::kSessionRevokedKey, true));
            },
            false, false},
        // The access token ran out and the refresh endpoint refuses: a reader, but not one that can be named now.
        {"storedTokensWithoutAccess", u"b1"_s, [this] { signIn(-60s); }, false, false},
        {"refreshTokenAlone", u"b1"_s, [this] { runTask(clock, tokens.writeRefreshToken(u"r1"_s)); }, false, false},
        {"guest", u"b1"_s, [] {}, true, false},
        {"reader", u"b1"_s, [this] { signIn(); }, true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Tokens and the revoked mark outlive a row in the shared stores, so both are removed
        // before the next arrangement.
        signOut();
        runTask(clock, preferences->remove(AccountSecurityClient::kSessionRevokedKey));
        row.arrange();
        standIn.clearRequests();
        run(service->pushContentReadProgress(row.id, u"book"_s, 80, 600));
        ASSERT_EQ(pushes().size(), row.sent ? 1u : 0u);
        if (row.sent) {
            EXPECT_EQ(pushes().front().headers.contains("Authorization"), row.authorised);
            // The device id goes along in either case, so a guest's push can still be told apart
            // by device.
            EXPECT_EQ(pushes().front().headers.value("X-Device-ID"), runTask(clock, deviceIds.getDeviceId()).toUtf8());
        }
    }
}

TEST_F(ReaderJourneyStandIn, ARefusedPushIsRepeatedOnceOnlyWithoutTheRestrictionHeader)
{
    // The same status as a refused token, but the header makes it final: a new token would not
    // lift an account restriction.
    StandInAnswer restricted = StandInAnswer::json("{}", 401);
    restricted.headers.set("x-zelmora-account-restriction", "ACCOUNT_DEVICE_LIMIT");
    const struct {
        const char *name;
        StandInAnswer refusal;
        size_t pushes;
    } rows[] = {
        {"refusedTokenIsRefreshed", StandInAnswer::json("{}", 401), 2},
        {"restrictedIsFinal", restricted, 1},
        {"otherFailureIsFinal", StandInAnswer::json("{}", 500), 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        signOut();
        signIn();
        // Read before the push, because a refresh replaces the stored token and the first request
        // must be compared with the old one.
        const QString used = accessToken();
        const QString fresh = routeRefresh();
        // The second answer would accept the push, so a count of 1 means that no repeat was tried,
        // not that a repeat failed.
        standIn.routeSequence("POST", ReaderJourneyService::kPushPath, {row.refusal, StandInAnswer::json("{}")});
        standIn.clearRequests();
        run(service->pushContentReadProgress(u"b1"_s, u"book"_s, 10, 10));
        ASSERT_EQ(pushes().size(), row.pushes);
        EXPECT_EQ(pushes().front().headers.value("Authorization"), "Bearer " + used.toUtf8());
        if (row.pushes == 2) {
            EXPECT_EQ(pushes().back().headers.value("Authorization"), "Bearer " + fresh.toUtf8());
            // The repeat carries the same event unchanged, including the time at which it
            // occurred; only the token is new.
            EXPECT_EQ(pushes().back().body, pushes().front().body);
        }
    }
}

TEST_F(ReaderJourneyStandIn, TogglesReadTheServersFlagAndNeverRepeat)
{
    signIn();
    // The flag is accepted as a boolean or as the text true or false, whatever its case and outer
    // spaces. A number, other words, an array or a status of 201 or 401 give no value, even where
    // the body says true.
    const struct {
        const char *name;
        StandInAnswer answer;
        std::optional<bool> saved;
    } rows[] = {
        {"flag", StandInAnswer::json(R"({"saved":false})"), false},
        {"textInCapitals", StandInAnswer::json(R"({"saved":" TRUE "})"), true},
        {"number", StandInAnswer::json(R"({"saved":1})"), std::nullopt},
        {"otherText", StandInAnswer::json(R"({"saved":"yes"})"), std::nullopt},
        {"created", StandInAnswer::json(R"({"saved":true})", 201), std::nullopt},
        {"notAnObject", StandInAnswer::json(R"([{"saved":true}])"), std::nullopt},
        {"refused", StandInAnswer::json(R"({"saved":true})", 401), std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.route("POST", ReaderJourneyService::kSavePath, row.answer);
        standIn.clearRequests();
        EXPECT_EQ(run(service->toggleContentSave(u" b1 "_s, u" BOOK "_s, true)), row.saved);
        const std::vector<StandInRequest> sent = standIn.requests("POST", ReaderJourneyService::kSavePath);
        ASSERT_EQ(sent.size(), 1u);
        // The type is put in lower case and the id trimmed. The wanted state is sent explicitly,
        // so the server is not left to flip whatever it has.
        EXPECT_EQ(sent.front().body, R"({"contentType":"book","contentId":"b1","enabled":true})");
        EXPECT_EQ(sent.front().headers.value("Authorization"), "Bearer " + accessToken().toUtf8());
    }
    // The 401 row did not lead to a refresh either, so a refused switch ends with its single
    // request.
    EXPECT_TRUE(standIn.requests("POST", u"/api/Auth/refresh-token"_s).empty());

    // The answer holds both flags with opposite values, which shows that the like switch reads its
    // own.
    standIn.route("POST", ReaderJourneyService::kLikePath, StandInAnswer::json(R"({"liked":"false","saved":true})"));
    EXPECT_EQ(run(service->toggleArticleLike(u"a1"_s, false)), false);
    EXPECT_EQ(standIn.requests("POST", ReaderJourneyService::kLikePath).back().body,
        R"({"contentType":"article","contentId":"a1","enabled":false})");

    // No stored token, or nothing to switch: no request at all.
    standIn.clearRequests();
    // The reader is still signed in here, so the blank id alone prevents the request; after
    // signOut the missing token does.
    EXPECT_EQ(run(service->toggleArticleSave(u" "_s, true)), std::nullopt);
    signOut();
    EXPECT_EQ(run(service->toggleArticleSave(u"a1"_s, true)), std::nullopt);
    EXPECT_TRUE(standIn.requests().empty());
}

// The board has an interval of 0 hours and no times, so the service has to supply both when it
// normalises the answer.
QByteArray boardAnswer(const char *rows)
{
    return QByteArray(R"({"leaderboard":{"refreshEveryHours":0,"totalParticipants":3,"top":)") + rows + "}}";
}

TEST_F(ReaderJourneyStandIn, TheLeaderboardIsCachedUntilItsRefreshTime)
{
    const auto fetches = [this] { return standIn.requests("GET", ReaderJourneyService::kLeaderboardPath).size(); };
    // Two rows share the user id u1, and the board must keep one of them.
    standIn.route("GET", ReaderJourneyService::kLeaderboardPath,
        StandInAnswer::json(boardAnswer(R"([{"userId":"u1","userName":"A","xp":4},{"userId":"u1","userName":"B"}])")));

    // Without a token there is only the cache, empty yet.
    EXPECT_EQ(run(service->fetchLeaderboard()), std::nullopt);
    EXPECT_EQ(fetches(), 0u);

    signIn();
    const std::optional<ReaderLeaderboard> board = run(service->fetchLeaderboard());
    ASSERT_TRUE(board.has_value());
    EXPECT_EQ(board->top.size(), 1);
    // The interval of 0 from the server is replaced by 12 hours; the cache below lives by this
    // number.
    EXPECT_EQ(board->refreshEveryHours, 12);
    const StandInRequest sent = standIn.requests("GET", ReaderJourneyService::kLeaderboardPath).at(0);
    EXPECT_EQ(sent.queryValue(u"take"_s), u"7"_s);
    EXPECT_EQ(sent.headers.value("Authorization"), "Bearer " + accessToken().toUtf8());
    const std::optional<QString> cached = preferences->getString(ReaderJourneyService::kLeaderboardCacheKey);
    ASSERT_TRUE(cached.has_value());
    // What is cached is the normalised board, with the interval and time filled in, not the
    // server's text.
    EXPECT_TRUE(cached->contains(uR"("refreshEveryHours":12,"refreshedAtUtc":"2025-01-01T00:00:00.000Z")"_s));
    EXPECT_FALSE(cached->contains(accessToken()));

    // A board without times is fresh for twelve hours after it was normalised.
    clock.advance(12h - 1s);
    // One second short of twelve hours the cached board is returned without a request, so the
    // count stays at 1.
    EXPECT_EQ(run(service->fetchLeaderboard()), board);
    EXPECT_EQ(fetches(), 1u);
    // At exactly twelve hours the board is stale and a request goes out. The 503 then makes the
    // service return the stale copy in place of nothing.
    clock.advance(1s);
    standIn.route("GET", ReaderJourneyService::kLeaderboardPath, StandInAnswer::json("{}", 503));
    EXPECT_EQ(run(service->fetchLeaderboard()), board); // the back end failed: the cache
    EXPECT_EQ(fetches(), 2u);
    EXPECT_EQ(run(service->loadCachedLeaderboard(1))->top.size(), 1);

    // A successful status with an unusable body is treated differently from a failure: the result
    // is empty and the cache is not offered.
    standIn.route("GET", ReaderJourneyService::kLeaderboardPath, StandInAnswer::json("[1]"));
    EXPECT_EQ(run(service->fetchLeaderboard()), std::nullopt); // answered, but not with a board
    // A board without the "leaderboard" wrapper is accepted as well and replaces the cached one,
    // as the second check shows.
    standIn.route("GET", ReaderJourneyService::kLeaderboardPath, StandInAnswer::json(R"({"top":[{"userName":"Z"}]})"));
    EXPECT_EQ(run(service->fetchLeaderboard())->top.at(0).userName, u"Z"_s); // a bare board
    EXPECT_EQ(run(service->loadCachedLeaderboard())->top.at(0).userName, u"Z"_s);
}

TEST_F(ReaderJourneyStandIn, AnAnswerLaterThanTheLimitGivesTheCacheAndEndsAPushQuietly)
{
    CapturedDebugOutput log;
    signIn();
    const QString firstToken = accessToken();
    standIn.route(
        "GET", ReaderJourneyService::kLeaderboardPath, StandInAnswer::json(boardAnswer(R"([{"userId":"u"}])")));
    const std::optional<ReaderLeaderboard> cached = run(service->fetchLeaderboard());
    ASSERT_TRUE(cached.has_value());
    // Past the twelve hours of the cached board, so the next fetch really asks the server and does
    // not stop at the cache.
    clock.advance(13h);

    // The server holds each answer until the test ends: the 15 s limit, on the fake clock, ends the wait.
    const auto silentAt = [this](const QByteArray &method, const QString &path) {
        StandInAnswer silent = StandInAnswer::json("{}");
        silent.gate = std::make_shared<StandInGate>();
        standIn.route(method, path, silent);
        return silent.gate;
    };
    const auto heldBy = [](std::shared_ptr<StandInGate> gate) {
        // A request counts as held only between reaching the gate and its opening. Before that it
        // is ordinary traffic that runTask has to wait for.
        return std::function<int()>([gate] { return gate->isReached() && !gate->isOpen() ? 1 : 0; });
    };
    const std::shared_ptr<StandInGate> board = silentAt("GET", ReaderJourneyService::kLeaderboardPath);
    const qint64 startedMs = clock.nowUtcMs();
    // The silent server is treated like a failing one: the fetch returns the stale board.
    EXPECT_EQ(run(service->fetchLeaderboard(), heldBy(board)), cached);
    EXPECT_TRUE(board->isReached());
    // Measured on the fake clock, so the limit is checked without waiting 15 real seconds.
    EXPECT_LE(clock.nowUtcMs() - startedMs, 15000);

    const QString fresh = routeRefresh(); // the access token ran out meanwhile
    const std::shared_ptr<StandInGate> push = silentAt("POST", ReaderJourneyService::kPushPath);
    // A push has no result to report a timeout with, so it must end normally and leave the failure
    // to the log.
    EXPECT_NO_THROW(run(service->pushContentReadProgress(u"b1"_s, u"book"_s, 50, 5), heldBy(push)));
    EXPECT_TRUE(push->isReached());
    // The gates are opened at the end so that the server can finish the answers it still holds.
    board->open();
    push->open();
    // The failures were logged, without the tokens.
    EXPECT_FALSE(log.linesContaining(u"[ReaderJourney]"_s).isEmpty());
    EXPECT_TRUE(log.linesContaining(firstToken).isEmpty());
    EXPECT_TRUE(log.linesContaining(fresh).isEmpty());
}

TEST_F(ReaderJourneyStandIn, InsightsNeedATokenAndFallBackToTheCache)
{
    const auto fetches = [this] { return standIn.requests("GET", ReaderJourneyService::kInsightsPath).size(); };
    // The count is cut to a whole number, 3.9 to 3, and the percentile is read from text as 42.5.
    standIn.route("GET", ReaderJourneyService::kInsightsPath,
        StandInAnswer::json(R"({"insight":{"fullReadsLast30Days":3.9,"percentileMoreThanReaders":"42.5"}})"));
    signIn();
    const std::optional<ReaderInsight> insight = run(service->fetchInsights());
    ASSERT_TRUE(insight.has_value());
    EXPECT_EQ(insight->fullReadsLast30Days, 3);
    EXPECT_EQ(insight->percentileMoreThanReaders, 42.5);
    EXPECT_TRUE(insight->hasPercentileMoreThanReaders);
    EXPECT_EQ(run(service->loadCachedInsight()), insight);

    standIn.route("GET", ReaderJourneyService::kInsightsPath, StandInAnswer::json("{}", 500));
    // A server error gives back the cached insight, equal to the one fetched before.
    EXPECT_EQ(run(service->fetchInsights()), insight);
    // Here the server did answer, but not with JSON, so the result is empty although a cached
    // insight exists.
    standIn.route("GET", ReaderJourneyService::kInsightsPath, StandInAnswer::text("<html></html>"));
    EXPECT_EQ(run(service->fetchInsights()), std::nullopt);

    // Signed out, the cache is not offered and nothing is asked.
    signOut();
    standIn.clearRequests();
    EXPECT_EQ(run(service->fetchInsights()), std::nullopt);
    EXPECT_EQ(fetches(), 0u);
    // Deleting the tokens does not erase the cached insight; it is fetchInsights that withholds it
    // from someone signed out.
    EXPECT_TRUE(run(service->loadCachedInsight()).has_value());
}

} // namespace
