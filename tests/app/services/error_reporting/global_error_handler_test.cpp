/*
 * Checks that failures nobody caught are turned into error reports while the program keeps
 * running. The fixture installs the process-wide handler with a reporting service, a failure
 * callback and the fake clock, and removes it after each test. Failures enter as toolkit messages,
 * image statuses, throwing callbacks or detached coroutines, and reports leave through one
 * scripted client. Reporting is detached, so a test must call sent() to run the events before it
 * can look at the bodies. The last test starts crash reports directly, without going through the
 * handler.
 */
#include "app/config/api_config.h"
#include "app/services/account/user_service.h"
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/startup/startup_error_reporting.h"
#include "app/storage/memory_store.h"
#include "app/storage/token_store.h"
#include "engine/engine_application.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kErrorLogUrl = u"https://api.zelmora.kz/api/AppErrorLog/submit"_s;

QCoro::Task<> failingTask()
{
    // The await does not suspend, but it makes this function a coroutine. The exception is
    // therefore stored in the returned task instead of being thrown at the caller, which is the
    // case the guard has to handle.
    co_await std::suspend_never {};
    throw std::runtime_error("detached task failed");
}

class GlobalErrorHandlerTest : public testing::Test, public SessionStandIn {
protected:
    void SetUp() override
    {
        fake.answer("POST", kErrorLogUrl, FakeHttpAnswer::status(201));
        // The answer is scripted before the handler exists, so even the first report finds one.
        // The callback counts the failures the handler announces, separately from the reports that
        // are sent.
        GlobalErrorHandler::initialize(
            makeService(), [this] { ++failures; }, &clock);
    }
    // Each call makes a new service around the same scripted client, so reports from several
    // services can be read in one place.
    std::unique_ptr<ErrorReportingService> makeService()
    {
        return std::make_unique<ErrorReportingService>(
            ErrorReportingService::Context {api.primaryBaseUrl(), clock, ErrorReportEnvironment::current()},
            std::make_unique<SharedHttpClient>(fake),
            std::make_unique<UserService>(userContext(), std::make_unique<FakeHttpClient>()));
    }
    // The handler is process-wide and holds a callback and a clock belonging to this fixture.
    // Leaving it installed would let a later test use them after they are gone.
    void TearDown() override { GlobalErrorHandler::shutdown(); }

    // Lets the detached reports run to their end.
    std::vector<ordered_json> sent()
    {
        // Detached reports give no task to wait for, so a fixed number of event turns stands in
        // for one. The clock moves by zero, which leaves the rate window where it was. The result
        // holds the reports since the start of the test, not just the new ones.
        for (int i = 0; i < 200; ++i) {
            clock.advance(0us);
            runPendingEvents();
        }
        std::vector<ordered_json> bodies;
        for (const HttpRequest &request : fake.requests("POST", kErrorLogUrl))
            bodies.push_back(ordered_json::parse(request.body.toStdString()));
        return bodies;
    }

    FakeHttpClient fake;
    int failures = 0;
};

TEST_F(GlobalErrorHandlerTest, IgnoresAMissingImageAndReportsOtherUiErrorsAsCrash)
{
    GlobalErrorHandler &handler = *GlobalErrorHandler::instance();
    // A 404 is recognised both inside a toolkit message and as a plain status. Neither sends a
    // report nor calls the failure callback.
    handler.handleToolkitError(u"NetworkImageLoadException: HTTP request failed, statusCode: 404, /a.png"_s);
    GlobalErrorHandler::reportImageLoadFailure(404, QUrl(u"https://cdn.zelmora.kz/covers/b.png?sig=secret"_s));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(failures, 0);

    // Other statuses are reported, so the exemption covers the missing picture and not image
    // loading as a whole.
    handler.handleToolkitError(u"NetworkImageLoadException: HTTP request failed, statusCode: 500"_s, u"#0 paint"_s);
    GlobalErrorHandler::reportImageLoadFailure(503, QUrl(u"https://cdn.zelmora.kz/covers/b.png?sig=secret"_s));
    const std::vector<ordered_json> bodies = sent();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]["errorType"], "Crash");
    EXPECT_EQ(bodies[0]["stackTrace"], "#0 paint");
    EXPECT_EQ(bodies[1]["errorType"], "Crash");
    const std::string picture = bodies[1]["errorMessage"];
    EXPECT_TRUE(picture.starts_with("NetworkImageLoadException: HTTP request failed, statusCode: 503"));
    EXPECT_EQ(picture.find("secret"), std::string::npos); // the query never goes out
    // Two failures in total, so the two 404 cases above still have not been counted.
    EXPECT_EQ(failures, 2);
}

