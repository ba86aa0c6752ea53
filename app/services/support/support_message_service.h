#pragma once

#include "app/models/support/support_message.h"
#include "app/models/support/support_summary.h"
#include "app/models/support/support_thread.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/utils/json/json.h"

#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class UserService;
struct HttpResponse;

// The client of the back end's support messaging: the unread summary, pages of a conversation, sending, the read
// mark, the administrators' thread list and the push device registration. Every call needs a signed-in user and is
// repeated once with a refreshed token after a 401. Failures: AuthRequiredException without a usable session,
// UserError with the text to show for a refusal or a failed answer, HttpError for a time-out or transport
// failure, supportFields::RecordError for a reply of the wrong shape.
class SupportMessageService {
public:
    static constexpr std::chrono::seconds kReplyHeadTimeout {25};
    static constexpr qsizetype kMaxTextLength = 4000;
    static inline const QString kBasePath = QStringLiteral("/api/support");
    // The code of the UserError for a text of the wrong length.
    static inline const QString kInvalidTextCode = QStringLiteral("invalid-text");

    struct Context {
        RoutingHttpClient::Context routing;
        AccountSecurityClient::SessionStores stores;

        static Context process();
    };

    // userService: the service's own (the application's one, borrowed, when null). transport: the plain client
    // under its routing chain (a new platform client when null).
    explicit SupportMessageService(Context context = Context::process(),
        std::unique_ptr<UserService> userService = nullptr, std::unique_ptr<HttpClient> transport = nullptr);
    ~SupportMessageService();
    SupportMessageService(const SupportMessageService &) = delete;
    SupportMessageService &operator=(const SupportMessageService &) = delete;

    QCoro::Task<SupportSummary> summary();
    // The newest page of the conversation (an administrator names its owner), or the page older than beforeId.
    QCoro::Task<QList<SupportMessage>> messages(
        std::optional<QString> ownerId, std::optional<qint64> beforeId = std::nullopt);
    // Sends the trimmed text (1 to 4000 characters, else UserError before any request).
    QCoro::Task<SupportMessage> send(std::optional<QString> ownerId, QString clientRequestId, QString text);
    // Every message up to and including the identifier counts as read.
    QCoro::Task<> markRead(qint64 throughMessageId, std::optional<QString> ownerId = std::nullopt);
    QCoro::Task<QList<SupportThread>> inbox(std::optional<qint64> beforeId = std::nullopt);
    QCoro::Task<> registerDevice(QString token, QString platform);

    // Closes the routing client and disposes of the user service; later calls fail.
    void dispose();

private:
    // One call with the session's token, and one repeat after a 401 and a refresh: the decoded body, or none when
    // it is blank.
    QCoro::Task<std::optional<ordered_json>> request(QByteArray method, QString path, std::optional<ordered_json> body);
    QCoro::Task<HttpResponse> sendOnce(HttpRequest request);
    std::optional<ordered_json> readAnswer(const HttpResponse &response) const;
    QString threadPath(const std::optional<QString> &ownerId, const QString &suffix) const;

    Context m_context;
    std::unique_ptr<UserService> m_ownedUser;
    UserService *m_user;
    std::shared_ptr<HttpClient> m_client;
};
