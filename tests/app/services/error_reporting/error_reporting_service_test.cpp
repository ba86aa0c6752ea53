/*
 * Checks when an error report is sent, how often it is retried and what its body may contain. In
 * most tests the service posts through a transport that notes the fake clock's time and hands the
 * request to a scripted client, so pauses and timeouts can be compared to the millisecond without
 * waiting. A test scripts the answer first, makes a service, and runs the report until its true or
 * false result is known. The last test builds the same service around a real Qt client and a local
 * server, to see the report cross an actual connection.
 */
#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/account/user_service.h"
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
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

const QString kSubmitUrl = u"https://api.zelmora.kz/api/AppErrorLog/submit"_s;

// Notes the fake clock's time of every request it passes on.
class TimedTransport final : public HttpClient {
public:
    // The transport keeps references only, so the client, the clock and the vector must outlive
    // it. The fixture ensures this by owning them while each service is a local of the test.
    TimedTransport(HttpClient &target, Clock &clock, std::vector<qint64> &times)
        : m_target(target)
        , m_clock(clock)
        , m_times(times)
    {
    }
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // The time is noted before the request is handed on, so an attempt that never gets an
        // answer is recorded as well.
        m_times.push_back(m_clock.nowUtcMs());
        return m_target.send(std::move(request));
    }
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
    {
        // Opened streams are handed on without noting a time; the recorded times are those of
        // plain requests.
        return m_target.open(std::move(request));
    }

private:
    HttpClient &m_target;
    Clock &m_clock;
    std::vector<qint64> &m_times;
};

class ErrorReportingServiceTest : public testing::Test, public SessionStandIn {
protected:
    std::unique_ptr<ErrorReportingService> makeService()
    {
        // Fixed version and device texts make the report's context the same on every machine, so
        // the tests can compare it literally.
        ErrorReportingService::Context context {
            api.primaryBaseUrl(), clock, {u"1.2.0 (45)"_s, u"Linux"_s, u"Model (host)"_s, u"Linux 6.1"_s}};
        // The user service gets a client of its own, so anything it sends cannot add to the
        // requests or times counted for reports.
        return std::make_unique<ErrorReportingService>(context, std::make_unique<TimedTransport>(fake, clock, times),
            std::make_unique<UserService>(userContext(), std::make_unique<FakeHttpClient>()));
    }

    std::vector<ordered_json> sentBodies() const
    {
        std::vector<ordered_json> bodies;
        for (const HttpRequest &request : fake.requests("POST", kSubmitUrl))
            bodies.push_back(ordered_json::parse(request.body.toStdString()));
        return bodies;
    }

    FakeHttpClient fake;
    std::vector<qint64> times;
};

TEST_F(ErrorReportingServiceTest, SuppressesARepeatForThreeHundredSeconds)
{
    fake.answer("POST", kSubmitUrl, FakeHttpAnswer::status(201));
    const auto service = makeService();
    // "after" is the time that passes before the step and "posts" is the running total. The forced
    // report at 10 s is sent and restarts the window, so at 310 s, exactly 300 s later, a repeat
    // is still held back, and at 311 s it goes out. A different type with the same text counts as
    // a different error.
    const struct {
        const char *name;
        QString type;
        bool force;
        std::chrono::seconds after;
        size_t posts;
    } steps[] = {
        {"first", u"Network"_s, false, 0s, 1},
        {"repeat", u"Network"_s, false, 10s, 1},
        {"forced", u"Network"_s, true, 0s, 2},
        {"otherType", u"Crash"_s, false, 0s, 3},
        {"exactly300sAfterForced", u"Network"_s, false, 300s, 3},
        {"past300s", u"Network"_s, false, 1s, 4},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        clock.advance(step.after);
        ErrorReportingService::Options options;
        options.forceSend = step.force;
        // A report held back as a repeat also answers true, so only the number of requests shows
        // whether it was sent.
        EXPECT_TRUE(runTask(clock, service->reportError(u"lost connection"_s, step.type, options)));
        EXPECT_EQ(fake.requests().size(), step.posts);
    }
}

