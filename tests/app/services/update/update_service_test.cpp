#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/services/update/background_update_service.h"
#include "app/services/update/update_service.h"
#include "app/services/update/windows_update_installer.h"
#include "app/storage/memory_store.h"
#include "app/utils/json/json.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/captured_messages.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace update_service_test {
namespace {

const QString kPath = u"/api/app/updates"_s;
const QString kPrimaryHost = u"primary.zelmora.test"_s;
// Has the 64 hex digits of a SHA-256 digest, but belongs to no file; these tests check
// announcements and do not verify a download.
const QString kDigest = u"ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12"_s;

QByteArray announcement(const QString &version, qint64 build, bool forced = false, const QString &sha256 = kDigest)
{
    // The four-argument arg() fills all the places in one pass, so a percent sign inside a value
    // is not taken for a place. In the raw string \n stays two characters, which JSON reads as a
    // line break.
    return QStringLiteral(R"({"version":"%1","buildNumber":%2,"releaseNotes":"## Added\n- Offline shelf",)"
                          R"("downloadUrl":"/downloads/zelmora.tar.gz","isForceUpdate":%3,"sha256":"%4"})")
        .arg(version, QString::number(build), forced ? u"true"_s : u"false"_s, sha256)
        .toUtf8();
}

class UpdateServiceTest : public testing::Test {
protected:
    std::unique_ptr<RoutingHttpClient> makeClient()
    {
        auto transport = std::make_unique<QtHttpClient>(standIn.clientOptions());
        // Taken before the move, which leaves transport null. The routing client owns the object
        // from then on, so this pointer is valid only as long as client lives.
        platform = transport.get();
        return RoutingHttpClient::create({api, region, deviceIds, clock}, std::move(transport), {store});
    }

    static ApiSettings settingsFor(const BackendStandIn &standIn)
    {
        // The configured primary base is another host: the check still asks the production one.
        ApiSettings settings;
        QUrl primary = standIn.url({});
        primary.setHost(kPrimaryHost);
        settings.primaryBaseUrl = primary.toString();
        settings.productionHost = BackendStandIn::kDefaultHost;
        return settings;
    }

    UpdateService::Context context()
    {
        // The package is read through a lambda at call time, so a test can replace it halfway to
        // act as if the update had been installed.
        return {*client, api, clock,
            [this]() -> QCoro::Task<std::shared_ptr<KvStore>> { co_return std::shared_ptr<KvStore>(store); },
            [this] { return package; }};
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        RunTaskOptions options;
        // Requests travel over real connections, which the fake clock knows nothing about; this
        // tells runTask when an answer is still on its way.
        options.outsideWorkPending = [this] { return platform->activeRequestCount() > 0; };
        return runTask(clock, std::move(task), options);
    }

    std::optional<UpdateInfo> check(UpdateService::CheckOptions options = {})
    {
        return run(service.checkForUpdates(options));
    }
    // Counts only GET requests to the update path, so other traffic from the client does not
    // disturb the expected numbers.
    std::size_t requestCount() const { return standIn.requests("GET", kPath).size(); }

