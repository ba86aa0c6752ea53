/*
 * Signs in to Google through the browser, using the authorization code flow with PKCE and a
 * redirect to a local port. signIn() settles the client identifier, starts the listener, opens the
 * authorization address and waits for the redirect; exchangeCode() then trades the code and its
 * verifier for tokens and reads the account from them. The listener must be up before the browser
 * opens, because its address is part of the request. A wait that runs out or a redirect without a
 * code gives no account, while the failures detected here are thrown as PlatformException.
 */
#include "app/platform/sign_in/loopback_google_sign_in.h"

#include "app/platform/files/url_opener.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/sign_in/loopback_redirect_listener.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/time_limit.h"
#include "app/utils/json/json.h"
#include "engine/platform_exception.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QRandomGenerator>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

const QString kNoClientId = u"Google арқылы кіру бапталмаған: қолданбаның Google client ID мәні көрсетілмеген."_s;
const QString kInsecureEndpoint = u"Google арқылы кіру мекенжайы қауіпсіз емес (https қажет)."_s;
const QString kNoListener = u"Google арқылы кіру үшін жергілікті порт ашылмады."_s;
const QString kNoBrowser = u"Google кіру бетін браузерде ашу мүмкін болмады."_s;
const QString kNoNetwork = u"Google серверіне қосылу мүмкін болмады."_s;
const QString kNoTokens = u"Google токендері танылмады."_s;

QString tokenExchangeFailed(int status)
{
    return u"Google токенін алу сәтсіз аяқталды (%1)."_s.arg(status);
}

// Never returns, so callers may use what they have just tested, such as the client identifier,
// without a branch. The code is for the program, the message for the reader.
[[noreturn]] void failSignIn(const char *code, const QString &message)
{
    throw PlatformException(MethodError {code, message.toStdString(), {}});
}

// The count must be a multiple of 4, as the generator fills whole 32-bit words: 32 bytes are 8
// words, while 30 would leave the last 2 bytes unset.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
        reinterpret_cast<quint32 *>(bytes.data()) + count / int(sizeof(quint32)));
    return bytes;
}

bool isHttps(const QUrl &url)
{
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty();
}

// Reads fields of the token reply as well as claims. A missing, non-text or blank value is none,
// so callers need not test for empty text.
std::optional<QString> textClaim(const ordered_json &claims, const char *key)
{
    const ordered_json *value = json::find(claims, key);
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The identity token's claims; it came straight from Google's token endpoint over TLS, so its signature is not
// checked here (the back end checks it before it opens a session).
ordered_json idTokenClaims(const QString &idToken)
{
    const QStringList parts = idToken.split(u'.');
    // A token is header, payload and signature joined by dots. One of another shape yields no
    // claims, which leaves the account without an e-mail or a name but does not fail the sign-in.
    if (parts.size() != 3)
        return ordered_json::object();
    const QByteArray payload
        = QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const std::optional<ordered_json> claims = json::parse(std::string_view(payload.constData(), payload.size()));
    return claims && claims->is_object() ? *claims : ordered_json::object();
}

} // namespace

LoopbackGoogleSignIn::LoopbackGoogleSignIn(Dependencies dependencies, GoogleSignInConfig config)
    : m_dependencies(std::move(dependencies))
    , m_config(std::move(config))
{
}

