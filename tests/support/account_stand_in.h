#pragma once

#include "tests/support/backend_stand_in.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QtHttpClient;

// A session whose services reach the HTTPS back-end stand-in over the platform client: the stand-in answers as
// the primary base and as the one geo-IP service ("geo.zelmora.test/json", unrouted until a test scripts it).
class AccountStandIn {
public:
    static inline const QString kGeoHost = QStringLiteral("geo.zelmora.test");

    AccountStandIn();
    // Waits for the calls its clients still have out.
    ~AccountStandIn();

    // A user service over a platform client of its own; its region checks make their own clients here too.
    std::unique_ptr<UserService> userService();
    // A platform client of its own for a service's chain, watched like the user services' clients.
    std::unique_ptr<HttpClient> transport();

    // Runs the task; the fake clock stands still while a client made here has a request out.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(session.clock, std::move(task), options());
    }

    // How run() drives a task: the fake clock stands still while a client made here has a request out.
    RunTaskOptions options() const;

    // An access token carrying the claims that runs out `left` from now.
    QString token(ordered_json claims, std::chrono::seconds left = std::chrono::hours(1));
    void storeTokens(const QString &access, const QString &refresh = QStringLiteral("r1"));
    void storeUser(const ordered_json &user);
    std::optional<QString> storedUserText() const;
    std::optional<UserModel> storedUser() const;
    // The refresh endpoint answers this access token and the refresh token "r2".
    void routeRefresh(const QString &access);

    BackendStandIn backEnd;
    SessionStandIn session;

private:
    bool requestsOut() const;
    std::shared_ptr<QtHttpClient> newClient();

    // Clients close (and free the stand-in's keep-alive threads) with the service that owns them.
    std::vector<std::weak_ptr<QtHttpClient>> m_clients;
};
