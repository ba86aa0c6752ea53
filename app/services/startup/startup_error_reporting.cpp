/*
 * Connects start-up failures to error reporting. The global handler is set up over a new service,
 * while a crash report gets a separate service that lives for that one send. Before the send, the
 * base URL is checked, and a refused one leaves only a sanitized log line.
 */
#include "app/services/startup/startup_error_reporting.h"

#include "app/config/api_config.h"
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/error_reporting/global_error_handler.h"

#include <QDebug>

namespace {

QCoro::Task<> sendCrashReport(std::shared_ptr<ErrorReportingService> service, QString message, QString stackTrace)
{
    ErrorReportOptions options;
    options.stackTrace = std::move(stackTrace);
    // The message, trace and service are by-value parameters, so they outlive startCrashReport(),
    // which returns while this may still be waiting.
    QCoro::Task<bool> sending = service->reportError(std::move(message), QStringLiteral("Crash"), std::move(options));
    co_await sending;
    service->dispose();
}

bool baseUrlAccepted(const ApiConfig &config)
{
    try {
        // A std::exception counts as a refusal; anything else passes on to the catch-all in
        // startCrashReport(), which also ends without a report.
        config.assertSafeReleaseBaseUrl();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

void StartupErrorReporting::initializeGlobalHandler(std::function<void()> onFailure)
{
    GlobalErrorHandler::initialize(std::make_unique<ErrorReportingService>(), std::move(onFailure));
}

void StartupErrorReporting::startCrashReport(
    const QString &message, const QString &stackTrace, const ServiceFactory &makeService, const ApiConfig *config)
{
    try {
        if (!baseUrlAccepted(config ? *config : ApiConfig::instance())) {
            qWarning().noquote() << "Start-up failed; no report is sent to a refused server:"
                                 << ErrorReport::sanitizeMessage(message);
            return;
        }
        std::shared_ptr<ErrorReportingService> service
            = makeService ? makeService() : std::make_unique<ErrorReportingService>();
        GlobalErrorHandler::startGuarded(sendCrashReport(std::move(service), message, stackTrace));
    } catch (...) {
    }
}