TEST_F(ErrorReportingServiceTest, RetriesTwiceWithGrowingPauses)
{
    fake.answerSequence(
        "POST", kSubmitUrl, {FakeHttpAnswer::status(500), FakeHttpAnswer::status(500), FakeHttpAnswer::status(201)});
    const auto service = makeService();
    const qint64 start = clock.nowUtcMs();
    EXPECT_TRUE(runTask(clock, service->reportError(u"boom"_s, u"Exception"_s)));
    // The first retry waits 1000 ms and the second 2000 ms, which puts the attempts at 0, 1000 and
    // 3000. The answers themselves take no time on the fake clock.
    EXPECT_EQ(times, (std::vector<qint64> {start, start + 1000, start + 3000}));
}

TEST_F(ErrorReportingServiceTest, GivesUpAfterThreeUnansweredAttempts)
{
    FakeHttpAnswer silent = FakeHttpAnswer::status(201);
    // A held answer never arrives, so each attempt can end only by running into the service's own
    // time limit.
    silent.held = true;
    fake.answer("POST", kSubmitUrl, silent);
    const auto service = makeService();
    const qint64 start = clock.nowUtcMs();
    EXPECT_FALSE(runTask(clock, service->reportError(u"boom"_s, u"Exception"_s)));
    // Each attempt waits 15 s before it is given up. The second starts after 15 + 1 = 16 s, and
    // the third after another 15 + 2, at 33 s.
    EXPECT_EQ(times, (std::vector<qint64> {start, start + 16000, start + 33000}));
    // A failed report does not hold back the next one.
    fake.answer("POST", kSubmitUrl, FakeHttpAnswer::status(200));
    EXPECT_TRUE(runTask(clock, service->reportError(u"boom"_s, u"Exception"_s)));
    // Exactly one more request was made, although text and type equal those of the failed report.
    // A status of 200 is accepted just as 201 is elsewhere.
    EXPECT_EQ(times.size(), 4u);
}

TEST_F(ErrorReportingServiceTest, SendsTheReportWithItsContextAndToken)
{
    fake.answer("POST", kSubmitUrl, FakeHttpAnswer::status(201));
    const auto service = makeService();
    ErrorReportingService::Options options;
    options.screen = u"HomePage"_s;
    options.stackTrace = u"#0 main"_s;
    options.additionalInfo = {{"bookId", 12}};
    runTask(clock, service->reportError(u"boom"_s, u"Network"_s, options));
    const HttpRequest &guest = fake.requests().back();
    // No token has been stored yet, so the report goes out without an Authorization header instead
    // of being refused.
    EXPECT_FALSE(guest.headers.contains("Authorization"));
    EXPECT_EQ(guest.headers.value("Content-Type"), "application/json");
    const ordered_json body = sentBodies().back();
    EXPECT_EQ(body["screen"], "HomePage");
    EXPECT_EQ(body["stackTrace"], "#0 main");
    EXPECT_EQ(body["appVersion"], "1.2.0 (45)");
    EXPECT_EQ(body["osVersion"], "Linux 6.1");
    EXPECT_EQ(body["occurredAt"], "2025-01-01T00:00:00.000Z");
    // The additional information travels as a string that itself contains JSON, and its values
    // become text: the number 12 arrives as "12".
    EXPECT_EQ(body["additionalInfo"], R"({"bookId":"12"})");

    // The token is stored after the service was made and still reaches the next report, so it is
    // looked up at sending time. That report uses a different text, because a repeat would be held
    // back and send nothing.
    runTask(clock, tokens.writeToken(u"tok"_s));
    runTask(clock, service->reportError(u"other"_s, u"Network"_s));
    EXPECT_EQ(fake.requests().back().headers.value("Authorization"), "Bearer tok");
}

