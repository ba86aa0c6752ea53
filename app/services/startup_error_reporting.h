#pragma once

#include <QString>

// Start-up's link to error reporting: installs the process-wide error hooks and starts a "Crash" report for a
// failure that reached the start-up guard. Until the reporting service exists both do nothing.
class StartupErrorReporting {
public:
    // onFailure runs for every error the global hooks see (the start-up probe's failure recorder).
    static void initializeGlobalHandler(void (*onFailure)());
    // Starts the report without waiting; never throws.
    static void startCrashReport(const QString &message, const QString &stackTrace);
};
