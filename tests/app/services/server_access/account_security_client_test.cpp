/*
 * Checks how AccountSecurityClient treats answers that carry a restriction code: which ones get a
 * marking header, which ones end the session, and when an exception takes the place of the answer.
 * The tests put the client over a fake transport with scripted answers, then look at the response,
 * the stores and the revocation notices. The stores belong to the fixture and are shared by the
 * clients a test makes. The revocation counter is reached through the class, not through a client,
 * so tests compare it before and after a call instead of expecting a fixed value.
 */
#include "app/config/api_config.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/server_access/account_security_client.h"
#include "app/storage/memory_store.h"
#include "app/storage/token_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kBase = u"https://api.zelmora.test"_s;

ApiSettings securityTestSettings()
{
    ApiSettings settings;
    settings.primaryBaseUrl = kBase;
    return settings;
}

// The arguments are pasted in without escaping, so they must hold no quotes or backslashes.
// Without a message the member is left out altogether: codeBody("X") gives
// {"success":false,"code":"X"}.
QByteArray codeBody(const char *code, const char *message = nullptr)
{
    QByteArray body = R"({"success":false,"code":")" + QByteArray(code) + '"';
    if (message)
        body += R"(,"message":")" + QByteArray(message) + '"';
    return body + '}';
}

// A signed-in session in stores of its own, and a client chain over a fake transport.
class AccountSecurityClientTest : public testing::Test {
protected:
    // Tests that loop over cases call this again for a new case, so it puts back what a revocation
    // takes away: both tokens, the user data and the cleared flag. It does not reset
    // revocationEvents, which keeps counting across such calls.
    void SetUp() override
    {
        runTask(clock, tokens.writeToken(u"access-1"_s));
        runTask(clock, tokens.writeRefreshToken(u"refresh-1"_s));
        runTask(clock, preferences->setString(AccountSecurityClient::kUserDataKey, u"{\"id\":\"u1\"}"_s));
        runTask(clock, preferences->remove(AccountSecurityClient::kSessionRevokedKey));
        revocations = AccountSecurityClient::sessionRevocations().listen(
            [this](const SessionRevocation &) { ++revocationEvents; });
    }

    // The client owns the transport. The pointer handed back through fake is borrowed, so it may
    // be used only while the returned client lives, and it has to be taken before the move empties
    // transport.
    std::unique_ptr<AccountSecurityClient> makeClient(RestrictionMode mode, FakeHttpClient **fake)
    {
        auto transport = std::make_unique<FakeHttpClient>();
        *fake = transport.get();
        return std::make_unique<AccountSecurityClient>(
            std::move(transport), mode, api, AccountSecurityClient::SessionStores {preferences, &tokens});
    }

    // True only when all four signs are there: the revoked flag is set, and the user data, the
    // access token and the refresh token are gone. A false result therefore also covers a session
    // that was cleared in part.
    bool sessionCleared()
    {
        return preferences->getBool(AccountSecurityClient::kSessionRevokedKey) == true
            && !preferences->getString(AccountSecurityClient::kUserDataKey) && !runTask(clock, tokens.readToken())
            && !runTask(clock, tokens.readRefreshToken());
    }

    FakeClock clock;
    const ApiConfig api {securityTestSettings()};
    // Must stay above tokens, which is built from this store and the clock; members are
    // initialised in the order they are declared.
    std::shared_ptr<MemoryStore> preferences = std::make_shared<MemoryStore>();
    TokenStore tokens {std::make_shared<FakeSecureStore>(clock), preferences, clock};
    Subscription revocations;
    int revocationEvents = 0;
};