    BackendStandIn standIn {{BackendStandIn::kDefaultHost, kPrimaryHost}};
    FakeClock clock;
    ApiConfig api {settingsFor(standIn)};
    NetworkRegionState region {clock};
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    DeviceIdService deviceIds {store, clock};
    // Must stay above client: makeClient() sets it while client is being initialised, and a later
    // initialiser would put it back to null.
    QtHttpClient *platform = nullptr;
    std::unique_ptr<RoutingHttpClient> client = makeClient();
    // The installed release the tests start from: version 1.2.0, build 40.
    StartupProbe::PackageInfo package {u"1.2.0"_s, u"40"_s};
    UpdateService service {context()};
};

TEST(UpdateAvailability, ComparesVersionsPartByPartAndBuildsOnlyBetweenEqualVersions)
{
    // Parts compare as numbers, so 1.2.10 beats 1.2.9, and missing parts count as zero, so 1.2
    // equals 1.2.0. A part that is not a number is zero too: 1.2.3-beta reads as 1.2.0 and loses
    // to 1.2.1. Surrounding spaces, a leading v and anything from the plus sign on are dropped,
    // which leaves nothing of " v+12 " and so no update. Builds decide only between equal
    // versions, and only when both are above zero.
    const struct {
        const char *name;
        QString installedVersion;
        qint64 installedBuild;
        QString publishedVersion;
        qint64 publishedBuild;
        bool newer;
    } rows[] = {
        {"longerPartWinsWithoutBuilds", u"1.2.9"_s, 40, u"V1.2.10"_s, 1, true},
        {"paddedEqualVersionNewerBuild", u"1.2"_s, 40, u"1.2.0"_s, 41, true},
        {"publishedBuildZeroIsNotNewer", u"1.2"_s, 40, u"1.2.0"_s, 0, false},
        {"installedBuildZeroIsNotNewer", u"1.2.0"_s, 0, u"1.2.0"_s, 41, false},
        {"sameBuildIsNotNewer", u"1.2.0"_s, 40, u"v1.2.0+99"_s, 40, false},
        {"betaPartCountsAsZero", u"1.2.1"_s, 40, u"1.2.3-beta"_s, 50, false},
        {"olderVersionWithHigherBuild", u"2.0.0"_s, 40, u"1.9.9"_s, 90, false},
        {"emptyPublishedVersion", u"1.0.0"_s, 1, u""_s, 90, false},
        {"publishedVersionOnlyAPrefix", u"1.0.0"_s, 1, u" v+12 "_s, 90, false},
        {"spacesAroundPartsAndPrefix", u"1.2.0"_s, 40, u"  V1. 3 .0+7 "_s, 1, true},
        {"emptyInstalledVersion", u""_s, 0, u"0.0.1"_s, 1, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UpdateService::isUpdateAvailable(
                      true, row.installedBuild, row.installedVersion, row.publishedBuild, row.publishedVersion),
            row.newer);
    }
    // 1.2 and 1.2.0 are equal and build 41 is above 40, so only the first argument, which turns
    // the build comparison off, makes this false.
    EXPECT_FALSE(UpdateService::isUpdateAvailable(false, 40, u"1.2"_s, 41, u"1.2.0"_s)) << "builds not compared";
}

TEST_F(UpdateServiceTest, AsksTheProductionHostForLinuxReleasesAndAnswersANewerOne)
{
    standIn.route("GET", kPath, StandInAnswer::json(announcement(u"1.3.0"_s, 41)));

    const std::optional<UpdateInfo> update = check();

    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->version, u"1.3.0"_s);
    EXPECT_EQ(update->buildNumber, 41);
    EXPECT_FALSE(update->isForceUpdate);
    // The server announced a relative address. Only the path is compared, because the resolved URL
    // also carries the scheme, host and port.
    EXPECT_EQ(QUrl(update->downloadUrl).path(), u"/downloads/zelmora.tar.gz"_s);
    const std::vector<StandInRequest> sent = standIn.requests("GET", kPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().queryValue(u"platform"_s), u"linux"_s);
    // Compares the start only, since the Host header may end with a port.
    EXPECT_TRUE(
        sent.front().headers.value("Host").value_or(QByteArray()).startsWith(BackendStandIn::kDefaultHost.toUtf8()));
    // The fake clock makes an exact comparison possible. The next line shows that an ordinary
    // update is not kept as a forced one.
    EXPECT_EQ(store->getInt(UpdateService::kLastCheckKey), clock.nowUtcMs());
    EXPECT_FALSE(store->getString(UpdateService::kCachedForceUpdateKey).has_value());
}

