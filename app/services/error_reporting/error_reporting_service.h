#pragma once

#include "app/models/error_reporting/error_report_model.h"
#include "app/services/error_reporting/error_report_environment.h"
#include "app/utils/async/cancellation.h"

#include <QHash>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class HttpClient;
class UserService;

// What a caller may add to one report.
struct ErrorReportOptions {
    // Extra fields: an object whose values are sent in their text form (null as the empty text).
    ordered_json additionalInfo;
    // Sends even when the same error went out less than 300 s ago.
    bool forceSend = false;
    std::optional<QString> screen;
    std::optional<QString> stackTrace;
};

// Sends errors worth keeping to the back end's error log, one report per error, with their context and with
// secrets masked. The same error (type and message) is sent at most once per 300 s by one instance; a report
// that cannot be delivered in three attempts is dropped. Reporting never throws.
class ErrorReportingService {
public:
    static constexpr std::chrono::seconds kDuplicateWindow {300};
    static constexpr std::chrono::seconds kAttemptTimeout {15};
    static constexpr int kAttempts = 3;
    static inline const QString kSubmitPath = QStringLiteral("/api/AppErrorLog/submit");

    using Options = ErrorReportOptions;

    struct Context {
        QString baseUrl;
        Clock &clock;
        ErrorReportEnvironment environment;

        // The primary base, the owner's clock and this machine.
        static Context process();
    };

    // Over the process's configuration, a routing client of its own and the application's user service, as the
    // services' owner makes it.
    ErrorReportingService();
    ErrorReportingService(Context context, std::unique_ptr<HttpClient> client, std::unique_ptr<UserService> users);
    ~ErrorReportingService();
    ErrorReportingService(const ErrorReportingService &) = delete;
    ErrorReportingService &operator=(const ErrorReportingService &) = delete;

    // True when the report was sent or skipped as a repeat; false when it could not be sent.
    QCoro::Task<bool> reportError(QString message, QString errorType, Options options = {});

    // Closes the client and the user service; reports still in flight answer false.
    void dispose();

private:
    bool shouldReport(const QString &key) const;
    QCoro::Task<bool> sendToServer(ErrorReport report);
    QCoro::Task<bool> reportOrFail(QString message, QString errorType, Options options);

    Context m_context;
    std::shared_ptr<HttpClient> m_client;
    std::unique_ptr<UserService> m_users;
    CancellationToken m_disposed;
    // Report key (type ":" message) to the steady time of its last successful send.
    QHash<QString, qint64> m_lastSentSteadyMicros;
};
