#include "app/platform/http/qt_http_client.h"
#include "app/platform/sign_in/loopback_google_sign_in.h"
#include "app/utils/json/json.h"
#include "engine/platform_exception.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/captured_debug_output.h"
#include "tests/support/fake_clock.h"
#include "tests/support/following_browser.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kClientId = u"desktop-client.apps.googleusercontent.com"_s;
const QString kCode = u"4/granted-code"_s;
const QString kAccessToken = u"ya29.access"_s;

// Builds the three dot-separated parts of an identity token. Only the middle part matters to these
// tests: the expected email and name come from its JSON, encoded as base64url without padding as
// the token format requires.
QString idToken()
{
    const QByteArray payload = QByteArray::fromStdString(
        ordered_json {{"email", "aigerim@example.kz"}, {"name", "Айгерім"}, {"aud", kClientId}}.dump());
    return u"eyJhbGciOiJSUzI1NiJ9."_s
        + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + u".sig"_s;
}

// The value is a parameter, not a capture, so the coroutine's own frame keeps it for as long as
// the task lives.
QCoro::Task<std::optional<QString>> configuredClientId(std::optional<QString> clientId)
{
    co_return clientId;
}

// Gives the path and query that go on an HTTP request line, without scheme, host or port. The
// redirect address is itself percent-encoded inside the authorization query, so it must be fully
// decoded before it is parsed.
QByteArray redirectTarget(const QUrlQuery &authorization, const QString &query)
{
    const QUrl redirect(authorization.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
    return (redirect.path() + u'?' + query).toUtf8();
}

class LoopbackGoogleSignInTest : public testing::Test {
protected:
    // The default token answer is a success; a test that needs another one routes the same path
    // again.
    LoopbackGoogleSignInTest()
    {
        StandInAnswer tokens = StandInAnswer::json(QByteArray::fromStdString(
            ordered_json {{"access_token", kAccessToken}, {"id_token", idToken()}, {"token_type", "Bearer"}}.dump()));
        backEnd.route("POST", u"/token"_s, tokens);
    }

    // Runs one sign-in to its end and rethrows its failure. The browser is a member, so a test can
    // still read what was opened and answered after this returns or throws; each call replaces it.
    std::optional<GoogleSignInAccount> signIn(
        FollowingBrowser::Script script, std::optional<QString> clientId = kClientId)
    {
        m_browser = std::make_shared<FollowingBrowser>(std::move(script));
        auto http = std::make_shared<QtHttpClient>(backEnd.clientOptions());
        GoogleOAuthSettings settings;
        settings.authorizationEndpoint = u"https://accounts.zelmora.test/o/oauth2/v2/auth"_s;
        settings.tokenEndpoint = backEnd.url(u"/token"_s).toString();
        LoopbackGoogleSignIn google({
                                        .clock = clock,
                                        .http = http,
                                        .browser = m_browser,
                                        .applicationClientId = [clientId] { return configuredClientId(clientId); },
                                        .settings = settings,
                                        .onListening = [this](int port) { m_port = port; },
                                    },
            {});
        RunTaskOptions options;
        // Socket traffic does not run on the fake clock, so runTask is told while the browser or
        // the HTTP client still has work under way.
        options.outsideWorkPending = [this, http] { return m_browser->busy() || http->activeRequestCount() > 0; };
        std::optional<GoogleSignInAccount> account = runTask(clock, google.signIn(), options);
        m_browser->join();
        return account;
    }

    // The query of the first address opened; if none was opened, value(0) gives an empty address
    // and so an empty query.
    QUrlQuery authorization() const { return QUrlQuery(m_browser->opened().value(0)); }

    // Every wait of a sign-in must end with its port closed, and nothing secret logged.
    void TearDown() override
    {
        // The port stays 0 when no sign-in got as far as listening, as when the client ID is
        // missing.
        if (m_port != 0) {
            EXPECT_FALSE(FollowingBrowser::isListening(m_port));
        }
        for (const QString &secret : {kCode, kAccessToken, idToken()})
            EXPECT_EQ(debug.linesContaining(secret), QStringList()) << secret.toStdString();
    }

    // Declared first, so it is set up before the other members and destroyed after them.
    CapturedDebugOutput debug;
    BackendStandIn backEnd;
    FakeClock clock;
    std::shared_ptr<FollowingBrowser> m_browser;
    int m_port = 0;
};

TEST_F(LoopbackGoogleSignInTest, SignsInWithPkceAndReadsTheAccountFromTheIdentityToken)
{
    const std::optional<GoogleSignInAccount> account = signIn([](const QUrlQuery &auth) {
        // The code contains a slash, so it is sent as "4%2Fgranted-code". Both values go into a
        // single arg() call, which fills the places in one pass; with chained calls the "%2" of
        // the encoded slash could be taken for a place marker.
        return QList<QByteArray> {redirectTarget(auth,
            u"state=%1&code=%2&scope=email"_s.arg(auth.queryItemValue(u"state"_s), QUrl::toPercentEncoding(kCode)))};
    });
    ASSERT_TRUE(account);
    EXPECT_EQ(account->email, u"aigerim@example.kz"_s);
    EXPECT_EQ(account->displayName, u"Айгерім"_s);
    EXPECT_EQ(account->idToken, idToken());
    EXPECT_EQ(account->accessToken, kAccessToken);

    const QUrlQuery auth = authorization();
    EXPECT_EQ(m_browser->opened().value(0).host(), u"accounts.zelmora.test"_s);
    EXPECT_EQ(auth.queryItemValue(u"client_id"_s), kClientId);
    EXPECT_EQ(auth.queryItemValue(u"response_type"_s), u"code"_s);
    EXPECT_EQ(auth.queryItemValue(u"scope"_s, QUrl::FullyDecoded), u"openid email profile"_s);
    EXPECT_EQ(auth.queryItemValue(u"prompt"_s), u"select_account"_s);
    EXPECT_EQ(auth.queryItemValue(u"code_challenge_method"_s), u"S256"_s);
    const QString redirectUri = auth.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded);
    // The port is chosen at run time, so the expected address is built from the one reported
    // through onListening.
    EXPECT_EQ(redirectUri, u"http://127.0.0.1:%1/oauth2/callback"_s.arg(m_port));
    EXPECT_GE(auth.queryItemValue(u"state"_s).size(), 22);

    const std::vector<StandInRequest> exchanges = backEnd.requests("POST", u"/token"_s);
    // An assertion rather than an expectation, because the lines below index the first request.
    ASSERT_EQ(exchanges.size(), 1u);
    const QUrlQuery form(QString::fromUtf8(exchanges[0].body));
    const QString verifier = form.queryItemValue(u"code_verifier"_s, QUrl::FullyDecoded);
    // 43 characters is the shortest verifier PKCE allows, and also the length of 32 bytes in
    // unpadded base64url.
    EXPECT_EQ(verifier.size(), 43);
    // Recomputes the challenge from the verifier sent to the token endpoint: the hash went out
    // through the browser first, and the verifier itself appears only in the exchange.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    EXPECT_EQ(auth.queryItemValue(u"code_challenge"_s),
        QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
    EXPECT_EQ(form.queryItemValue(u"code"_s, QUrl::FullyDecoded), kCode);
    EXPECT_EQ(form.queryItemValue(u"grant_type"_s), u"authorization_code"_s);
    EXPECT_EQ(form.queryItemValue(u"client_id"_s, QUrl::FullyDecoded), kClientId);
    // The exchange must repeat the redirect address of the authorization request exactly, as OAuth
    // requires.
    EXPECT_EQ(form.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded), redirectUri);
    EXPECT_FALSE(form.hasQueryItem(u"client_secret"_s));
    EXPECT_EQ(exchanges[0].headers.value("Content-Type"), "application/x-www-form-urlencoded");
}

