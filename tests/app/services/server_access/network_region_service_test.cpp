/*
 * Checks how NetworkRegionService finds the country of the connection: it asks the back end first,
 * then lets further sources race, and falls back on a stored country when none answers. The
 * scripted transport decides who answers and when, and the fake clock makes time limits and ages
 * exact. What is remembered lies in two places, NetworkRegionState for the running program and the
 * store for later, and both are shared by the services a fixture makes. Tests that loop over cases
 * therefore create a new state and store for each row.
 */
#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/server_access/network_region_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/storage/memory_store.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kRegion = u"https://api.zelmora.test/api/network/region"_s;
const QString kClientRegion = u"https://api.zelmora.test/api/client/region"_s;
const QString kHealth = u"https://api.zelmora.test/health"_s;
const QStringList kGeoUrls {u"https://geo-a.test/json"_s, u"https://geo-b.test/json"_s, u"https://geo-c.test/json"_s};

ApiSettings testSettings()
{
    ApiSettings settings;
    settings.primaryBaseUrl = u"https://api.zelmora.test"_s;
    return settings;
}

// Both detections are started before the first is awaited, so they overlap.
QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> twoCallers(
    NetworkRegionService *first, NetworkRegionService *second)
{
    auto a = first->detectCurrentCountryCode();
    auto b = second->detectCurrentCountryCode();
    const std::optional<QString> x = co_await std::move(a);
    const std::optional<QString> y = co_await std::move(b);
    co_return std::make_pair(x, y);
}

class NetworkRegionServiceTest : public testing::Test {
protected:
    NetworkRegionService makeService() { return NetworkRegionService({http, state, api, store, kGeoUrls}); }

    // Builds a new service on each call, so whatever a second call remembers must come from the
    // shared state or the store, not from the object.
    std::optional<QString> detect(bool force = false)
    {
        NetworkRegionService service = makeService();
        return runTask(clock, service.detectCountryCode(force));
    }

    // Writes the country as if it had been found age ago. A negative age puts the time in the
    // future: -1h gives a stamp one hour ahead of the clock.
    void storeCountry(const QString &country, std::chrono::milliseconds age)
    {
        runTask(clock, store->setString(NetworkRegionService::kCacheKey, country));
        runTask(clock, store->setInt(NetworkRegionService::kCheckedAtKey, clock.nowUtcMs() - age.count()));
    }

    FakeClock clock;
    NetworkRegionState state {clock};
    const ApiConfig api {testSettings()};
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
};

