/*
 * Wraps another HTTP client and recognises refusals by the app's own server from the "code" member
 * of their JSON body. send and open forward the request and hand a qualifying answer to actOn,
 * which may end the local session and then either throws or returns the code to be set as a
 * response header. The revocation count and the event stream are shared by all clients in the
 * process. A client can be destroyed while a call is suspended, so its members are read only after
 * the lifetime check or before the next suspension.
 */
#include "app/services/server_access/account_security_client.h"

#include "app/config/api_config.h"
#include "app/platform/http/buffered_http_stream.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/account_restriction_texts.h"
#include "app/storage/prefs_store.h"
#include "app/storage/token_store.h"
#include "app/utils/json/json.h"

using namespace Qt::StringLiterals;

namespace {

quint64 &generationCounter()
{
    static quint64 generation = 0;
    return generation;
}

// A member as text: strings as they are, other values in their JSON form; none when absent or null.
std::optional<QString> textMember(const ordered_json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

} // namespace

AccountSecurityClient::AccountSecurityClient(
    std::unique_ptr<HttpClient> inner, RestrictionMode mode, const ApiConfig &api, SessionStores stores)
    : m_inner(std::move(inner))
    , m_mode(mode)
    , m_api(api)
    , m_stores(std::move(stores))
{
}

quint64 AccountSecurityClient::revocationGeneration()
{
    return generationCounter();
}

BroadcastStream<SessionRevocation> &AccountSecurityClient::sessionRevocations()
{
    static BroadcastStream<SessionRevocation> stream;
    return stream;
}

// Session codes revoke whatever the path. Any other code revokes unless it answers a sign-in step:
// /api/auth/login and paths ending in /register do not, while /api/auth/refresh, /api/auth/logout
// and ordinary paths do.
bool AccountSecurityClient::revokesSession(QStringView code, QStringView path)
{
    if (code.startsWith(u"SESSION_") || code == u"DEVICE_MISMATCH")
        return true;
    const QString lower = path.toString().toLower();
    if (lower.endsWith(u"/register"))
        return false;
    return !lower.startsWith(u"/api/auth/") || lower.contains(u"refresh") || lower.contains(u"logout");
}

// Answers from other hosts or over plain HTTP are passed on unread, so a body that merely looks
// like a refusal cannot end the session.
bool AccountSecurityClient::shouldExamine(const QUrl &url, int status) const
{
    return url.scheme() == u"https" && m_api.isAppOrigin(url)
        && (status == 400 || status == 401 || status == 403 || status == 429);
}

QCoro::Task<HttpResponse> AccountSecurityClient::send(HttpRequest request)
{
    // Copied first because the request is moved away two lines below.
    const QUrl url = request.url;
    const std::weak_ptr<const int> alive = m_lifetime;
    QCoro::Task<HttpResponse> call = m_inner->send(std::move(request));
    HttpResponse response = co_await std::move(call);
    // A client gone while the call was under way hands the answer on as it came.
    if (alive.expired() || !shouldExamine(url, response.status))
        co_return response;
    // In Throw mode a known code leaves this call as an exception, so the caller gets no response
    // and the header is set only in the other mode.
    QCoro::Task<std::optional<QString>> acting = actOn(url, response.body);
    const std::optional<QString> code = co_await std::move(acting);
    if (code)
        response.headers.set(kRestrictionHeader, code->toUtf8());
    co_return response;
}

QCoro::Task<std::unique_ptr<HttpStream>> AccountSecurityClient::open(HttpRequest request)
{
    const QUrl url = request.url;
    const std::weak_ptr<const int> alive = m_lifetime;
    QCoro::Task<std::unique_ptr<HttpStream>> call = m_inner->open(std::move(request));
    std::unique_ptr<HttpStream> stream = co_await std::move(call);
    // A client gone while the call was under way hands the answer on as it came.
    if (alive.expired() || !shouldExamine(url, stream->status()))
        co_return stream;
    // Reading uses up the stream, so from here the answer has to be rebuilt from the buffered
    // body, with the same status and URL, even when no code is found.
    QCoro::Task<QByteArray> reading = stream->readAll();
    QByteArray body = co_await std::move(reading);
    std::optional<QString> code;
    // The client may also have gone during the read. The body is then still delivered, just
    // without the header.
    if (!alive.expired()) {
        QCoro::Task<std::optional<QString>> acting = actOn(url, body);
        code = co_await std::move(acting);
    }
    HttpHeaders headers = stream->headers();
    if (code)
        headers.set(kRestrictionHeader, code->toUtf8());
    co_return std::make_unique<BufferedHttpStream>(
        stream->status(), std::move(headers), stream->url(), std::move(body));
}

// Both parameters are taken by value and so live in the coroutine's own frame while it is
// suspended.
QCoro::Task<std::optional<QString>> AccountSecurityClient::actOn(QUrl url, QByteArray body)
{
    // Not UTF-8, not JSON or not an object: no code, and the answer passes on intact.
    const std::optional<ordered_json> root = json::parse(std::string_view(body.constData(), size_t(body.size())));
    if (!root || !root->is_object())
        co_return std::nullopt;
    const std::optional<QString> code = textMember(*root, "code");
    // The table of texts is the gate: a code it does not know causes neither a revocation nor an
    // exception, even if it starts with SESSION_.
    const std::optional<QString> tableMessage = code ? AccountRestrictionTexts::messageFor(*code) : std::nullopt;
    if (!tableMessage)
        co_return std::nullopt;
    // Nothing of this client is read after the session's revocation, which the client may not outlive.
    const RestrictionMode mode = m_mode;
    if (revokesSession(*code, url.path())) {
        QCoro::Task<> revoking = revokeSession();
        co_await std::move(revoking);
    }
    // Throwing comes after the revocation, so the caller sees the exception only once the stored
    // session is gone. The server's message is preferred unless it is blank.
    if (mode == RestrictionMode::Throw) {
        const std::optional<QString> serverMessage = textMember(*root, "message");
        const bool useServer = serverMessage && !serverMessage->trimmed().isEmpty();
        throw AccountRestrictionException(useServer ? *serverMessage : *tableMessage, *code);
    }
    co_return code;
}

QCoro::Task<> AccountSecurityClient::revokeSession()
{
    // Raised before the first suspension, so code that compares generations notices the revocation
    // while the deletions are still under way.
    ++generationCounter();
    // Both stores are copied out before anything is awaited, since the client may be gone
    // afterwards. The shared pointer also keeps the preferences alive until the end.
    std::shared_ptr<KvStore> preferences = m_stores.preferences;
    TokenStore *tokens = m_stores.tokens;
    if (!preferences) {
        QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
        const PrefsStore prefs = co_await std::move(opening);
        preferences = prefs.sharedStore();
    }
    // The flag is set before anything is deleted, so a failure in a later step still leaves it
    // behind.
    QCoro::Task<bool> flagging = preferences->setBool(kSessionRevokedKey, true);
    co_await std::move(flagging);
    if (!tokens) {
        QCoro::Task<TokenStore *> opening = TokenStore::getInstance();
        tokens = co_await std::move(opening);
    }
    QCoro::Task<> deletingAccess = tokens->deleteToken();
    co_await std::move(deletingAccess);
    QCoro::Task<> deletingRefresh = tokens->deleteRefreshToken();
    co_await std::move(deletingRefresh);
    QCoro::Task<bool> removingUser = preferences->remove(kUserDataKey);
    co_await std::move(removingUser);
    // Sent last, so listeners find the tokens and user data already removed. If a step above
    // throws, no event goes out although the generation has changed.
    sessionRevocations().add(SessionRevocation {});
}