// What the toolkit caught while delivering an event is a "Crash"; a detached coroutine's failure, which no event
// handler is left to catch, is an uncaught "Exception".
TEST_F(GlobalErrorHandlerTest, AnExceptionEscapingACallbackIsReportedAndTheProcessGoesOn)
{
    // The exception stops at the guard and the delivery counts as not handled. When nothing is
    // thrown, the callable's own result comes back, as the next call shows.
    const bool delivered
        = GlobalErrorHandler::deliverGuarded([]() -> bool { throw std::runtime_error("slot failed"); });
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(GlobalErrorHandler::deliverGuarded([] { return true; }));
    // The task has already failed when it is handed over; the guard has to take the stored
    // exception out of it and report that.
    GlobalErrorHandler::startGuarded(failingTask());
    EXPECT_TRUE(GlobalErrorHandler::instance()->handleUncaughtError(u"token=abc leaked"_s));

    const std::vector<ordered_json> bodies = sent();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0]["errorMessage"], "slot failed");
    EXPECT_EQ(bodies[0]["errorType"], "Crash");
    EXPECT_EQ(bodies[1]["errorMessage"], "detached task failed");
    EXPECT_EQ(bodies[1]["errorType"], "Exception");
    EXPECT_EQ(bodies[2]["errorMessage"], "token=*** leaked");
    EXPECT_EQ(bodies[2]["errorType"], "Exception");
    // Three failures are counted for four guarded or reported calls; the callback that succeeded
    // adds none.
    EXPECT_EQ(failures, 3);
}

TEST_F(GlobalErrorHandlerTest, ARepeatingErrorCannotFloodTheServer)
{
    // The number makes every text different, so holding back repeats cannot be what limits them.
    // Three times the allowed count is raised and just the allowed count goes out.
    for (int i = 0; i < 3 * GlobalErrorHandler::kMaxReportsPerWindow; ++i)
        GlobalErrorHandler::instance()->handleUncaughtError(u"failure "_s + QString::number(i));
    EXPECT_EQ(sent().size(), size_t(GlobalErrorHandler::kMaxReportsPerWindow));
    // Moving the clock by exactly one window is enough to let reports through again.
    clock.advance(GlobalErrorHandler::kRateWindow);
    GlobalErrorHandler::instance()->handleUncaughtError(u"later"_s);
    EXPECT_EQ(sent().back()["errorMessage"], "later");
}

// The program's application object runs every event delivery through the handler's guard: an exception thrown by
// an event handler or a queued slot is reported and the loop goes on.
TEST_F(GlobalErrorHandlerTest, TheApplicationObjectGuardsEveryEventDelivery)
{
    class Throwing final : public QObject {
    public:
        bool event(QEvent *) override { throw std::runtime_error("event handler failed"); }
    } throwing;
    // From here on, event deliveries run through the guard, both the direct send below and the
    // queued calls that wait for the event loop.
    EngineApplication::setEventDeliveryGuard(&GlobalErrorHandler::deliverGuarded);
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&throwing, &event));
    QObject context;
    bool later = false;
    // A queued call does not run here but in the event turns of sent(). The throwing one is queued
    // first, so the second can run only if the loop survived it.
    QMetaObject::invokeMethod(
        &context, [] { throw std::runtime_error("queued slot failed"); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &context, [&later] { later = true; }, Qt::QueuedConnection);
    const std::vector<ordered_json> bodies = sent();
    // The guard is taken off after sent(), which still delivers the queued calls, and before the
    // assertions, so a failed one cannot leave it set for later tests.
    EngineApplication::setEventDeliveryGuard(nullptr);

    EXPECT_TRUE(later);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]["errorMessage"], "event handler failed");
    EXPECT_EQ(bodies[1]["errorMessage"], "queued slot failed");
    for (const ordered_json &body : bodies)
        EXPECT_EQ(body["errorType"], "Crash");
    EXPECT_EQ(failures, 2);
}

// Start-up's guard gives every failure a "Crash" report of its own, so the same failure twice is sent twice; a
// refused server gets none.
TEST_F(GlobalErrorHandlerTest, StartupCrashReportsAreNeverTakenForRepeats)
{
    // The factory builds a separate service on request, so what one service remembers of earlier
    // reports does not reach the next.
    const auto factory = [this] { return makeService(); };
    StartupErrorReporting::startCrashReport(u"store failed"_s, u"#0 createStore"_s, factory, &api);
    StartupErrorReporting::startCrashReport(u"store failed"_s, u"#0 createStore"_s, factory, &api);
    ApiSettings unsafe;
    unsafe.primaryBaseUrl = u"http://10.0.0.5:8080"_s;
    const ApiConfig refused {unsafe};
    // The configuration is built from a plain HTTP address, and a report for it must not be sent.
    // It stays in scope until sent() has run the detached work.
    StartupErrorReporting::startCrashReport(u"unsafe server"_s, {}, factory, &refused);

    const std::vector<ordered_json> bodies = sent();
    // Two bodies for three calls: both equal store failures arrived, and the loop shows that the
    // third text is not among them.
    ASSERT_EQ(bodies.size(), 2u);
    for (const ordered_json &body : bodies) {
        EXPECT_EQ(body["errorType"], "Crash");
        EXPECT_EQ(body["errorMessage"], "store failed");
        EXPECT_EQ(body["stackTrace"], "#0 createStore");
    }
}

} // namespace
