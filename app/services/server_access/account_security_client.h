#pragma once

#include "app/platform/http/http_client.h"
#include "app/utils/async/broadcast_stream.h"

#include <QString>
#include <memory>
#include <optional>

class ApiConfig;
class KvStore;
class TokenStore;

// What the client does with an answer that carries a restriction code.
enum class RestrictionMode {
    Mark, // adds the restriction header and hands the answer on
    Throw, // throws AccountRestrictionException
};

// Where a revocation clears the session; a null member means the process's store.
struct AccountSessionStores {
    std::shared_ptr<KvStore> preferences;
    TokenStore *tokens = nullptr;
};

// One session revocation (the event carries nothing).
struct SessionRevocation { };

// The wrapper that reads the back end's restriction codes on its error answers (400, 401, 403, 429 from its own
// HTTPS origins), ends the local session when the code calls for it, and either marks the answer with the
// restriction header or throws AccountRestrictionException with the text for the user. Other answers, and every
// failure of the inner client, pass through untouched. Destroying it closes the inner client.
class AccountSecurityClient final : public HttpClient {
public:
    static inline const QByteArray kRestrictionHeader = "x-zelmora-account-restriction";
    static inline const QString kSessionRevokedKey = QStringLiteral("account_session_revoked");
    static inline const QString kUserDataKey = QStringLiteral("user_data");

    using SessionStores = AccountSessionStores;

    AccountSecurityClient(
        std::unique_ptr<HttpClient> inner, RestrictionMode mode, const ApiConfig &api, SessionStores stores = {});

    bool throwOnRestriction() const { return m_mode == RestrictionMode::Throw; }
    HttpClient &inner() const { return *m_inner; }

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override;

    // Rises by one at every revocation: code that must not commit a result across a revocation reads it before
    // an asynchronous step and compares afterwards.
    static quint64 revocationGeneration();
    // Emits once per revocation, for the whole process.
    static BroadcastStream<SessionRevocation> &sessionRevocations();

    // The session ends for the session codes and "DEVICE_MISMATCH" everywhere; for the other codes everywhere but
    // on the sign-in and registration endpoints (token refresh and logout count as ordinary endpoints).
    static bool revokesSession(QStringView code, QStringView path);

private:
    bool shouldExamine(const QUrl &url, int status) const;
    // The restriction code of the body, acted on; none when the body carries no listed code.
    QCoro::Task<std::optional<QString>> actOn(QUrl url, QByteArray body);
    QCoro::Task<> revokeSession();

    std::unique_ptr<HttpClient> m_inner;
    RestrictionMode m_mode;
    const ApiConfig &m_api;
    SessionStores m_stores;
    // Calls under way hold it weakly, to learn whether the client outlived their wait.
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};
