/*
 * Sends error reports to the back end as JSON, in coroutines. reportError wraps reportOrFail,
 * which sanitizes the message, skips a recent repeat, fills an ErrorReport and leaves the delivery
 * with its retries to sendToServer. The cancellation token and the shared client let dispose run
 * while a report is waiting. Members are still read after such waits, so the service object itself
 * must outlive its reports.
 */
#include "app/services/error_reporting/error_reporting_service.h"

#include "app/platform/http/http_client.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/account/user_service.h"
#include "app/utils/async/clock.h"

#include <QDebug>

using namespace Qt::StringLiterals;

ErrorReportingService::ErrorReportingService(
    Context context, std::unique_ptr<HttpClient> client, std::unique_ptr<UserService> users)
    : m_context(std::move(context))
    , m_client(std::move(client))
    , m_users(std::move(users))
{
}

ErrorReportingService::~ErrorReportingService()
{
    dispose();
}

void ErrorReportingService::dispose()
{
    // Cancelled before the client goes, so an attempt that is still waiting can learn of it.
    // m_users stays set after its own dispose, so a late report does not turn to
    // UserService::instance() instead.
    m_disposed.cancel();
    m_client.reset();
    if (m_users)
        m_users->dispose();
}

QCoro::Task<bool> ErrorReportingService::reportError(QString message, QString errorType, Options options)
{
    // Reporting must never become a second failure: every error on the way answers false.
    try {
        QCoro::Task<bool> reporting = reportOrFail(std::move(message), std::move(errorType), std::move(options));
        const bool sent = co_await reporting;
        co_return sent;
    } catch (...) {
        qDebug() << "Error report failed";
    }
    co_return false;
}

QCoro::Task<bool> ErrorReportingService::reportOrFail(QString message, QString errorType, Options options)
{
    const QString sanitized = ErrorReport::sanitizeMessage(message);
    // Built from the sanitized text, so messages that become equal by sanitizing count as the same
    // error.
    const QString key = errorType + u":"_s + sanitized;
    if (!options.forceSend && !shouldReport(key))
        co_return true; // the same error went out less than 300 s ago
    ErrorReport report;
    report.errorMessage = sanitized;
    if (options.stackTrace)
        report.stackTrace = ErrorReport::sanitizeMessage(*options.stackTrace);
    report.errorType = errorType;
    report.screen = options.screen;
    report.appVersion = m_context.environment.appVersion;
    report.platform = m_context.environment.platform;
    report.deviceInfo = m_context.environment.deviceInfo;
    report.osVersion = m_context.environment.osVersion;
    report.occurredAtUtcMicros = m_context.clock.nowUtcMicros();
    report.additionalInfo = options.additionalInfo;
    const bool sent = co_await sendToServer(std::move(report));
    // Only a delivered report starts the quiet period; after a failed one the next occurrence is
    // tried again.
    if (sent)
        m_lastSentSteadyMicros.insert(key, m_context.clock.steadyMicros());
    co_return sent;
}

bool ErrorReportingService::shouldReport(const QString &key) const
{
    const auto it = m_lastSentSteadyMicros.constFind(key);
    if (it == m_lastSentSteadyMicros.constEnd())
        return true;
    const qint64 elapsed = m_context.clock.steadyMicros() - *it;
    // The bound is exclusive: at exactly 300,000,000 µs the error is still a repeat.
    return elapsed > std::chrono::microseconds(kDuplicateWindow).count();
}

QCoro::Task<bool> ErrorReportingService::sendToServer(ErrorReport report)
{
    // The application's user service is asked when a report goes out: the handler is made before its owner.
    UserService &users = m_users ? *m_users : UserService::instance();
    // Asked once per report: the attempts share these headers, and without a token the
    // Authorization header is left out.
    const std::optional<QString> token = co_await users.getAuthToken();
    HttpHeaders headers {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    if (token)
        headers.set("Authorization", "Bearer " + token->toUtf8());
    const QUrl url(m_context.baseUrl + kSubmitPath);
    const QByteArray body = QByteArray::fromStdString(json::compact(report.toJson()));
    const CancellationToken disposed = m_disposed;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const std::shared_ptr<HttpClient> client = m_client; // stays open while this attempt waits
        if (!client || disposed.isCancelled())
            co_return false;
        HttpRequest request("POST", url, body);
        request.headers = headers;
        request.cancellation = disposed;
        try {
            QCoro::Task<HttpResponse> sending = sendWithin(*client, m_context.clock, kAttemptTimeout, request);
            const HttpResponse reply = co_await sending;
            qDebug() << "Error report attempt" << attempt << "answered" << reply.status;
            // Any other status leads to the next attempt just as an exception does, a 400 as much
            // as a 500.
            if (reply.status == 200 || reply.status == 201)
                co_return true;
        } catch (const OperationCancelled &) {
            // A cancel ends the whole report instead of counting as one failed attempt.
            co_return false;
        } catch (const std::exception &error) {
            qDebug() << "Error report attempt" << attempt << "failed:" << error.what();
        }
        if (attempt < kAttempts) {
            // The pause grows with the attempt: 1 s after the first, 2 s after the second, none
            // after the third. It stands outside the try, so an exception from it leaves the loop
            // and reportError answers false.
            QCoro::Task<> pause = m_context.clock.delay(std::chrono::seconds(attempt), disposed);
            co_await pause;
        }
    }
    co_return false;
}
