/*
 * Builds the session's services over shared in-memory state and signs a test user in with a
 * made-up token.
 */
#include "tests/support/session_stand_in.h"

#include "tests/support/fake_secure_store.h"
#include "tests/support/run_task.h"

namespace {
QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

// The token store is built from clock and preferences, which must stay declared before it.
SessionStandIn::SessionStandIn(ApiSettings settings)
    : api(std::move(settings))
    , tokens(std::make_shared<FakeSecureStore>(clock), preferences, clock)
{
}

std::unique_ptr<UserService> SessionStandIn::userServiceOver(HttpClient &transport)
{
    // The wrapper holds a reference, so transport must outlive the service.
    return std::make_unique<UserService>(userContext(), std::make_unique<SharedHttpClient>(transport));
}

std::shared_ptr<HttpClient> SessionStandIn::chainOver(std::unique_ptr<HttpClient> transport)
{
    // The chain gets a plain pointer to tokens, so it must not be used after this object is gone.
    return RoutingHttpClient::create({api, region, deviceIds, clock}, std::move(transport), {preferences, &tokens});
}

void SessionStandIn::signIn(std::chrono::seconds left, const QString &refresh)
{
    // The clock's milliseconds become seconds: at 5000 ms with an hour left, exp is 3605. A
    // negative left makes an expired token.
    runTask(clock, tokens.writeToken(unsignedJwt({{"sub", "7"}, {"exp", clock.nowUtcMs() / 1000 + left.count()}})));
    runTask(clock, tokens.writeRefreshToken(refresh));
}

QString unsignedJwt(const ordered_json &claims)
{
    return base64Url(R"({"alg":"HS256","typ":"JWT"})") + QStringLiteral(".")
        + base64Url(QByteArray::fromStdString(claims.dump())) + QStringLiteral(".sig");
}