// The path decides what a limit code does. On login and register it is marked and the session
// stays, while on token refresh, logout and paths outside auth the same kind of code also ends the
// session. SESSION_REVOKED and DEVICE_MISMATCH end it even on sign-in.
TEST_F(AccountSecurityClientTest, MarksRestrictedAnswersAndRevokesWhereThePathCallsForIt)
{
    const struct {
        const char *name;
        QString url;
        int status;
        QByteArray body;
        // The expected mark, or nullopt where the answer must pass unmarked: a code that is a
        // number or unlisted, a status of 500, another host, plain HTTP, or a body that is not
        // valid JSON in UTF-8.
        std::optional<QByteArray> header;
        bool revokes;
    } rows[] = {
        {"sessionCodeOnSignIn", kBase + u"/api/Auth/login"_s, 401, codeBody("SESSION_REVOKED"), "SESSION_REVOKED",
            true},
        {"deviceMismatchOnSignIn", kBase + u"/api/auth/login"_s, 401, codeBody("DEVICE_MISMATCH"), "DEVICE_MISMATCH",
            true},
        {"limitOnSignIn", kBase + u"/api/Auth/login"_s, 403, codeBody("DEVICE_ACCOUNT_LIMIT"), "DEVICE_ACCOUNT_LIMIT",
            false},
        {"limitOnRegister", kBase + u"/api/Auth/register"_s, 429, codeBody("IP_ACCOUNT_LIMIT"), "IP_ACCOUNT_LIMIT",
            false},
        {"limitOnAnyRegister", kBase + u"/api/User/Register"_s, 429, codeBody("IP_ACCOUNT_LIMIT"), "IP_ACCOUNT_LIMIT",
            false},
        {"limitOnTokenRefresh", kBase + u"/api/Auth/refresh-token"_s, 429, codeBody("IP_ACCOUNT_LIMIT"),
            "IP_ACCOUNT_LIMIT", true},
        {"limitOnLogout", kBase + u"/api/Auth/logout"_s, 400, codeBody("ACCOUNT_DEVICE_LIMIT"), "ACCOUNT_DEVICE_LIMIT",
            true},
        {"limitOutsideAuth", kBase + u"/api/books"_s, 429, codeBody("IP_ACCOUNT_LIMIT"), "IP_ACCOUNT_LIMIT", true},
        {"numericCodeIsUnlisted", kBase + u"/api/books"_s, 400, R"({"code":42})", std::nullopt, false},
        {"unlistedCode", kBase + u"/api/books"_s, 403, codeBody("FORBIDDEN"), std::nullopt, false},
        {"serverError", kBase + u"/api/books"_s, 500, codeBody("SESSION_REVOKED"), std::nullopt, false},
        {"outsideHost", u"https://cdn.example.com/api/books"_s, 401, codeBody("SESSION_REVOKED"), std::nullopt, false},
        {"plainHttp", u"http://api.zelmora.test/api/books"_s, 401, codeBody("SESSION_REVOKED"), std::nullopt, false},
        {"notJson", kBase + u"/api/books"_s, 401, "<html>SESSION_REVOKED</html>", std::nullopt, false},
        {"notUtf8", kBase + u"/api/books"_s, 401, "{\"code\":\"SESSION_REVOKED\xff\"}", std::nullopt, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The row before may have cleared the session, and sessionCleared would then be true here
        // without any new revocation.
        SetUp();
        FakeHttpClient *fake = nullptr;
        const auto client = makeClient(RestrictionMode::Mark, &fake);
        const QUrl url(row.url);
        fake->answer("GET", url.toString(QUrl::RemoveQuery), FakeHttpAnswer::json(row.body, row.status));
        // Read before the call because the counter carries over from earlier rows and tests; only
        // the difference says something about this row.
        const quint64 generation = AccountSecurityClient::revocationGeneration();

        const HttpResponse response = runTask(clock, client->get(url));

        EXPECT_EQ(response.status, row.status);
        // The client has to look into the body to find the code, yet the caller must still get the
        // same bytes.
        EXPECT_EQ(response.body, row.body);
        EXPECT_EQ(response.headers.value(AccountSecurityClient::kRestrictionHeader), row.header);
        EXPECT_EQ(AccountSecurityClient::revocationGeneration() - generation, row.revokes ? 1u : 0u);
        EXPECT_EQ(sessionCleared(), row.revokes);
    }
}

// Destroys the client between the sending of a request and its answer. The waiting coroutine must
// then not use the client any more: the answer arrives without a mark and the session stays,
// although its code would normally revoke.
TEST_F(AccountSecurityClientTest, AClientGoneWhileItsCallIsUnderWayHandsTheAnswerOnUnexamined)
{
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "open" : "send");
        SetUp();
        // Kept outside the client and reached through SharedHttpClient, so the held answer can
        // still be released once the client is destroyed.
        FakeHttpClient network;
        FakeHttpAnswer revoking = FakeHttpAnswer::json(codeBody("SESSION_REVOKED"), 401);
        revoking.held = true;
        network.answer("GET", u"/api/books"_s, revoking);
        auto client = std::make_unique<AccountSecurityClient>(std::make_unique<SharedHttpClient>(network),
            RestrictionMode::Mark, api, AccountSecurityClient::SessionStores {preferences, &tokens});
        HttpRequest request("GET", QUrl(kBase + u"/api/books"_s));
        std::optional<HttpHeaders> headers;
        // The lambda captures nothing and gets all it needs as parameters, which live in the
        // coroutine frame across suspensions. The headers reference points to a local that
        // outlives the call.
        auto calling = [](AccountSecurityClient &client, HttpRequest request, bool streamed,
                           std::optional<HttpHeaders> &headers) -> QCoro::Task<> {
            if (streamed) {
                // This is the last use of client in this branch. The reference dangles once the
                // test destroys the client, so nothing after the await may touch it.
                QCoro::Task<std::unique_ptr<HttpStream>> opening = client.open(std::move(request));
                const std::unique_ptr<HttpStream> stream = co_await std::move(opening);
                headers = stream->headers();
            } else {
                QCoro::Task<HttpResponse> sending = client.send(std::move(request));
                headers = (co_await std::move(sending)).headers;
            }
        };
        QCoro::Task<> call = calling(*client, request, streamed, headers);
        // Shows that the request has already reached the network, so the client is destroyed in
        // the middle of the call and not before it began.
        ASSERT_EQ(network.heldCount(), 1);

        // Must come before releaseHeld; in the other order the client would still be there to
        // examine the answer.
        client.reset();
        network.releaseHeld();
        runTask(clock, std::move(call));

        ASSERT_TRUE(headers);
        EXPECT_FALSE(headers->value(AccountSecurityClient::kRestrictionHeader));
        EXPECT_FALSE(sessionCleared());
    }
}