TEST_F(UpdateServiceTest, ChecksAtMostEveryFifteenMinutesUnlessForced)
{
    standIn.route("GET", kPath, StandInAnswer::json(announcement(u"1.3.0"_s, 41)));
    // The limit itself counts as due: at exactly fifteen minutes the second check asks again.
    const struct {
        const char *name;
        std::chrono::minutes apart;
        bool forced;
        std::size_t requests;
    } rows[] = {
        {"tenMinutesApart", 10min, false, 1},
        {"fifteenMinutesApart", 15min, false, 2},
        {"tenMinutesApartForced", 10min, true, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        // The previous row leaves its check time in the store. Without this, the first check of
        // the next row would fall within the interval and be skipped.
        run(store->remove(UpdateService::kLastCheckKey));
        EXPECT_TRUE(check().has_value());
        clock.advance(row.apart);
        // A skipped check returns nothing, even though the one before it found an update; the
        // result is not remembered for ordinary updates.
        EXPECT_EQ(check({.force = row.forced}).has_value(), row.requests == 2);
        EXPECT_EQ(requestCount(), row.requests);
    }
}

TEST_F(UpdateServiceTest, ALastCheckStoredAheadOfNowDoesNotStopTheChecks)
{
    // The clock was set back an hour: waiting for that time to come round would stop the checks till then.
    standIn.route("GET", kPath, StandInAnswer::json(announcement(u"1.3.0"_s, 41)));
    // 3600 * 1000 milliseconds put the stored time one hour ahead.
    run(store->setInt(UpdateService::kLastCheckKey, clock.nowUtcMs() + 3600 * 1000));
    EXPECT_TRUE(check().has_value());
    EXPECT_EQ(requestCount(), 1u);
    // The check replaces the future time with the present one, so the normal interval applies
    // again from here.
    EXPECT_EQ(store->getInt(UpdateService::kLastCheckKey), clock.nowUtcMs());
}

TEST_F(UpdateServiceTest, AFailedOrUnreadableAnswerOffersNothingAndLeavesTheCheckDue)
{
    // The first two rows carry a valid announcement, so the status alone rules them out; even 201
    // is not accepted in place of 200. The other two arrive with a good status but have no usable
    // object in the body.
    const struct {
        const char *name;
        StandInAnswer answer;
    } rows[] = {
        {"serviceUnavailable", StandInAnswer::json(announcement(u"1.3.0"_s, 41), 503)},
        {"created", StandInAnswer::json(announcement(u"1.3.0"_s, 41), 201)},
        {"htmlPage", StandInAnswer::text("<html><body>maintenance</body></html>")},
        {"notAnObject", StandInAnswer::json("[1,2]")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        standIn.routeSequence("GET", kPath, {row.answer, StandInAnswer::json(announcement(u"1.3.0"_s, 41))});
        EXPECT_FALSE(check().has_value());
        // A failure must not record a check time, or the retry below would wait out the interval.
        EXPECT_FALSE(store->getInt(UpdateService::kLastCheckKey).has_value());
        EXPECT_TRUE(check().has_value()) << "the next call asks again";
        EXPECT_EQ(requestCount(), 2u);
        // The successful second check stored a time, which would make the next row's first check
        // skip the server.
        run(store->remove(UpdateService::kLastCheckKey));
    }
}

TEST_F(UpdateServiceTest, AForcedUpdateIsOfferedWithoutAskingUntilTheInstalledBuildReachesIt)
{
    // The version equals the installed one, so build 45 against 40 is what makes this an update.
    standIn.routeSequence(
        "GET", kPath, {StandInAnswer::json(announcement(u"1.2.0"_s, 45, true)), StandInAnswer::json("offline", 503)});
    const std::optional<UpdateInfo> first = check();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->isForceUpdate);
    const std::optional<QString> cached = store->getString(UpdateService::kCachedForceUpdateKey);
    ASSERT_TRUE(cached.has_value());
    // Compares parsed values, so the spacing and key order of the stored text do not matter.
    EXPECT_EQ(*json::parse(cached->toStdString()), first->toJson());

    // The server is down now; the cached copy answers, at once and five minutes later alike.
    for (const std::chrono::minutes later : {0min, 5min}) {
        clock.advance(later);
        EXPECT_EQ(check(), first);
        // Even force, which overrides the interval, does not get past the cached copy to the
        // server.
        EXPECT_EQ(check({.force = true}), first);
    }
    EXPECT_EQ(requestCount(), 1u);

    // Dismissing a forced update does nothing: no target is stored, and it is not reported as
    // dismissed.
    run(service.dismissUpdate(*first));
    EXPECT_FALSE(store->getString(UpdateService::kDismissedTargetKey).has_value());
    EXPECT_FALSE(run(service.isUpdateDismissed(*first)));

    // Installed: the copy goes, and within the interval nothing is asked.
    package = {u"1.2.0"_s, u"45"_s};
    EXPECT_FALSE(check().has_value());
    EXPECT_FALSE(store->getString(UpdateService::kCachedForceUpdateKey).has_value());
    // Only five minutes have passed since the one request, so the 503 answer queued second is
    // never fetched.
    EXPECT_EQ(requestCount(), 1u);
}

TEST_F(UpdateServiceTest, AForcedUpdateWithoutADigestIsOfferedAsAnOrdinaryOne)
{
    // It could never be installed: forced, it would keep the user behind the card for good.
    standIn.route("GET", kPath, StandInAnswer::json(announcement(u"1.3.0"_s, 41, true, {})));
    const std::optional<UpdateInfo> update = check();
    ASSERT_TRUE(update.has_value());
    // With the flag removed the update is also not cached, and the user can dismiss it like any
    // other.
    EXPECT_FALSE(update->isForceUpdate);
    EXPECT_FALSE(store->getString(UpdateService::kCachedForceUpdateKey).has_value());
    run(service.dismissUpdate(*update));
    // Force overrides the interval but not a dismissal; that takes ignoreDismissed as well.
    EXPECT_FALSE(check({.force = true}).has_value());
}

TEST_F(UpdateServiceTest, ACorruptCachedForcedUpdateIsRemovedAndTheCheckGoesOn)
{
    // Created before the check so that it catches the parse error logged during it.
    CapturedMessages messages;
    standIn.route("GET", kPath, StandInAnswer::json(announcement(u"1.3.0"_s, 41)));
    // The JSON breaks off after the key, so it cannot be parsed.
    run(store->setString(UpdateService::kCachedForceUpdateKey, u"{\"version\":"_s));

    const std::optional<UpdateInfo> update = check();

    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->version, u"1.3.0"_s);
    EXPECT_FALSE(store->getString(UpdateService::kCachedForceUpdateKey).has_value());
    EXPECT_EQ(messages.startingWith(u"Error parsing cached force update: "_s).size(), 1);
    // The bad entry costs neither the check nor an extra request: it is dropped and the server is
    // asked once, in the same call.
    EXPECT_EQ(requestCount(), 1u);
}

