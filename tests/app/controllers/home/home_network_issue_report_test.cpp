/*
 * Tests when the home card offers a network report and what that report contains. The first case
 * checks the button choice as a plain function of three flags. The second sends a report through
 * the real error service and Qt transport to a local back end, with a fake clock supplying time,
 * and reads back the JSON that arrived. The last replaces sending and country detection with
 * failing coroutines. Facts, sending and detection reach the report as callbacks in Sources, so
 * each case decides what the report sees.
 */
#include "app/config/api_config.h"
#include "app/controllers/home/home_network_issue_report.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/account/user_service.h"
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/storage/memory_store.h"
#include "app/storage/token_store.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

TEST(HomeNetworkIssueReport, TheCardOffersTheReportInChinaModeOrAfterAnOfflineRefresh)
{
    using Mode = HomeNetworkIssueReport::ButtonMode;
    // An offline result counts after an attempt has been made: online=false gives Report with
    // attempted=true but OfflineBundle with attempted=false. China mode gives Report even for a
    // fresh, online page.
    const struct {
        const char *name;
        bool china;
        bool attempted;
        bool online;
        Mode mode;
    } rows[] = {{"fresh", false, false, true, Mode::OfflineBundle},
        {"attemptedOnline", false, true, true, Mode::OfflineBundle},
        {"attemptedOffline", false, true, false, Mode::Report},
        {"offlineNotAttempted", false, false, false, Mode::OfflineBundle},
        {"chinaWhateverTheRefresh", true, false, true, Mode::Report}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeNetworkIssueReport::buttonMode(row.china, row.attempted, row.online), row.mode);
    }
}