TEST_F(AccountSecurityClientTest, ARevocationClearsTheSessionAndTellsTheListeners)
{
    FakeHttpClient *fake = nullptr;
    const auto client = makeClient(RestrictionMode::Mark, &fake);
    fake->answer("GET", u"/api/User/profile"_s, FakeHttpAnswer::json(codeBody("SESSION_CONFLICT"), 401));

    runTask(clock, client->get(QUrl(kBase + u"/api/User/profile"_s)));
    // Lets work queued in the event loop run before the count is checked, so a notice delivered
    // that way is counted too.
    runPendingEvents();

    EXPECT_TRUE(sessionCleared());
    EXPECT_EQ(revocationEvents, 1);
}

// A message that is missing or only spaces is replaced by the client's own text for the code. Any
// other server message is passed on as it came, so " Limit reached " keeps its outer spaces.
TEST_F(AccountSecurityClientTest, AThrowingClientUsesTheServerMessageUnlessItIsBlank)
{
    const struct {
        const char *name;
        QByteArray body;
        QString message;
    } rows[] = {
        {"blankServerMessage", codeBody("DEVICE_ACCOUNT_LIMIT", "  "),
            u"Бір құрылғыда ең көбі 3 аккаунт қолдануға болады."_s},
        {"noServerMessage", codeBody("REQUEST_SOURCE_REQUIRED"), u"Желі мекенжайын анықтау мүмкін болмады."_s},
        {"serverMessageUntrimmed", codeBody("DEVICE_ACCOUNT_LIMIT", " Limit reached "), u" Limit reached "_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeHttpClient *fake = nullptr;
        const auto client = makeClient(RestrictionMode::Throw, &fake);
        fake->answer("POST", u"/api/Auth/login"_s, FakeHttpAnswer::json(row.body, 403));
        try {
            runTask(clock, client->post(QUrl(kBase + u"/api/Auth/login"_s), "{}"));
            // Without this line a post that returned normally would let the row pass with nothing
            // checked.
            ADD_FAILURE() << "no exception";
        } catch (const AccountRestrictionException &error) {
            EXPECT_EQ(error.message(), row.message);
        }
    }
}

TEST_F(AccountSecurityClientTest, AStreamedAnswerIsMarkedWithItsBodyIntact)
{
    FakeHttpClient *fake = nullptr;
    const auto client = makeClient(RestrictionMode::Mark, &fake);
    FakeHttpAnswer answer = FakeHttpAnswer::status(403, {}, {{"Content-Type", "application/json"}});
    // The code is cut in two, "DEVICE_" and "ID_INVALID", so it can be recognised only after the
    // pieces are joined.
    answer.pieces = {R"({"code":"DEVICE_)", R"(ID_INVALID"})"};
    fake->answer("GET", u"/api/books/1/download"_s, answer);

    const std::unique_ptr<HttpStream> stream
        = runTask(clock, client->open(HttpRequest("GET", QUrl(kBase + u"/api/books/1/download"_s))));

    EXPECT_EQ(stream->status(), 403);
    EXPECT_EQ(stream->headers().value(AccountSecurityClient::kRestrictionHeader), "DEVICE_ID_INVALID");
    EXPECT_EQ(stream->headers().value("Content-Type"), "application/json");
    // The client had to read the body to set the mark, so the stream it hands on must give those
    // bytes again from the start.
    EXPECT_EQ(runTask(clock, stream->readAll()), R"({"code":"DEVICE_ID_INVALID"})");
}

// A transport failure carries no restriction code, so even in Throw mode the caller gets the
// HttpError itself and not an AccountRestrictionException.
TEST_F(AccountSecurityClientTest, FailuresOfTheInnerClientPassThrough)
{
    FakeHttpClient *fake = nullptr;
    const auto client = makeClient(RestrictionMode::Throw, &fake);
    fake->answer("GET", u"/api/books"_s, FakeHttpAnswer::error(HttpError::Kind::Tls));

    EXPECT_THROW(runTask(clock, client->get(QUrl(kBase + u"/api/books"_s))), HttpError);
}

} // namespace

