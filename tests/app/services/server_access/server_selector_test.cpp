/*
 * Scripts HTTP answers by URL, runs a server selection to its end on a fake clock, and then checks
 * what it left behind: the read base in ApiConfig, the requests sent, or the ranked download URLs.
 * The fixture's members are wired together, so a test scripts its answers first, runs the
 * selection, and reads the outcome from the same objects. Table tests make a new fake client and
 * selector for each row, which keeps request counts apart. The redirect test uses QtHttpClient
 * against BackendStandIn instead, because following a Location header is the client's own work.
 * The download tests extend the same fixture and compare timed samples rather than pings.
 */
#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/server_access/server_selector.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The production primary base with the built-in regional bases (https://203.0.113.10 and its http twin).
const QString kPrimaryBase = u"https://api.zelmora.kz"_s;
const QString kRegionalHttpsBase = u"https://203.0.113.10"_s;
const QString kRegionalHttpBase = u"http://203.0.113.10"_s;
// Also used as the body of a 503 answer below, where it shows that a good body does not make up
// for a bad status.
const QByteArray kHealthy = R"({"success":true,"role":"primary"})";

QString ping(const QString &base)
{
    return base + u"/api/network/ping"_s;
}

// Starts both selections before awaiting either. QCoro tasks run at once up to their first
// suspension, so the second call is made while the first may still be under way. The selector is
// held by pointer and has to outlive the returned task.
QCoro::Task<> twoCallers(ServerSelector *selector)
{
    auto first = selector->selectFastest();
    auto second = selector->selectFastest();
    co_await std::move(first);
    co_await std::move(second);
}

// The order of the fields matters: the selector is built from api and clock, so they are declared
// before it and destroyed after it. Its client factory reads http through this when called, so it
// hands out the client that the test scripted.
class ServerSelectorTest : public testing::Test {
protected:
    void select() { runTask(clock, selector.selectFastest()); }

    FakeClock clock;
    ApiConfig api {ApiSettings {}};
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    ServerSelector selector {api, clock, [this] { return http; }};
};

// With one base to choose from there is nothing to compare, so no ping or configuration request
// goes out and reads stay on the primary base.
TEST_F(ServerSelectorTest, OneCandidateClearsTheSelectionWithoutSending)
{
    ApiSettings settings;
    settings.primaryBaseUrl = u"https://api.zelmora.test"_s;
    ApiConfig staging {settings};
    ServerSelector stagingSelector {staging, clock, [this] { return http; }};

    runTask(clock, stagingSelector.selectFastest());

    EXPECT_TRUE(http->requests().empty());
    EXPECT_EQ(staging.readBaseUrl(), settings.primaryBaseUrl);
}