QString LoopbackGoogleSignIn::base64Url(const QByteArray &bytes)
{
    // The URL alphabet without padding needs no escaping in a query: 32 bytes give 43 characters,
    // 16 give 22.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The hash is taken over the verifier's text, not over the random bytes behind it, because the
// token endpoint repeats the sum from the text it is sent.
QString LoopbackGoogleSignIn::codeChallenge(const QString &verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

QCoro::Task<> LoopbackGoogleSignIn::signOut()
{
    // Nothing is kept between sign-ins here; the picker shows each time through the prompt.
    co_return;
}

// The configured identifier wins; the application's own is asked for only when that one is absent
// or blank. Nothing is remembered, so each sign-in resolves it anew.
QCoro::Task<std::optional<QString>> LoopbackGoogleSignIn::resolveClientId()
{
    const QString given = m_config.clientId.value_or(QString()).trimmed();
    if (!given.isEmpty())
        co_return given;
    if (!m_dependencies.applicationClientId)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> asking = m_dependencies.applicationClientId();
    const std::optional<QString> configured = co_await std::move(asking);
    const QString trimmed = configured.value_or(QString()).trimmed();
    co_return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QCoro::Task<std::optional<GoogleSignInAccount>> LoopbackGoogleSignIn::signIn()
{
    QCoro::Task<std::optional<QString>> resolving = resolveClientId();
    const std::optional<QString> clientId = co_await std::move(resolving);
    if (!clientId)
        failSignIn("sign_in_failed", kNoClientId);
    const QUrl authorization(m_dependencies.settings.authorizationEndpoint);
    // Both addresses are checked before a port or the browser is opened, since the second one will
    // receive the code and the verifier.
    if (!isHttps(authorization) || !isHttps(QUrl(m_dependencies.settings.tokenEndpoint)))
        failSignIn("sign_in_failed", kInsecureEndpoint);

    // 32 bytes of the system's random source: a 43-character verifier, the shortest PKCE allows.
    const QString verifier = base64Url(randomBytes(32));
    // Given to both the listener and the authorization address, so that a redirect can be matched
    // to this attempt.
    const QString state = base64Url(randomBytes(16));
    LoopbackRedirectListener listener(kRedirectPath, state);
    if (!listener.listen())
        failSignIn("sign_in_failed", kNoListener);
    if (m_dependencies.onListening)
        m_dependencies.onListening(listener.port());

    QUrl address = authorization;
    // Starts from the query the endpoint may already have, so its own parameters are kept.
    QUrlQuery query(address);
    query.addQueryItem(u"client_id"_s, *clientId);
    query.addQueryItem(u"redirect_uri"_s, listener.redirectUri());
    query.addQueryItem(u"response_type"_s, u"code"_s);
    query.addQueryItem(u"scope"_s, kScope);
    // Only the hash passes through the browser. The verifier stays here until the exchange, and
    // the code cannot be redeemed without it.
    query.addQueryItem(u"code_challenge"_s, codeChallenge(verifier));
    query.addQueryItem(u"code_challenge_method"_s, u"S256"_s);
    query.addQueryItem(u"state"_s, state);
    query.addQueryItem(u"prompt"_s, u"select_account"_s);
    address.setQuery(query);
    qDebug().noquote() << "[GoogleSignIn] waiting for the browser on port" << listener.port();
    if (!m_dependencies.browser || !m_dependencies.browser->open(address))
        failSignIn("sign_in_failed", kNoBrowser);

    LoopbackRedirectListener::Redirect redirect;
    try {
        // A reader who just closes the browser page sends nothing back, so without the limit this
        // wait might not end. Running out is treated as giving up, not as a failure.
        QCoro::Task<LoopbackRedirectListener::Redirect> waiting
            = withinTimeLimit(m_dependencies.clock, kRedirectWait, listener.next());
        redirect = co_await std::move(waiting);
    } catch (const TimeLimitExceeded &) {
        qDebug().noquote() << "[GoogleSignIn] no redirect within the wait";
        co_return std::nullopt;
    }
    // One redirect is all that is needed, so listening ends before the token request starts.
    listener.close();
    if (!redirect.code) {
        qDebug().noquote() << "[GoogleSignIn] the browser came back without a code";
        co_return std::nullopt;
    }
    QCoro::Task<GoogleSignInAccount> exchanging
        = exchangeCode(*clientId, *redirect.code, verifier, listener.redirectUri());
    GoogleSignInAccount account = co_await std::move(exchanging);
    co_return account;
}

// Takes its texts by value, so the coroutine owns them for as long as the request is pending.
QCoro::Task<GoogleSignInAccount> LoopbackGoogleSignIn::exchangeCode(
    QString clientId, QString code, QString verifier, QString redirectUri)
{
    QByteArray form;
    // Values are percent-encoded because a code may hold characters that mean something in a form:
    // a slash becomes %2F and a plus %2B, which would otherwise be read as a space.
    const auto field = [&form](const char *name, const QString &value) {
        if (!form.isEmpty())
            form += '&';
        form += QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
    };
    field("code", code);
    field("client_id", clientId);
    // Left out entirely when the settings have none; the verifier is sent in either case.
    if (!m_dependencies.settings.clientSecret.isEmpty())
        field("client_secret", m_dependencies.settings.clientSecret);
    field("code_verifier", verifier);
    field("grant_type", u"authorization_code"_s);
    // Must equal the address sent in the authorization request, or the endpoint refuses the code.
    field("redirect_uri", redirectUri);
    HttpRequest request("POST", QUrl(m_dependencies.settings.tokenEndpoint), form);
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    request.headers.set("Accept", "application/json");
    // The code must reach Google and no one it redirects to.
    request.redirects = HttpRequest::Redirects::Return;
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> sending
            = sendWithin(*m_dependencies.http, m_dependencies.clock, kTokenTimeout, std::move(request));
        response = co_await std::move(sending);
    } catch (const HttpError &) {
        // Trouble in reaching the server has its own code, apart from an answer that refuses the
        // exchange.
        failSignIn("network_error", kNoNetwork);
    }
    qDebug().noquote() << "[GoogleSignIn] token endpoint status" << response.status;
    // Redirects are returned rather than followed, so a 302 also ends here, with its number in the
    // message.
    if (response.status != 200)
        failSignIn("sign_in_failed", tokenExchangeFailed(response.status));
    const std::optional<ordered_json> root
        = json::parse(std::string_view(response.body.constData(), size_t(response.body.size())));
    if (!root || !root->is_object())
        failSignIn("sign_in_failed", kNoTokens);
    GoogleSignInAccount account;
    account.idToken = textClaim(*root, "id_token");
    account.accessToken = textClaim(*root, "access_token");
    // Logs only whether the tokens are there, never their text.
    qDebug().noquote() << "[GoogleSignIn] hasIdToken=" << account.idToken.has_value()
                       << "hasAccessToken=" << account.accessToken.has_value();
    // Without an identity token the e-mail stays empty and the name absent; the access token is
    // not used to look them up.
    if (account.idToken) {
        const ordered_json claims = idTokenClaims(*account.idToken);
        account.email = textClaim(claims, "email").value_or(QString());
        account.displayName = textClaim(claims, "name");
    }
    co_return account;
}