namespace {

// The marking client handles the answer first and passes it on with its body, so the throwing
// client finds the same code and revokes a second time before it throws.
TEST_F(AccountSecurityClientTest, AThrowingClientInFrontOfAMarkingOneRevokesOnceMoreAndThrows)
{
    auto transport = std::make_unique<FakeHttpClient>();
    transport->answer("GET", u"/api/User/profile"_s, FakeHttpAnswer::json(codeBody("SESSION_REVOKED"), 401));
    const AccountSessionStores stores {preferences, &tokens};
    auto marking = std::make_unique<AccountSecurityClient>(std::move(transport), RestrictionMode::Mark, api, stores);
    AccountSecurityClient throwing(std::move(marking), RestrictionMode::Throw, api, stores);
    const quint64 generation = AccountSecurityClient::revocationGeneration();

    try {
        runTask(clock, throwing.get(QUrl(kBase + u"/api/User/profile"_s)));
        ADD_FAILURE() << "no exception";
    } catch (const AccountRestrictionException &error) {
        // The scripted body has no message, so this is the client's own text for the code.
        EXPECT_EQ(error.message(), u"Сессия аяқталды. Аккаунтқа қайта кіріңіз."_s);
        EXPECT_EQ(error.code(), u"SESSION_REVOKED"_s);
    }
    runPendingEvents();

    // One step from each client in the chain, and the listener is likewise told twice.
    EXPECT_EQ(AccountSecurityClient::revocationGeneration() - generation, 2u);
    EXPECT_EQ(revocationEvents, 2);
    EXPECT_TRUE(sessionCleared());
}

} // namespace