TEST_F(ErrorReportingServiceTest, NoSecretReachesTheBody)
{
    fake.answer("POST", kSubmitUrl, FakeHttpAnswer::status(201));
    // The rows vary how a secret is written: after an equals sign with a space, in a query, in a
    // header, as a bare token, in double or single quotes, and as a plain card number. The last
    // member is the piece that must be gone; for the two token rows it is just a part of the
    // token, so a partial cut is noticed.
    const struct {
        const char *name;
        QString text;
        const char *secret;
    } rows[] = {
        {"password", u"sign-in failed: Password= hunter2"_s, "hunter2"},
        {"queryToken", u"GET /api/x?token=abc123 failed"_s, "abc123"},
        {"bearerHeader", u"sent Authorization: Bearer qwe.rty.uio"_s, "qwe.rty"},
        {"bareJwt", u"bad eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI0MiJ9.s1gn4ture"_s, "eyJzdWIiOiI0MiJ9"},
        {"quotedRefresh", uR"(reply {"refresh_token":"zz-secret-9"})"_s, "zz-secret-9"},
        {"singleQuotedSecret", u"cfg {'clientSecret': 'shh42'}"_s, "shh42"},
        {"card", u"paid with 5500000000000004"_s, "5500000000000004"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new service for each row starts with no memory of earlier reports, so no row can be
        // held back as a repeat.
        const auto service = makeService();
        ErrorReportingService::Options options;
        // The same text goes into the message, the stack trace and the additional information,
        // since each of them could carry the secret out.
        options.stackTrace = u"at send("_s + row.text + u")"_s;
        options.additionalInfo = {{"detail", row.text.toStdString()}};
        EXPECT_TRUE(runTask(clock, service->reportError(row.text, u"Exception"_s, options)));
        // The raw body is searched instead of single fields, so a secret left anywhere in it fails
        // the row.
        const QByteArray body = fake.requests().back().body;
        EXPECT_FALSE(body.contains(row.secret)) << body.toStdString();
    }
}

TEST_F(ErrorReportingServiceTest, DisposeFailsAReportInFlight)
{
    FakeHttpAnswer silent = FakeHttpAnswer::status(201);
    silent.held = true;
    fake.answer("POST", kSubmitUrl, silent);
    const auto service = makeService();
    QCoro::Task<bool> pending = service->reportError(u"boom"_s, u"Exception"_s);
    // Disposing has to meet a request that is already waiting for its answer, so the events are
    // run until the client holds one. Moving the clock by zero keeps the time limit from ending
    // the attempt first, and the limit of 20 turns keeps the test from hanging.
    for (int i = 0; i < 20 && fake.heldCount() == 0; ++i) {
        clock.advance(0us);
        runPendingEvents();
    }
    service->dispose();
    // The waiting caller still gets a result after the dispose: the task ends with false instead
    // of throwing or staying suspended.
    EXPECT_FALSE(runTask(clock, std::move(pending)));
}

TEST(ErrorReportingServiceStandIn, PostsTheReportOverTheWire)
{
    BackendStandIn standIn;
    standIn.route("POST", u"/api/AppErrorLog/submit"_s, StandInAnswer::json(R"({"ok":true})", 201));
    FakeClock clock;
    ApiSettings settings;
    settings.primaryBaseUrl = standIn.url({}).toString();
    ApiConfig api {settings};
    NetworkRegionState region {clock};
    auto preferences = std::make_shared<MemoryStore>();
    DeviceIdService deviceIds {preferences, clock};
    TokenStore tokens {std::make_shared<FakeSecureStore>(clock), preferences, clock};
    UserSession session;
    auto transport = std::make_unique<QtHttpClient>(standIn.clientOptions());
    // The pointer is taken before the client is moved into the routing client. It stays valid as
    // long as the service lives, because the service owns that chain.
    const QtHttpClient *platform = transport.get();
    ErrorReportingService service({api.primaryBaseUrl(), clock, ErrorReportEnvironment::current()},
        RoutingHttpClient::create({api, region, deviceIds, clock}, std::move(transport), {preferences, &tokens}),
        std::make_unique<UserService>(
            UserService::Context {{api, region, deviceIds, clock}, session, &tokens, preferences},
            std::make_unique<FakeHttpClient>()));
    RunTaskOptions options;
    // A real connection finishes in real time, which the fake clock knows nothing about. This
    // tells the runner that a request is still under way.
    options.outsideWorkPending = [platform] { return platform->activeRequestCount() > 0; };

    EXPECT_TRUE(runTask(clock, service.reportError(u"password=hunter2"_s, u"Crash"_s), options));
    const std::vector<StandInRequest> received = standIn.requests("POST", u"/api/AppErrorLog/submit"_s);
    ASSERT_EQ(received.size(), 1u);
    const ordered_json body = ordered_json::parse(received.front().body.toStdString());
    // Redaction keeps the name and replaces the value, so a reader of the log can still see what
    // kind of secret was there.
    EXPECT_EQ(body["errorMessage"], "password=***");
    // The environment is read from the running system here, so this expectation holds on Linux.
    EXPECT_EQ(body["platform"], "Linux");
    EXPECT_EQ(body["errorType"], "Crash");
}

} // namespace
