/*
 * Gives tests a signed-in session whose services talk to a local back end through the real
 * platform client. Every client is made by newClient(), which hands out the shared owner and keeps
 * a weak one. That list lets requestsOut() tell whether a call is in flight; run() uses it to hold
 * the fake clock still, and the destructor to drain calls before the members go. The token and
 * user helpers read and write the session's own stores, so a test can set up a state and check
 * what a service left behind.
 */
#include "tests/support/account_stand_in.h"

#include "app/platform/http/qt_http_client.h"
#include "app/services/server_access/account_security_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace {

// Owns a platform client that the stand-in also watches.
class OwnedClient final : public HttpClient {
public:
    // The services take a unique_ptr while the watch list needs a weak_ptr, so this wrapper holds
    // the shared owner and passes calls on.
    explicit OwnedClient(std::shared_ptr<QtHttpClient> client)
        : m_client(std::move(client))
    {
    }
    QCoro::Task<HttpResponse> send(HttpRequest request) override { return m_client->send(std::move(request)); }
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
    {
        return m_client->open(std::move(request));
    }

private:
    std::shared_ptr<QtHttpClient> m_client;
};

ApiSettings standInSettings(const BackendStandIn &backEnd)
{
    ApiSettings settings;
    settings.primaryBaseUrl = backEnd.url({}).toString();
    settings.geoIpUrls = {QStringLiteral("https://%1/json").arg(AccountStandIn::kGeoHost)};
    return settings;
}

} // namespace

// The session's settings use the back end's address, so backEnd must stay declared before session.
AccountStandIn::AccountStandIn()
    : backEnd({BackendStandIn::kDefaultHost, kGeoHost})
    , session(standInSettings(backEnd))
{
}

AccountStandIn::~AccountStandIn()
{
    // Calls still out (a poll's last fetch, say) keep their clients alive: they end here, while the session and the
    // addresses they read still live, not in a later test's event loop.
    // A finished call resumes its caller on a later turn, which may send another: a turn with none out ends it.
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    // Turns the event loop at least once, even with no call out. After ten seconds it gives up
    // quietly, so a call that never ends cannot hang the test run.
    while (!deadline.hasExpired()) {
        const bool wasOut = requestsOut();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!wasOut && !requestsOut())
            break;
        QThread::msleep(1);
    }
}

std::shared_ptr<QtHttpClient> AccountStandIn::newClient()
{
    auto client = std::make_shared<QtHttpClient>(backEnd.clientOptions());
    m_clients.push_back(client);
    return client;
}

std::unique_ptr<UserService> AccountStandIn::userService()
{
    UserService::Context context = session.userContext();
    context.plainClient = [this] { return std::shared_ptr<HttpClient>(newClient()); };
    return std::make_unique<UserService>(context, std::make_unique<OwnedClient>(newClient()));
}

std::unique_ptr<HttpClient> AccountStandIn::transport()
{
    return std::make_unique<OwnedClient>(newClient());
}

RunTaskOptions AccountStandIn::options() const
{
    RunTaskOptions options;
    // Asked again while the task runs, so clients made after this point count too.
    options.outsideWorkPending = [this] { return requestsOut(); };
    return options;
}

bool AccountStandIn::requestsOut() const
{
    // Entries whose client is gone stay in the list and are skipped.
    for (const std::weak_ptr<QtHttpClient> &watched : m_clients) {
        const std::shared_ptr<QtHttpClient> client = watched.lock();
        if (client && client->activeRequestCount() > 0)
            return true;
    }
    return false;
}

QString AccountStandIn::token(ordered_json claims, std::chrono::seconds left)
{
    // The claim is in whole seconds of the fake clock: at 1,700,000,000,500 ms with an hour left
    // it is 1,700,003,600. It replaces any "exp" the caller passed; a negative `left` gives a
    // token that has already run out.
    claims["exp"] = session.clock.nowUtcMs() / 1000 + left.count();
    return unsignedJwt(claims);
}

void AccountStandIn::storeTokens(const QString &access, const QString &refresh)
{
    runTask(session.clock, session.tokens.writeToken(access));
    runTask(session.clock, session.tokens.writeRefreshToken(refresh));
}

void AccountStandIn::storeUser(const ordered_json &user)
{
    runTask(session.clock,
        session.preferences->setString(AccountSecurityClient::kUserDataKey, QString::fromStdString(user.dump())));
}

std::optional<QString> AccountStandIn::storedUserText() const
{
    return session.preferences->getString(AccountSecurityClient::kUserDataKey);
}

std::optional<UserModel> AccountStandIn::storedUser() const
{
    const std::optional<QString> text = storedUserText();
    if (!text)
        return std::nullopt;
    // Nothing stored gives nullopt, but stored text must parse as JSON.
    return UserModel::fromJson(*json::parse(text->toStdString()));
}

void AccountStandIn::routeRefresh(const QString &access)
{
    // "r2" differs from the default "r1" of storeTokens(), so a test can see whether the refreshed
    // token was stored.
    const ordered_json reply = {{"accessToken", access}, {"refreshToken", "r2"}};
    backEnd.route("POST", QStringLiteral("/api/Auth/refresh-token"),
        StandInAnswer::json(QByteArray::fromStdString(reply.dump())));
}
