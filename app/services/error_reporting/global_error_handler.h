#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class ErrorReportingService;

// The process-wide catcher of failures nobody else handled: errors the UI layer caught while building, painting
// or loading images ("Crash"), and exceptions escaping event-loop callbacks and detached coroutines
// ("Exception"). Each is recorded as a start-up failure and reported without waiting; the process goes on.
// A process-wide rate limit keeps a repeating error from flooding the server.
class GlobalErrorHandler {
public:
    static constexpr int kMaxReportsPerWindow = 10;
    static constexpr std::chrono::seconds kRateWindow {60};
    // The type name by which an image that failed to load is recognised in an error's text.
    static inline const QString kImageLoadFailureName = QStringLiteral("NetworkImageLoadException");
    // The logging category of the handler's console dump, which the release build's message filter lets through.
    static constexpr const char *kConsoleCategory = "zelmora.errors";

    // Makes the process-wide handler around the service (kept for the whole run). onFailure runs for every
    // error that is not ignored (start-up passes its probe's failure recorder); it may be empty.
    static void initialize(
        std::unique_ptr<ErrorReportingService> service, std::function<void()> onFailure = {}, Clock *clock = nullptr);
    // The process-wide handler, or null before initialize.
    static GlobalErrorHandler *instance();
    // Drops the process-wide handler (the end of the run, and tests).
    static void shutdown();

    // The UI layer's hook: an error it caught itself (an exception escaping an event handler, a critical message of
    // the toolkit, a picture that failed to load). A 404 image load is ignored.
    void handleToolkitError(const QString &error, const std::optional<QString> &stackTrace = std::nullopt);
    // The uncaught-error hook: answers true (handled), so the process is not ended.
    bool handleUncaughtError(const QString &error, const std::optional<QString> &stackTrace = std::nullopt);

    // Runs one event delivery and turns an exception escaping it (an event handler, a slot, a timer) into a
    // toolkit error ("Crash") and false. The application object's notify() calls this around the base notify().
    static bool deliverGuarded(const std::function<bool()> &deliver);
    // Awaits a task nobody awaits and reports what it throws as uncaught ("Exception"): a coroutine started from a
    // callback fails after the event that started it has been handled.
    static void startGuarded(QCoro::Task<> task);
    // Reports an exception caught outside any of the above as uncaught.
    static void reportException(std::exception_ptr error);
    // A picture that could not be loaded over the network: a toolkit error that names the failure and its status.
    static void reportImageLoadFailure(int statusCode, const QUrl &url);
    static QString imageLoadFailureText(int statusCode, const QUrl &url);

    static bool shouldIgnoreToolkitError(const QString &error);

private:
    GlobalErrorHandler(std::unique_ptr<ErrorReportingService> service, std::function<void()> onFailure, Clock &clock);
    void report(const QString &error, const QString &errorType, const std::optional<QString> &stackTrace);
    bool takeRateSlot();

    std::shared_ptr<ErrorReportingService> m_service;
    std::function<void()> m_onFailure;
    Clock &m_clock;
    qint64 m_windowStartSteadyMicros = 0;
    int m_reportsInWindow = 0;
};
