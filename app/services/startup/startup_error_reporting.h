#pragma once

#include <QString>
#include <functional>
#include <memory>

class ApiConfig;
class ErrorReportingService;

// Start-up's link to error reporting: installs the process-wide error handler and starts a "Crash" report for a
// failure that reached the start-up guard.
class StartupErrorReporting {
public:
    using ServiceFactory = std::function<std::unique_ptr<ErrorReportingService>()>;

    // Installs GlobalErrorHandler over a new reporting service (the process configuration must be installed).
    // onFailure runs for every error the global handler sees (the start-up probe's failure recorder).
    static void initializeGlobalHandler(std::function<void()> onFailure);
    // Starts the report on a service of its own, so the same error twice is never suppressed as a repeat, and
    // returns without waiting. Never throws. Nothing is sent while the configured base URL is refused as unsafe:
    // the report would carry the device's and the user's identity to it.
    // makeService and config default to the process's own.
    static void startCrashReport(const QString &message, const QString &stackTrace,
        const ServiceFactory &makeService = {}, const ApiConfig *config = nullptr);
};