// Two quick presses send one forced report whose fields come in their fixed order.
TEST(HomeNetworkIssueReport, TwoQuickPressesSendOneForcedReportToTheBackEnd)
{
    BackendStandIn standIn;
    standIn.route("POST", u"/api/AppErrorLog/submit"_s, StandInAnswer::json(R"({"ok":true})", 201));
    // The 25 ms part makes zero padding visible in the report's time, where it must appear as
    // .025.
    FakeClock clock(QDateTime(QDate(2025, 3, 5), QTime(13, 40, 7, 25)).toMSecsSinceEpoch());
    ApiSettings settings;
    settings.primaryBaseUrl = standIn.url({}).toString();
    ApiConfig api {settings};
    NetworkRegionState region {clock};
    auto preferences = std::make_shared<MemoryStore>();
    DeviceIdService deviceIds {preferences, clock};
    TokenStore tokens {std::make_shared<FakeSecureStore>(clock), preferences, clock};
    UserSession session;
    auto transport = std::make_unique<QtHttpClient>(standIn.clientOptions());
    // Taken before the unique_ptr is moved away. Moving it leaves the object at the same address,
    // so the pointer is usable while the new owner keeps the client.
    const QtHttpClient *platform = transport.get();
    ErrorReportingService service({api.primaryBaseUrl(), clock, ErrorReportEnvironment::current()},
        RoutingHttpClient::create({api, region, deviceIds, clock}, std::move(transport), {preferences, &tokens}),
        std::make_unique<UserService>(
            UserService::Context {{api, region, deviceIds, clock}, session, &tokens, preferences},
            std::make_unique<FakeHttpClient>()));

    int detections = 0;
    HomeNetworkIssueReport::Sources sources;
    sources.baseUrl = api.primaryBaseUrl();
    sources.facts = [] {
        return HomeNetworkIssueReport::Facts {.refreshAttempted = true,
            .lastRefreshOnline = false,
            .lastRefreshError = u"timeout"_s,
            .displayErrorMessage = u"Кітаптарды жүктеу кезінде қате пайда болды"_s,
            .showSlowNetworkHint = true,
            .booksCount = 3,
            .categoriesCount = 2,
            .articlesCount = 4};
    };
    sources.reportError = [&service](QString message, QString type, ErrorReportOptions options) {
        return service.reportError(std::move(message), std::move(type), std::move(options));
    };
    // The one-second wait keeps the first report unfinished while the second press arrives, and
    // the counter shows whether a later press detects again.
    sources.detectCountryCode = [&clock, &detections]() -> QCoro::Task<std::optional<QString>> {
        ++detections;
        co_await clock.delay(1s);
        co_return u"CN"_s;
    };
    HomeNetworkIssueReport report(clock, sources);
    RunTaskOptions options;
    // The HTTP exchange uses real sockets, which the fake clock knows nothing about. This tells
    // runTask that work is still pending outside the clock.
    options.outsideWorkPending = [platform] { return platform->activeRequestCount() > 0; };

    // A QCoro task runs at once up to its first suspension, here the wait inside detection, so
    // isReporting() is already true before anything awaits the task.
    QCoro::Task<std::optional<bool>> first = report.report();
    EXPECT_TRUE(report.isReporting());
    EXPECT_EQ(runTask(clock, report.report()), std::nullopt) << "the second press is refused";
    EXPECT_EQ(runTask(clock, std::move(first), options), std::optional<bool>(true));
    EXPECT_FALSE(report.isReporting());
    EXPECT_EQ(detections, 1);
    EXPECT_EQ(report.detectedCountryCode(), u"CN"_s);

    const std::vector<StandInRequest> received = standIn.requests("POST", u"/api/AppErrorLog/submit"_s);
    ASSERT_EQ(received.size(), 1u);
    // ordered_json keeps the keys as they were received; plain json would sort them and hide a
    // wrong field order.
    const ordered_json body = ordered_json::parse(received.front().body.toStdString());
    EXPECT_EQ(body["errorMessage"], "Home offline/connection issue reported manually (china_slow_network_card)");
    EXPECT_EQ(body["errorType"], "Network");
    EXPECT_EQ(body["screen"], "HomePage");
    EXPECT_EQ(body["stackTrace"], "Кітаптарды жүктеу кезінде қате пайда болды\ntimeout");
    // additionalInfo is a string that itself holds JSON, so it needs a second parse. Its values
    // are strings too, hence "true" and "4" below.
    const ordered_json info = ordered_json::parse(body["additionalInfo"].get<std::string>());
    std::vector<std::string> keys;
    for (const auto &[key, value] : info.items())
        keys.push_back(key);
    EXPECT_EQ(keys,
        (std::vector<std::string> {"source", "baseUrl", "refreshAttempted", "lastRefreshOnline", "lastRefreshError",
            "displayErrorMessage", "isChinaDefaultOffline", "detectedCountryCode", "showSlowNetworkHint", "booksCount",
            "categoriesCount", "articlesCount", "time"}));
    EXPECT_EQ(info["source"], "china_slow_network_card");
    EXPECT_EQ(info["refreshAttempted"], "true");
    EXPECT_EQ(info["lastRefreshOnline"], "false");
    EXPECT_EQ(info["isChinaDefaultOffline"], "false");
    EXPECT_EQ(info["detectedCountryCode"], "CN");
    EXPECT_EQ(info["articlesCount"], "4");
    // Local time when sent, after the second the country took.
    EXPECT_EQ(info["time"], "2025-03-05T13:40:08.025");

    // Sent again when pressed again: forced, never suppressed as a repeat; the country is not asked twice.
    EXPECT_EQ(runTask(clock, report.report(), options), std::optional<bool>(true));
    EXPECT_EQ(standIn.requests("POST", u"/api/AppErrorLog/submit"_s).size(), 2u);
    EXPECT_EQ(detections, 1);
}

TEST(HomeNetworkIssueReport, ARefusedReportAndAFailedDetectionAreAnswered)
{
    FakeClock clock;
    std::optional<ErrorReportOptions> sent;
    HomeNetworkIssueReport::Sources sources;
    sources.reportError = [&sent](QString, QString, ErrorReportOptions options) -> QCoro::Task<bool> {
        sent = options;
        co_return false;
    };
    sources.detectCountryCode = []() -> QCoro::Task<std::optional<QString>> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is therefore stored in the task and surfaces when awaited, not when the
        // callback is called.
        throw std::runtime_error("no route");
        co_return std::nullopt;
    };
    HomeNetworkIssueReport report(clock, sources);
    // False means the report was tried and not accepted, unlike the nullopt of a press refused
    // while another report is running.
    EXPECT_EQ(runTask(clock, report.report()), std::optional<bool>(false));
    ASSERT_TRUE(sent.has_value());
    // The failed detection does not stop the report: the field is sent as an empty string, while
    // the getter below still has no value.
    EXPECT_EQ(sent->additionalInfo["detectedCountryCode"], "");
    EXPECT_FALSE(sent->stackTrace.has_value());
    EXPECT_EQ(report.detectedCountryCode(), std::nullopt);
    EXPECT_FALSE(report.isReporting());
}

} // namespace