// The primary ping fails in each row, so the regional https answer alone decides. A healthy row
// must move reads to that base; an unhealthy one must end at the primary base, although its own
// ping failed too. A replica has to be both configured and healthy, and success has to be a JSON
// boolean, not the text "true".
TEST_F(ServerSelectorTest, JudgesThePingAnswer)
{
    const struct {
        const char *name;
        int status;
        QByteArray body;
        bool healthy;
    } rows[] = {
        {"successWithoutRole", 200, R"({"success":true})", true},
        {"healthyReplica", 200, R"({"success":true,"role":"replica","replicaConfigured":true,"replicaHealthy":true})",
            true},
        {"replicaNotConfigured", 200,
            R"({"success":true,"role":"replica","replicaConfigured":false,"replicaHealthy":true})", false},
        {"replicaUnhealthy", 200,
            R"({"success":true,"role":"replica","replicaConfigured":true,"replicaHealthy":false})", false},
        {"notSuccessful", 200, R"({"success":false})", false},
        {"successAsText", 200, R"({"success":"true"})", false},
        {"serverError", 503, kHealthy, false},
        {"notJson", 200, "<html>ok</html>", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new configuration for each row, so that a base selected by one row cannot pass for the
        // result of the next.
        ApiConfig config {ApiSettings {}};
        auto fake = std::make_shared<FakeHttpClient>();
        fake->answer("GET", ping(kPrimaryBase), FakeHttpAnswer::error(HttpError::Kind::Network));
        fake->answer("GET", ping(kRegionalHttpsBase), FakeHttpAnswer::status(row.status, row.body));
        ServerSelector rowSelector {config, clock, [fake] { return fake; }};

        runTask(clock, rowSelector.selectFastest());

        EXPECT_EQ(config.readBaseUrl(), row.healthy ? kRegionalHttpsBase : kPrimaryBase);
    }
}

// Routing is a second source, asked when the nodes answer yields no usable node. An empty list, a
// plain http address under httpsBaseUrl and success:false each count as no usable node.
TEST_F(ServerSelectorTest, ValidNodesMakeTheRoutingRequestNeedless)
{
    const struct {
        const char *name;
        QByteArray nodes;
        bool routingAsked;
    } rows[] = {
        {"validNodes", R"({"success":true,"nodes":[{"id":"a","httpsBaseUrl":"https://node-a.zelmora.kz"}]})", false},
        {"emptyNodes", R"({"success":true,"nodes":[]})", true},
        {"refusedNodes", R"({"success":true,"nodes":[{"id":"a","httpsBaseUrl":"http://node-a.zelmora.kz"}]})", true},
        {"notSuccessful", R"({"success":false,"nodes":[{"id":"a","httpsBaseUrl":"https://node-a.zelmora.kz"}]})", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ApiConfig config {ApiSettings {}};
        auto fake = std::make_shared<FakeHttpClient>();
        fake->answer("GET", kPrimaryBase + u"/api/downloads/nodes"_s, FakeHttpAnswer::json(row.nodes));
        ServerSelector rowSelector {config, clock, [fake] { return fake; }};

        runTask(clock, rowSelector.selectFastest());

        // The answer was registered without a query and is found the same way, so the app
        // parameter is checked separately on the URL that was sent.
        EXPECT_EQ(
            fake->requests("GET", kPrimaryBase + u"/api/downloads/nodes"_s).front().url.query(), u"app=zelmora"_s);
        // The two expectations mirror each other. For validNodes routingAsked is false: the list
        // of routing requests must be empty and the list of node pings must not be. For the other
        // rows it is the other way round.
        EXPECT_EQ(fake->requests("GET", kPrimaryBase + u"/api/network/routing"_s).empty(), !row.routingAsked);
        EXPECT_EQ(fake->requests("GET", u"https://node-a.zelmora.kz/api/network/ping"_s).empty(), row.routingAsked);
    }
}

// The regional addresses from the routing answer are tried in order: the domain, the https base,
// then the http base. The domain answers 502, so the chain moves on to https and has no need of
// http.
TEST_F(ServerSelectorTest, TheRegionalHttpsBaseServesWhenThePrimaryAndTheRegionalDomainDoNot)
{
    http->answer("GET", kPrimaryBase + u"/api/network/routing"_s,
        FakeHttpAnswer::json(
            R"({"success":true,"chinaDomain":"cn.zelmora.kz",)"
            R"("chinaHttpsBaseUrl":"https://203.0.113.20","chinaHttpFallbackBaseUrl":"http://203.0.113.20"})"));
    http->answer("GET", ping(kPrimaryBase), FakeHttpAnswer::error(HttpError::Kind::Network));
    http->answer("GET", ping(u"https://cn.zelmora.kz"_s), FakeHttpAnswer::status(502));
    http->answer("GET", ping(u"https://203.0.113.20"_s), FakeHttpAnswer::json(kHealthy));

    select();

    EXPECT_EQ(api.readBaseUrl(), u"https://203.0.113.20"_s);
    EXPECT_TRUE(http->requests("GET", ping(u"http://203.0.113.20"_s)).empty()) << "the chain stops at a healthy URL";
}

// The primary and the regional chain are pinged side by side. If the selection waited for the
// primary first, the held answer would keep the regional base from being chosen at once.
TEST_F(ServerSelectorTest, TheFirstHealthyAnswerWins)
{
    FakeHttpAnswer slowPrimary = FakeHttpAnswer::json(kHealthy);
    slowPrimary.held = true;
    http->answer("GET", ping(kPrimaryBase), slowPrimary);
    http->answer("GET", ping(kRegionalHttpsBase), FakeHttpAnswer::json(kHealthy));

    select();

    EXPECT_EQ(api.readBaseUrl(), kRegionalHttpsBase);
    // Work queued by the end of the selection gets its turn before the held requests are counted.
    runPendingEvents();
    EXPECT_EQ(http->heldCount(), 0) << "the slower ping is abandoned";
}

TEST_F(ServerSelectorTest, APingGetsThreeSecondsBeforeTheChainMovesOn)
{
    // This answer is held and not released, so the ping's own time limit is what ends it.
    FakeHttpAnswer silent = FakeHttpAnswer::json(kHealthy);
    silent.held = true;
    http->answer("GET", ping(kPrimaryBase), FakeHttpAnswer::error(HttpError::Kind::Network));
    http->answer("GET", ping(kRegionalHttpsBase), silent);
    http->answer("GET", ping(kRegionalHttpBase), FakeHttpAnswer::json(kHealthy));
    const qint64 start = clock.nowUtcMs();

    select();

    EXPECT_EQ(api.readBaseUrl(), kRegionalHttpBase);
    // The failed primary ping and the final http answer take no fake time, so the whole selection
    // lasts exactly one ping limit: 0 + 3000 + 0 ms.
    EXPECT_EQ(clock.nowUtcMs() - start, 3000);
}

TEST_F(ServerSelectorTest, EveryPingFailingSelectsThePrimaryBase)
{
    // Reads start on another base, so ending at the primary shows that the selection put it back
    // and did not merely leave it alone.
    api.selectReadBaseUrl(kRegionalHttpsBase);
    http->answer("GET", ping(kPrimaryBase), FakeHttpAnswer::error(HttpError::Kind::Tls));
    http->answer("GET", ping(kRegionalHttpsBase), FakeHttpAnswer::status(500));
    http->answer("GET", ping(kRegionalHttpBase), FakeHttpAnswer::error(HttpError::Kind::Network));

    select();

    EXPECT_EQ(api.readBaseUrl(), kPrimaryBase);
    // The last base of the chain was really tried, and tried once, before the selection gave up.
    EXPECT_EQ(http->requests("GET", ping(kRegionalHttpBase)).size(), 1u);
}

TEST_F(ServerSelectorTest, ConcurrentCallersShareOneSelection)
{
    FakeHttpAnswer held = FakeHttpAnswer::json(kHealthy);
    held.held = true;
    http->answer("GET", ping(kPrimaryBase), held);
    // The regional bases fail, so the selection cannot finish before the held primary answer is
    // released and both callers are sure to overlap.
    http->answer("GET", ping(kRegionalHttpsBase), FakeHttpAnswer::status(503));
    http->answer("GET", ping(kRegionalHttpBase), FakeHttpAnswer::status(503));

    auto both = twoCallers(&selector);
    // Lets the shared selection reach its held ping; releasing earlier could find nothing to
    // release.
    runPendingEvents();
    http->releaseHeld();
    runTask(clock, std::move(both));

    EXPECT_EQ(api.readBaseUrl(), kPrimaryBase);
    EXPECT_EQ(http->requests("GET", ping(kPrimaryBase)).size(), 1u);
    EXPECT_EQ(http->requests("GET", kPrimaryBase + u"/api/network/routing"_s).size(), 1u);
}

// Fixed fault: the configuration requests followed redirects, so whoever a redirect named chose the read servers.
TEST(ServerSelectorStandIn, ConfigurationRequestsDoNotFollowRedirects)
{
    BackendStandIn standIn({u"api.zelmora.test"_s, u"cn.zelmora.test"_s, u"mirror.zelmora.test"_s,
        u"node.zelmora.test"_s, u"cn2.zelmora.test"_s});
    standIn.routeNetworkEndpoints();
    // The two redirects differ on purpose: this one is a 302 with an absolute Location on another
    // host, the routing one a 307 with a relative path on the same host.
    StandInAnswer movedNodes = StandInAnswer::text({}, 302);
    movedNodes.headers.set("Location", "https://mirror.zelmora.test/mirror/nodes");
    standIn.route("GET", u"/api/downloads/nodes"_s, movedNodes);
    // The mirror's answers are well formed, so a followed redirect would show up as a new node or
    // new candidates, not just as a stray request.
    standIn.route("GET", u"/mirror/nodes"_s,
        StandInAnswer::json(R"({"success":true,"nodes":[{"id":"n","httpsBaseUrl":"https://node.zelmora.test"}]})"));
    StandInAnswer movedRouting = StandInAnswer::text({}, 307);
    movedRouting.headers.set("Location", "/mirror/routing");
    standIn.route("GET", u"/api/network/routing"_s, movedRouting);
    standIn.route("GET", u"/mirror/routing"_s,
        StandInAnswer::json(R"({"success":true,"chinaDomain":"cn2.zelmora.test",)"
                            R"("chinaHttpsBaseUrl":"https://cn2.zelmora.test","chinaHttpFallbackBaseUrl":""})"));
    ApiSettings settings;
    settings.primaryBaseUrl = u"https://api.zelmora.test"_s;
    settings.productionHost = u"api.zelmora.test"_s;
    settings.regionalHttpsBaseUrl = u"https://cn.zelmora.test"_s;
    settings.regionalHttpBaseUrl = u"http://cn.zelmora.test"_s;
    ApiConfig config {settings};
    const QStringList candidatesBefore = config.preferredReadCandidates();
    FakeClock clock;
    {
        // The client and the selector live in this block, so both are gone before the pending
        // events run below.
        auto client = std::make_shared<QtHttpClient>(standIn.clientOptions());
        ServerSelector selector {config, clock, [client] { return client; }};
        RunTaskOptions options;
        // These requests travel over real connections, whose progress the fake clock does not
        // show, so runTask is told while some are still active.
        options.outsideWorkPending = [&] { return client->activeRequestCount() > 0; };
        runTask(clock, selector.selectFastest(), options);
    }
    runPendingEvents(); // the client's connections close now, not later during the stand-in's shutdown

    EXPECT_TRUE(standIn.requests("GET", u"/mirror/nodes"_s).empty());
    EXPECT_TRUE(standIn.requests("GET", u"/mirror/routing"_s).empty());
    EXPECT_EQ(standIn.requests("GET", u"/api/network/routing"_s).size(), 1u) << "a moved nodes answer is no answer";
    EXPECT_TRUE(config.remoteDownloadNodes().isEmpty());
    EXPECT_EQ(config.preferredReadCandidates(), candidatesBefore);
}

} // namespace

namespace {

const QString kReleasePath = u"/downloads/Zelmora-2.5.0.tar.gz"_s;

// The defaults describe a sample that passes; the ranking table changes one of them at a time. The
// pieces add up to 196608 bytes, more than the 131072 that a probe asks for.
FakeHttpAnswer sampleAnswer(int status = 206, QByteArray type = "application/octet-stream")
{
    FakeHttpAnswer answer = FakeHttpAnswer::status(status, {}, {{"Content-Type", type}});
    answer.pieces = {QByteArray(65536, 'a'), QByteArray(65536, 'b'), QByteArray(65536, 'c')};
    return answer;
}

FakeHttpAnswer heldSample()
{
    FakeHttpAnswer answer = sampleAnswer();
    answer.held = true;
    return answer;
}

class DownloadProbingTest : public ServerSelectorTest {
protected:
    // An exception thrown by the selection comes out of this call, which the refusal test relies
    // on.
    DownloadServerChoice choose(const QString &url) { return runTask(clock, selector.selectFastestDownload(url)); }

    const QString primary = kPrimaryBase + kReleasePath;
    const QString regional = kRegionalHttpsBase + kReleasePath;
};

} // namespace

// An https address outside the known bases has no alternative to be compared with. The ranking
// stays empty, yet orderedUrls() still returns the one address, so callers can use it in either
// case.
TEST_F(DownloadProbingTest, OutsideHttpsUrlIsTakenAloneWithoutProbing)
{
    const DownloadServerChoice choice = choose(u"https://cdn.example.org/Zelmora.tar.gz"_s);

    EXPECT_TRUE(http->requests().empty());
    EXPECT_EQ(choice.primaryUrl, u"https://cdn.example.org/Zelmora.tar.gz"_s);
    EXPECT_TRUE(choice.secondaryUrl.isEmpty());
    EXPECT_TRUE(choice.rankedUrls.isEmpty());
    EXPECT_EQ(choice.orderedUrls(), QStringList {choice.primaryUrl});
}

TEST_F(DownloadProbingTest, UrlWithoutSecureCandidateIsRefused)
{
    for (const QString &url : {u"http://cdn.example.org/Zelmora.tar.gz"_s, QString()}) {
        SCOPED_TRACE(url.toStdString());
        try {
            choose(url);
            // Reached only when nothing was thrown; without it a URL accepted by mistake would
            // pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument &error) {
            EXPECT_STREQ(error.what(), "No secure update download source");
        }
        EXPECT_TRUE(http->requests().empty());
    }
}

TEST_F(DownloadProbingTest, ProbesEveryOriginWithARangedSampleAndPutsTheFasterFirst)
{
    http->answer("GET", primary, heldSample());
    http->answer("GET", regional, sampleAnswer());
    // Two seconds is well inside the eight that a probe may take, so the primary counts as slow,
    // not as failed.
    const ClockTimer release = clock.singleShot(2s, [this] { http->releaseHeld(); });

    const DownloadServerChoice choice = choose(kReleasePath);

    EXPECT_EQ(choice.rankedUrls, (QStringList {regional, primary}));
    EXPECT_EQ(choice.primaryUrl, regional);
    EXPECT_EQ(choice.secondaryUrl, primary);
    // Two probes, not three: the plain http regional base is not a download source.
    ASSERT_EQ(http->requests().size(), 2u);
    for (const HttpRequest &request : http->requests()) {
        // Both ends of a byte range are included, so 0-131071 asks for 131072 bytes.
        EXPECT_EQ(request.headers.value("Range"), QByteArray("bytes=0-131071"));
        EXPECT_EQ(request.headers.value("Cache-Control"), QByteArray("no-cache"));
    }
}

// Equal times keep the primary first, as the last row shows, so a row that ranks the regional URL
// first proves that the primary's answer was counted as a failure. When both fail the choice still
// holds both URLs and nothing is thrown.
TEST_F(DownloadProbingTest, RanksFailuresLastAndTiesByCandidateOrder)
{
    const struct {
        const char *name;
        FakeHttpAnswer primaryAnswer;
        FakeHttpAnswer regionalAnswer;
        QStringList ranked;
    } rows[] = {
        {"htmlPageFails", sampleAnswer(200, "text/html; charset=utf-8"), sampleAnswer(), {regional, primary}},
        {"jsonBodyFails", sampleAnswer(200, "application/json"), sampleAnswer(), {regional, primary}},
        {"notFoundFails", FakeHttpAnswer::status(404), sampleAnswer(200), {regional, primary}},
        {"emptyBodyFails", FakeHttpAnswer::status(200, {}, {{"Content-Type", "application/gzip"}}), sampleAnswer(),
            {regional, primary}},
        {"allFailKeepCandidateOrder", FakeHttpAnswer::error(HttpError::Kind::Network), FakeHttpAnswer::status(500),
            {primary, regional}},
        {"equalTimesKeepCandidateOrder", sampleAnswer(), sampleAnswer(), {primary, regional}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto fake = std::make_shared<FakeHttpClient>();
        fake->answer("GET", primary, row.primaryAnswer);
        fake->answer("GET", regional, row.regionalAnswer);
        ServerSelector rowSelector {api, clock, [fake] { return fake; }};

        const DownloadServerChoice choice = runTask(clock, rowSelector.selectFastestDownload(kReleasePath));

        EXPECT_EQ(choice.rankedUrls, row.ranked);
        EXPECT_EQ(choice.primaryUrl, row.ranked.at(0));
        EXPECT_EQ(choice.secondaryUrl, row.ranked.at(1));
    }
}

TEST_F(DownloadProbingTest, StalledProbeIsCutAtEightSeconds)
{
    http->answer("GET", primary, heldSample());
    http->answer("GET", regional, sampleAnswer());
    const qint64 started = clock.steadyMicros();

    const DownloadServerChoice choice = choose(kReleasePath);

    EXPECT_EQ(choice.rankedUrls, (QStringList {regional, primary}));
    // The regional sample is complete at once, but the choice waits for the stalled probe too, up
    // to its limit of 8,000,000 microseconds.
    EXPECT_EQ(clock.steadyMicros() - started, 8'000'000);
}
