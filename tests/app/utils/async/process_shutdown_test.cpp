#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/process_shutdown.h"
#include "tests/support/captured_messages.h"
#include "tests/support/silent_listener.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Ends {
    bool delay = false;
    bool request = false;
    bool guarded = false;
};

QCoro::Task<> waitAnHour(Clock *clock, Ends *ends)
{
    try {
        co_await clock->delay(1h);
    } catch (const OperationCancelled &) {
        ends->delay = true;
    }
}

QCoro::Task<> askASilentServer(QtHttpClient *client, Ends *ends)
{
    try {
        QCoro::Task<HttpResponse> call = client->get(QUrl(QStringLiteral("https://silent.zelmora.test/")));
        co_await std::move(call);
    } catch (const OperationCancelled &) {
        ends->request = true;
    }
}

// Lets what the shutdown throws escape to the guard.
QCoro::Task<> waitUnguarded(Clock *clock, Ends *ends)
{
    co_await clock->delay(1h);
    ends->guarded = true; // never: the wait throws
}

// Runs in a process of its own: the shutdown is the process's once and for all.
[[noreturn]] void endTheRun()
{
    SystemClock clock;
    SilentListener silent;
    HttpClientOptions options;
    options.connectTimeout = 1h;
    options.resolver = [port = silent.port()](const QString &, int) {
        return std::optional(HostOverride {QStringLiteral("127.0.0.1"), port});
    };
    QtHttpClient client(options);
    CapturedMessages messages;
    Ends ends;
    QCoro::Task<> waiting = waitAnHour(&clock, &ends);
    QCoro::Task<> asking = askASilentServer(&client, &ends);
    GlobalErrorHandler::startGuarded(waitUnguarded(&clock, &ends));
    QCoreApplication::processEvents();

    processShutdown::run();
    const QCoro::Task<> later = clock.delay(1h);
    const bool laterWaitEnded = later.isReady();
    const bool reported = !messages.startingWith(QStringLiteral("Uncaught error")).isEmpty();
    std::fprintf(stderr, "delay %d request %d guarded %d reported %d later %d\n", ends.delay, ends.request,
        ends.guarded, reported, laterWaitEnded);
    std::fflush(stderr);
    std::_Exit(0);
}

} // namespace

// At the end of the run the system clock's waits and the requests under way end with OperationCancelled, the work
// that ends so is no error to report, and a wait begun afterwards ends at once.
TEST(ProcessShutdown, EndsTheWaitsOnTheClockAndTheNetworkWithoutAReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endTheRun(), testing::ExitedWithCode(0), "delay 1 request 1 guarded 0 reported 0 later 1");
}