TEST_F(UpdateServiceTest, ADismissedUpdateIsHiddenFromTheAutomaticCheckUntilAnotherBuildComes)
{
    BackgroundUpdateService background(service);
    standIn.route("GET", kPath, StandInAnswer::json(announcement(u"2.0.0"_s, 7)));
    // The clock stands still throughout this test, so the repeated calls with true show that they
    // are not held back by the interval.
    const std::optional<UpdateInfo> offered = run(background.checkAndDownload(true));
    ASSERT_TRUE(offered.has_value());

    run(service.dismissUpdate(*offered));
    // The target holds both version and build, which is why 2.0.0 with build 8 is offered again
    // below while build 7 stays hidden.
    EXPECT_EQ(store->getString(UpdateService::kDismissedTargetKey), u"2.0.0+7"_s);
    EXPECT_TRUE(run(service.isUpdateDismissed(*offered)));
    EXPECT_FALSE(run(background.checkAndDownload(true)).has_value());
    EXPECT_EQ(check({.force = true, .ignoreDismissed = true}), offered) << "the profile's check still reports it";

    standIn.route("GET", kPath, StandInAnswer::json(announcement(u"2.0.0"_s, 8)));
    const std::optional<UpdateInfo> rebuilt = run(background.checkAndDownload(true));
    ASSERT_TRUE(rebuilt.has_value());
    EXPECT_EQ(rebuilt->buildNumber, 8);

    // Nothing newer published: the dismissal is forgotten.
    standIn.route("GET", kPath, StandInAnswer::json(announcement(u"1.2.0"_s, 40)));
    // The server now announces exactly the installed 1.2.0 build 40, so there is nothing to offer
    // and no reason to keep the old target.
    EXPECT_FALSE(run(background.checkAndDownload(true)).has_value());
    EXPECT_FALSE(store->getString(UpdateService::kDismissedTargetKey).has_value());
    // An answer without a newer release still counts as a completed check.
    EXPECT_EQ(store->getInt(UpdateService::kLastCheckKey), clock.nowUtcMs());
}

TEST_F(UpdateServiceTest, TheDismissedTargetIsTheNormalisedVersionAndTheBuild)
{
    run(service.dismissUpdate({.version = u" V2.4.1+7 "_s, .buildNumber = 58}));
    // The text " V2.4.1+7 " loses its spaces, the V and its own +7, then the separate build number
    // is added, giving 2.4.1+58. Without this, the same release written as 2.4.1 would not match
    // the dismissal.
    EXPECT_EQ(store->getString(UpdateService::kDismissedTargetKey), u"2.4.1+58"_s);
    EXPECT_TRUE(run(service.isUpdateDismissed({.version = u"2.4.1"_s, .buildNumber = 58})));
    EXPECT_FALSE(run(service.isUpdateDismissed({.version = u"2.4.1"_s, .buildNumber = 59})));
}

TEST(WindowsUpdateInstaller, NeverReportsAnEarlierFailure)
{
    // Needed only because runTask drives the coroutine with a clock; no earlier installation is
    // set up.
    FakeClock clock;
    EXPECT_FALSE(runTask(clock, WindowsUpdateInstaller::consumePreviousFailure()));
}

} // namespace
} // namespace update_service_test