// Only the region address is scripted here, so a rejected body leaves no country at all. A body
// with success false is rejected even though it names a valid country.
TEST_F(NetworkRegionServiceTest, ReadsTheBackEndAnswer)
{
    const struct {
        const char *name;
        const char *body;
        std::optional<QString> expected;
    } rows[] = {
        {"lowerCaseUnderData", R"({"success":true,"data":{"country":"kz"}})", u"KZ"_s},
        {"failedAnswerCarryingACountry", R"({"success":false,"data":{"country":"KZ"}})", std::nullopt},
        {"chinaByName", R"({"country":"China"})", u"CN"_s},
        {"chinaByThreeLetters", R"({"data":{"countryCode":"CHN"}})", u"CN"_s},
        {"notACountry", R"({"country":"EU"})", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A success kept in a shared state would be reused for the next row, and its body would
        // never be read.
        NetworkRegionState fresh {clock};
        auto fake = std::make_shared<FakeHttpClient>();
        auto memory = std::make_shared<MemoryStore>();
        fake->answer("GET", kRegion, FakeHttpAnswer::json(row.body));
        NetworkRegionService service({fake, fresh, api, memory, kGeoUrls});

        EXPECT_EQ(runTask(clock, service.detectCountryCode()), row.expected);
        EXPECT_EQ(runTask(clock, service.isChinaIp()), row.expected == u"CN"_s);
        // For a rejected body this expects nullopt, so an unusable answer must not be written to
        // the store either.
        EXPECT_EQ(memory->getString(NetworkRegionService::kCacheKey), row.expected);
        if (row.expected) {
            EXPECT_EQ(memory->getInt(NetworkRegionService::kCheckedAtKey), clock.nowUtcMs());
        }
        // The first request is the one to the back end; after a rejected body others follow it in
        // the list.
        const HttpRequest &first = fake->requests().front();
        EXPECT_EQ(first.headers.value("Accept"), "application/json");
        EXPECT_EQ(first.headers.value("Cache-Control"), "no-cache");
    }
}

TEST_F(NetworkRegionServiceTest, FirstSourceOfTheRaceToAnswerWins)
{
    // A successful answer without a country does not settle the question, so the race between the
    // other sources begins.
    http->answer("GET", kRegion, FakeHttpAnswer::json(R"({"success":true,"data":{}})"));
    FakeHttpAnswer slowChina = FakeHttpAnswer::json(R"({"country":"CN"})");
    slowChina.held = true;
    http->answer("GET", kClientRegion, slowChina);
    // Answers at once but has no country header, so being quick is not enough to win.
    http->answer("HEAD", kHealth, FakeHttpAnswer::status(200));
    FakeHttpAnswer slowGeo = FakeHttpAnswer::json(R"({"country_code":"US"})");
    slowGeo.held = true;
    http->answer("GET", kGeoUrls[0], slowGeo);
    http->answer("GET", kGeoUrls[1], FakeHttpAnswer::json(R"({"ip":"192.0.2.7","country_code":"KZ"})"));

    EXPECT_EQ(detect(), u"KZ"_s);
    runPendingEvents();
    EXPECT_EQ(http->heldCount(), 0) << "the slower sources are cancelled";
    // Releases whatever might still be held. Had the CN or US answer survived, it could now
    // overwrite the winner, which the last check would show.
    http->releaseHeld();
    runPendingEvents();
    EXPECT_EQ(state.countryCode, u"KZ"_s);
}

// The health check is sent as HEAD and has no body to read, so its country comes from the
// CF-IPCountry header, here "kz" turned into upper case.
TEST_F(NetworkRegionServiceTest, HeadersOfTheHealthCheckAnswerWhenTheBodiesCannot)
{
    http->answer("GET", kRegion, FakeHttpAnswer::status(404));
    http->answer("HEAD", kHealth, FakeHttpAnswer::status(200, {}, {{"CF-IPCountry", "kz"}}));

    EXPECT_EQ(detect(), u"KZ"_s);
    EXPECT_EQ(http->requests("HEAD", kHealth).front().headers.value("Cache-Control"), "no-cache");
}

TEST_F(NetworkRegionServiceTest, ASilentBackEndIsLeftAfterThreeSeconds)
{
    // Never released, so only the time limit can end the wait. Its country differs from the geo
    // service's, which shows which of the two was used.
    FakeHttpAnswer silent = FakeHttpAnswer::json(R"({"country":"CN"})");
    silent.held = true;
    http->answer("GET", kRegion, silent);
    http->answer("GET", kGeoUrls[2], FakeHttpAnswer::json(R"({"country":"KZ"})"));
    const qint64 start = clock.nowUtcMs();

    EXPECT_EQ(detect(), u"KZ"_s);
    // Measured on the fake clock, so the limit can be compared exactly.
    EXPECT_EQ(clock.nowUtcMs() - start, 3000);
}

// No answer is scripted, so the first detection fails and falls back on the country stored an hour
// ago. That failure starts the 30 seconds.
TEST_F(NetworkRegionServiceTest, SendsNothingFor30SecondsAfterAFailedAttempt)
{
    storeCountry(u"KZ"_s, 1h);

    EXPECT_EQ(detect(), u"KZ"_s) << "the offline country";
    const size_t sent = http->requests().size();
    // One second short of the limit, so this detection must be served without a new request.
    clock.advance(29s);
    EXPECT_EQ(detect(), u"KZ"_s);
    EXPECT_EQ(http->requests().size(), sent);

    EXPECT_EQ(detect(true), u"KZ"_s);
    EXPECT_GT(http->requests().size(), sent) << "a forced detection sends at once";
}

TEST_F(NetworkRegionServiceTest, ReusesASuccessFor300Seconds)
{
    http->answer("GET", kRegion, FakeHttpAnswer::json(R"({"country":"KZ"})"));
    EXPECT_EQ(detect(), u"KZ"_s);
    // Changes what the back end would say now. As long as KZ comes back, no new request can have
    // been used.
    http->answer("GET", kRegion, FakeHttpAnswer::json(R"({"country":"CN"})"));

    clock.advance(299s);
    EXPECT_EQ(detect(), u"KZ"_s);
    // Brings the age from 299 to exactly 300 seconds, where the success no longer counts and the
    // back end is asked again.
    clock.advance(1s);
    EXPECT_EQ(detect(), u"CN"_s);
}

TEST_F(NetworkRegionServiceTest, AStoredCountryServesOfflineForOneDay)
{
    const struct {
        const char *name;
        std::chrono::milliseconds age;
        std::optional<QString> expected;
    } rows[] = {{"after23Hours", 23h, u"KZ"_s}, {"after25Hours", 25h, std::nullopt}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        NetworkRegionState fresh {clock};
        auto memory = std::make_shared<MemoryStore>();
        // Stored in lower case on purpose; the expected result is upper case, so the value is
        // normalised when it is read.
        runTask(clock, memory->setString(NetworkRegionService::kCacheKey, u"kz"_s));
        runTask(clock, memory->setInt(NetworkRegionService::kCheckedAtKey, clock.nowUtcMs() - row.age.count()));
        NetworkRegionService service({http, fresh, api, memory, kGeoUrls});

        EXPECT_EQ(runTask(clock, service.detectCountryCode()), row.expected);
        // The offline country is also put into the state, so other users of the state see it; one
        // that is too old leaves the state empty.
        EXPECT_EQ(fresh.cachedCountryCode(), row.expected);
    }
}

// A stamp one hour ahead gives an age of minus one hour, which a bare comparison with the one-day
// limit would accept. Such an entry has to be refused, for instance after the system clock was set
// back.
TEST_F(NetworkRegionServiceTest, ACountryFromTheFutureIsNotFresh)
{
    storeCountry(u"KZ"_s, -1h);
    EXPECT_EQ(detect(), std::nullopt);
}

TEST_F(NetworkRegionServiceTest, ConcurrentCallersOnTwoInstancesShareOneDetection)
{
    // Held so that both callers are waiting at the same time. With an immediate answer the second
    // could be served from the state, and one request would then prove nothing about sharing.
    FakeHttpAnswer held = FakeHttpAnswer::json(R"({"country":"KZ"})");
    held.held = true;
    http->answer("GET", kRegion, held);
    // Two separate objects over one state, so the running detection has to be shared through that
    // state.
    NetworkRegionService first = makeService();
    NetworkRegionService second = makeService();

    auto detection = twoCallers(&first, &second);
    runPendingEvents();
    http->releaseHeld();
    const auto [a, b] = runTask(clock, std::move(detection));

    EXPECT_EQ(a, u"KZ"_s);
    EXPECT_EQ(b, u"KZ"_s);
    EXPECT_EQ(http->requests("GET", kRegion).size(), 1u);
}

TEST(NetworkRegionServiceStandIn, AsksTheBackEndThenTheGeoServicesOverHttps)
{
    BackendStandIn standIn({BackendStandIn::kDefaultHost, u"geo.zelmora.test"_s});
    standIn.routeNetworkEndpoints();
    standIn.route("GET", u"/json"_s, BackendStandIn::geoProbeAnswer(u"kz"_s));
    FakeClock clock;
    NetworkRegionState state {clock};
    const ApiConfig api {testSettings()};
    auto client = std::make_shared<QtHttpClient>(standIn.clientOptions());
    NetworkRegionService service(
        {client, state, api, std::make_shared<MemoryStore>(), {u"https://geo.zelmora.test/json"_s}});

    RunTaskOptions options;
    // Tells runTask that real requests are still in flight, which the fake clock knows nothing
    // about.
    options.outsideWorkPending = [&] { return client->activeRequestCount() > 0; };
    EXPECT_EQ(runTask(clock, service.detectCountryCode(), options), u"KZ"_s);
    EXPECT_EQ(standIn.requests("GET", u"/api/network/region"_s).size(), 1u);
    EXPECT_EQ(standIn.requests("GET", u"/json"_s).front().headers.value("Accept"), "application/json");
}

} // namespace
