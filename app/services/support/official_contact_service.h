#pragma once

#include "app/models/support/official_contact.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;
class Clock;
class HttpClient;
class KvStore;
class UserService;

// The service operator's official contact details. The last 200 answer is kept as received, so a read is
// answered at once from the stored copy while a fresh one is fetched behind it. Nothing is reported to the user:
// every failure gives the stored contact or none.
class OfficialContactService {
public:
    static constexpr std::chrono::seconds kRequestTimeout {30};
    static inline const QString kPath = QStringLiteral("/api/OfficialContact");
    static inline const QString kCacheKey = QStringLiteral("official_contact_cache");

    struct Context {
        ApiConfig &api;
        Clock &clock;
        // Null: the process's key-value store.
        std::shared_ptr<KvStore> preferences;
        // Makes the one-off plain client of one fetch (no routing, no client headers); null: a platform client.
        std::function<std::unique_ptr<HttpClient>()> plainClient;

        static Context process();
    };

    // userService: the service's own, used for the token only (the application's one, borrowed, when null).
    explicit OfficialContactService(
        Context context = Context::process(), std::unique_ptr<UserService> userService = nullptr);
    ~OfficialContactService();
    OfficialContactService(const OfficialContactService &) = delete;
    OfficialContactService &operator=(const OfficialContactService &) = delete;

    // The stored contact (refreshed behind) or the server's; none when neither is there. Never fails.
    QCoro::Task<std::optional<OfficialContact>> fetchContact();
    void dispose();

private:
    QCoro::Task<std::optional<OfficialContact>> fetchFromServer();
    QCoro::Task<> refreshBehind();
    QCoro::Task<std::shared_ptr<KvStore>> preferences();

    Context m_context;
    QString m_baseUrl;
    bool m_ownsUser;
    std::shared_ptr<UserService> m_user;
    // Lets a refresh started behind a read find out that the service has gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
