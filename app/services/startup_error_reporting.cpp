/*
 * Accepts both calls and does nothing: no handler is installed, onFailure is never called and the
 * crash text is dropped.
 */
#include "app/services/startup_error_reporting.h"

void StartupErrorReporting::initializeGlobalHandler(void (*onFailure)())
{
    Q_UNUSED(onFailure);
}

void StartupErrorReporting::startCrashReport(const QString &message, const QString &stackTrace)
{
    Q_UNUSED(message);
    Q_UNUSED(stackTrace);
}
