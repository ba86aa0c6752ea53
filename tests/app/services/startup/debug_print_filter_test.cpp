/*
 * Checks which Qt log messages reach the console and which become reported errors. The first test
 * asks the routing function directly, for both kinds of build. The second installs the filter over
 * a capturing handler and follows real messages through it into the global error handler and back
 * out as console text. Message handler and error handler are process-wide, so that test has to
 * undo both before it ends.
 */
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/startup/debug_print_filter.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Build = DebugPrintFilter::Build;
using Route = DebugPrintFilter::Route;

// Shares the filter's own category name, by which a host line is recognised and kept.
Q_LOGGING_CATEGORY(hostLog, DebugPrintFilter::kHostCategory)

QStringList printed;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    printed.append(message);
}

} // namespace

TEST(DebugPrintFilter, ReleaseWritesNoToolkitMessageAndCriticalOnesAreReported)
{
    // The fatal case is tested through the routing function alone, since a real qFatal() would end
    // the process. A null category is routed like an unlisted one.
    const struct {
        const char *name;
        QtMsgType type;
        const char *category;
        Route release;
        Route development;
    } rows[] = {
        {"debug", QtDebugMsg, "default", Route::Discard, Route::Discard},
        {"info", QtInfoMsg, "default", Route::Discard, Route::Discard},
        {"toolkit warning", QtWarningMsg, "qt.qpa.fonts", Route::Discard, Route::Forward},
        {"library warning", QtWarningMsg, "default", Route::Discard, Route::Forward},
        {"critical", QtCriticalMsg, "default", Route::ReportError, Route::ReportError},
        {"fatal", QtFatalMsg, "qt.core", Route::ReportError, Route::ReportError},
        {"error handler's dump", QtWarningMsg, GlobalErrorHandler::kConsoleCategory, Route::Forward, Route::Forward},
        {"host program", QtWarningMsg, DebugPrintFilter::kHostCategory, Route::Forward, Route::Forward},
        {"no category", QtWarningMsg, nullptr, Route::Discard, Route::Forward},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DebugPrintFilter::route(row.type, row.category, Build::Release), row.release);
        EXPECT_EQ(DebugPrintFilter::route(row.type, row.category, Build::Development), row.development);
    }
}

// Installed in a release build: the console sees only the host's lines and the error handler's dump, and a
// critical message, from any thread, becomes a toolkit error of the handler.
TEST(DebugPrintFilter, InstalledItSendsCriticalMessagesToTheErrorHandler)
{
    FakeClock clock;
    int failures = 0;
    GlobalErrorHandler::initialize(
        nullptr, [&failures] { ++failures; }, &clock);
    printed.clear();
    // Goes in before the filter, so that what the filter forwards ends up in the captured list.
    const QtMessageHandler original = qInstallMessageHandler(capture);
    DebugPrintFilter::install(Build::Release);

    qDebug("debug line");
    qWarning("toolkit warning");
    qCWarning(hostLog, "[Host] kept");
    qCritical("paint failed");
    std::thread worker([] { qCritical("worker failed"); });
    // The worker is finished before this thread goes on, so the list is not appended to from two
    // threads at once.
    worker.join();
    // Gives work queued for this thread its turn while the filter and the error handler are still
    // in place.
    runPendingEvents();

    // Taken down in the reverse order of the setup. The error handler's callback refers to a local
    // counter, so the handler must be shut down before the test returns.
    DebugPrintFilter::uninstall();
    qInstallMessageHandler(original);
    GlobalErrorHandler::shutdown();
    EXPECT_EQ(printed,
        (QStringList {QStringLiteral("[Host] kept"), QStringLiteral("UI error: paint failed"),
            QStringLiteral("UI error: worker failed")}));
    EXPECT_EQ(failures, 2);
}
