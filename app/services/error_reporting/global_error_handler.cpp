/*
 * Turns errors that nothing else handled into background reports. What the toolkit caught, through
 * deliverGuarded or a failed picture, arrives at handleToolkitError; exceptions from detached
 * coroutines go through reportException to handleUncaughtError. Both run the failure callback and
 * call report, which applies the rate limit and starts sendReport without waiting for it. Before
 * initialize has made the one handler, and after shutdown, a caught exception is only written to
 * the console.
 */
#include "app/services/error_reporting/global_error_handler.h"

#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/process_shutdown.h"
#include "app/utils/errors/exception_text.h"

#include <QDebug>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(consoleDump, GlobalErrorHandler::kConsoleCategory)

std::unique_ptr<GlobalErrorHandler> &installedHandler()
{
    static std::unique_ptr<GlobalErrorHandler> handler;
    return handler;
}

// Awaits the task so what it throws is seen; the detached driver is kept alive by QCoro until it ends.
QCoro::Task<> awaitGuarded(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (...) {
        // An exception that endedBy accepts belongs to the end of the process and is dropped
        // without a report.
        if (!processShutdown::endedBy(std::current_exception()))
            GlobalErrorHandler::reportException(std::current_exception());
    }
}

// Holds the service for as long as the report is in flight, even when the handler is dropped meanwhile.
QCoro::Task<> sendReport(std::shared_ptr<ErrorReportingService> service, QString message, QString errorType,
    ErrorReportingService::Options options)
{
    // reportError answers false instead of throwing, so a failed report does not come back through
    // awaitGuarded as a new error to report.
    QCoro::Task<bool> reporting = service->reportError(std::move(message), std::move(errorType), std::move(options));
    co_await reporting;
}

} // namespace

GlobalErrorHandler::GlobalErrorHandler(
    std::unique_ptr<ErrorReportingService> service, std::function<void()> onFailure, Clock &clock)
    : m_service(std::move(service))
    , m_onFailure(std::move(onFailure))
    , m_clock(clock)
{
    m_windowStartSteadyMicros = m_clock.steadyMicros();
}

void GlobalErrorHandler::initialize(
    std::unique_ptr<ErrorReportingService> service, std::function<void()> onFailure, Clock *clock)
{
    // The handler keeps only a reference, so the clock must outlive it.
    Clock &chosen = clock ? *clock : RoutingHttpClient::Context::process().clock;
    // The constructor is private and out of reach of std::make_unique, hence the plain new. A
    // second call replaces the handler and starts with a fresh rate window.
    installedHandler().reset(new GlobalErrorHandler(std::move(service), std::move(onFailure), chosen));
}

GlobalErrorHandler *GlobalErrorHandler::instance()
{
    return installedHandler().get();
}

void GlobalErrorHandler::shutdown()
{
    installedHandler().reset();
}

bool GlobalErrorHandler::shouldIgnoreToolkitError(const QString &error)
{
    const QString lower = error.toLower();
    // Both parts must be present, so a picture that fails with 500 is still reported. The status
    // text is written in lower case because it is searched for in the lowered error.
    return lower.contains(kImageLoadFailureName.toLower()) && lower.contains(u"statuscode: 404");
}

void GlobalErrorHandler::handleToolkitError(const QString &error, const std::optional<QString> &stackTrace)
{
    if (shouldIgnoreToolkitError(error))
        return; // a missing picture is not a failure of the application
    if (m_onFailure)
        m_onFailure();
    // Sanitized here for the console only; report gets the raw text, which the service sanitizes
    // itself.
    qCWarning(consoleDump).noquote() << "UI error:" << ErrorReport::sanitizeMessage(error);
    report(error, u"Crash"_s, stackTrace);
}

bool GlobalErrorHandler::handleUncaughtError(const QString &error, const std::optional<QString> &stackTrace)
{
    if (m_onFailure)
        m_onFailure();
    report(error, u"Exception"_s, stackTrace);
    return true;
}

bool GlobalErrorHandler::deliverGuarded(const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (...) {
        // The toolkit caught it while handling an event: painting, layout, input, a slot or a timer.
        const QString text = exceptionText(std::current_exception());
        if (GlobalErrorHandler *handler = instance())
            handler->handleToolkitError(text);
        else
            qCWarning(consoleDump).noquote() << "UI error:" << ErrorReport::sanitizeMessage(text);
    }
    return false;
}

void GlobalErrorHandler::startGuarded(QCoro::Task<> task)
{
    awaitGuarded(std::move(task));
}

void GlobalErrorHandler::reportException(std::exception_ptr error)
{
    const QString text = exceptionText(error);
    if (GlobalErrorHandler *handler = instance())
        handler->handleUncaughtError(text);
    else
        qCWarning(consoleDump).noquote() << "Uncaught error:" << ErrorReport::sanitizeMessage(text);
}

QString GlobalErrorHandler::imageLoadFailureText(int statusCode, const QUrl &url)
{
    // shouldIgnoreToolkitError looks for this type name and for "statusCode: " with the number, so
    // the two functions must change together. The URL loses its user info, query and fragment
    // before it enters a report.
    return kImageLoadFailureName + u": HTTP request failed, statusCode: "_s + QString::number(statusCode) + u", "_s
        + url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

void GlobalErrorHandler::reportImageLoadFailure(int statusCode, const QUrl &url)
{
    if (GlobalErrorHandler *handler = instance())
        handler->handleToolkitError(imageLoadFailureText(statusCode, url));
}

bool GlobalErrorHandler::takeRateSlot()
{
    const qint64 now = m_clock.steadyMicros();
    // Windows are fixed, not sliding. With a start at 0 s, ten reports by 59 s use the window up
    // and an eleventh is refused; a call at 60 s opens a new window and takes its first slot.
    // Around such a boundary up to twenty reports can pass close together.
    if (now - m_windowStartSteadyMicros >= std::chrono::microseconds(kRateWindow).count()) {
        m_windowStartSteadyMicros = now;
        m_reportsInWindow = 0;
    }
    if (m_reportsInWindow >= kMaxReportsPerWindow)
        return false;
    ++m_reportsInWindow;
    return true;
}

void GlobalErrorHandler::report(
    const QString &error, const QString &errorType, const std::optional<QString> &stackTrace)
{
    // The service is checked first, so no slot is spent without one. A slot is spent even when the
    // service then skips the error as a repeat.
    if (!m_service || !takeRateSlot())
        return; // a repeating failure must not flood the server
    ErrorReportingService::Options options;
    options.stackTrace = stackTrace;
    // Not awaited: the report goes out in the background and never throws.
    startGuarded(sendReport(m_service, error, errorType, std::move(options)));
}