// The four requests are a wrong state, the right state on another path, no state at all, and the
// genuine redirect. The first three get 404 and leave the sign-in waiting; the single exchange
// carrying the genuine code shows that none of the "stolen" ones was used.
TEST_F(LoopbackGoogleSignInTest, AnswersOnlyItsOwnPathWithTheExpectedState)
{
    const std::optional<GoogleSignInAccount> account = signIn([](const QUrlQuery &auth) {
        const QString state = auth.queryItemValue(u"state"_s);
        return QList<QByteArray> {
            redirectTarget(auth, u"state=forged&code=stolen"_s),
            u"/elsewhere?state=%1&code=stolen"_s.arg(state).toUtf8(),
            redirectTarget(auth, u"code=stolen"_s),
            redirectTarget(auth, u"state=%1&code=%2"_s.arg(state, QUrl::toPercentEncoding(kCode))),
        };
    });
    ASSERT_TRUE(account);
    EXPECT_EQ(m_browser->statuses(), (QList<int> {404, 404, 404, 200}));
    const std::vector<StandInRequest> exchanges = backEnd.requests("POST", u"/token"_s);
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(exchanges[0].body)).queryItemValue(u"code"_s, QUrl::FullyDecoded), kCode);
}

TEST_F(LoopbackGoogleSignInTest, ARefusalOrFiveSilentMinutesGiveNoAccount)
{
    const struct {
        const char *name;
        FollowingBrowser::Script script;
        // Fake time the sign-in may take: none for a refusal, and 5 * 60'000 = 300,000 ms when the
        // browser never calls back.
        qint64 elapsedMs;
    } rows[] = {
        {"accessDenied",
            [](const QUrlQuery &auth) {
                return QList<QByteArray> {
                    redirectTarget(auth, u"error=access_denied&state=%1"_s.arg(auth.queryItemValue(u"state"_s)))};
            },
            0},
        {"browserLeftOpen", [](const QUrlQuery &) { return QList<QByteArray> {}; }, 5 * 60'000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const qint64 start = clock.nowUtcMs();
        EXPECT_EQ(signIn(row.script), std::nullopt);
        EXPECT_EQ(clock.nowUtcMs() - start, row.elapsedMs);
        EXPECT_TRUE(backEnd.requests().empty());
        // TearDown sees only the last port, so each row checks its own here.
        EXPECT_FALSE(FollowingBrowser::isListening(m_port));
    }
}

TEST_F(LoopbackGoogleSignInTest, FailsAsSignInFailedWithASentence)
{
    StandInAnswer refused = StandInAnswer::json(R"({"error":"invalid_grant"})", 400);
    const struct {
        const char *name;
        std::optional<QString> clientId;
        // Empty keeps the fixture's successful answer. A replaced route stays for the rows after
        // it, so the refusal comes last.
        std::optional<StandInAnswer> tokenAnswer;
        std::string message;
    } rows[] = {
        {"noClientId", std::nullopt, std::nullopt,
            "Google арқылы кіру бапталмаған: қолданбаның Google client ID мәні көрсетілмеген."},
        {"codeRefused", kClientId, refused, "Google токенін алу сәтсіз аяқталды (400)."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.tokenAnswer)
            backEnd.route("POST", u"/token"_s, *row.tokenAnswer);
        try {
            signIn(
                [](const QUrlQuery &auth) {
                    return QList<QByteArray> {
                        redirectTarget(auth, u"state=%1&code=c"_s.arg(auth.queryItemValue(u"state"_s)))};
                },
                row.clientId);
            // Reached only if signIn() returned normally.
            ADD_FAILURE() << "no failure";
        } catch (const PlatformException &error) {
            EXPECT_EQ(error.code(), "sign_in_failed");
            EXPECT_EQ(error.message(), row.message);
        }
        // A missing client ID must fail before the browser opens, while a refused code is only
        // known after it has.
        EXPECT_EQ(m_browser->opened().isEmpty(), !row.clientId.has_value());
    }
}

// A fixed pair checks the hashing on its own, without relying on a verifier the sign-in made up.
TEST(GoogleCodeChallenge, IsTheBase64UrlOfTheVerifiersSha256)
{
    // The example pair of the PKCE standard.
    EXPECT_EQ(LoopbackGoogleSignIn::codeChallenge(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
        u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
}

} // namespace
