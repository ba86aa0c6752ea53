#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/auth_reply_reader.h"
#include "app/services/account/user_service.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/storage/memory_store.h"
#include "app/storage/token_store.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The service posts here first and turns to kRefreshUrl below only after certain answers; the test
// of the second endpoint lists which.
const QString kRefreshTokenUrl = u"https://api.zelmora.kz/api/Auth/refresh-token"_s;
const QString kRefreshUrl = u"https://api.zelmora.kz/api/Auth/refresh"_s;

// The default refresh token r2 differs from the r1 that storeTokens writes, so a test can tell a
// replaced token from the one it began with.
FakeHttpAnswer tokensAnswer(const QString &access, const QString &refresh = u"r2"_s)
{
    ordered_json body = {{"accessToken", access}, {"refreshToken", refresh}};
    return FakeHttpAnswer::json(QByteArray::fromStdString(body.dump()));
}

// The clock, token store, preferences and the rest of the service's context come from
// SessionStandIn. GoogleTest builds a new fixture for each test, but the rows of a loop inside one
// test share it, so a row must set up again whatever an earlier row may have changed.
class UserServiceTest : public testing::Test, public SessionStandIn {
protected:
    std::unique_ptr<UserService> makeService() { return userServiceOver(fake); }

    // Works from the fake clock, not the real one: with the clock at 5,000,000 ms and 20 s left,
    // exp is 5020, and a negative value gives a token that has already run out. An exp passed in
    // claims is overwritten. Equal arguments within the same clock second give the same text, so a
    // test may build its expected token a second time.
    QString tokenExpiringIn(std::chrono::seconds left, ordered_json claims = ordered_json::object())
    {
        claims["exp"] = clock.nowUtcMs() / 1000 + left.count();
        return unsignedJwt(claims);
    }

    // Writes directly to the store, so no sign-in code of the service runs.
    void storeTokens(const QString &access, const QString &refresh = u"r1"_s)
    {
        runTask(clock, tokens.writeToken(access));
        runTask(clock, tokens.writeRefreshToken(refresh));
    }

    std::optional<QString> storedAccess() { return runTask(clock, tokens.readToken()); }

    // Runs what is ready now (timers due now included) without moving the clock.
    void settle()
    {
        // One resumed step can queue another, so a single pass is not enough. The count is a fixed
        // bound, not a check for idleness: a chain that needs more than 50 rounds would still be
        // unfinished afterwards.
        for (int i = 0; i < 50; ++i) {
            clock.advance(0us);
            runPendingEvents();
        }
    }

    FakeHttpClient fake;
};

// The prefix goes first, in any letter case and with the space around it, and the rest is then
// compared with the words that mean no token. "Bearer \t null" becomes "null" and so yields
// nothing, while a lone "Bearer" has no value after it and stays as it is.
TEST_F(UserServiceTest, NormalizesTokenValues)
{
    const struct {
        std::optional<QString> value;
        std::optional<QString> normalized;
    } rows[] = {
        {u"  Bearer   abc  "_s, u"abc"_s},
        {u"bEaReR x"_s, u"x"_s},
        {u"Bearer"_s, u"Bearer"_s},
        {u"Bearer \t null"_s, std::nullopt},
        {u" NULL "_s, std::nullopt},
        {u"undefined"_s, std::nullopt},
        {u"n/a"_s, std::nullopt},
        {u"Bearer none"_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.value.value_or(u"<none>"_s).toStdString());
        EXPECT_EQ(AuthReplyReader::normalizeToken(row.value), row.normalized);
    }
}

// A value that normalizes to nothing does not end the search: in nullTextThenNested the text
// "null" is passed over and data.accessToken is found. An object under a token key is searched
// further inside, but a bare string in a list there is not taken.
TEST_F(UserServiceTest, FindsTokensInRepliesUpToSixLevelsDeep)
{
    // Each turn wraps the value in one more object, so nested(6) holds AccessToken beneath six
    // "wrap" keys, the deepest place still searched, and nested(7) lies one step beyond it.
    const auto nested = [](int levels) {
        ordered_json value = {{"AccessToken", "deep"}};
        for (int i = 0; i < levels; ++i)
            value = {{"wrap", value}};
        return value;
    };
    const struct {
        const char *name;
        ordered_json body;
        std::optional<QString> access;
    } rows[] = {
        {"dataTokensPascalCase", ordered_json::parse(R"({"data":{"tokens":{"AccessToken":"t1"}}})"), u"t1"_s},
        {"nullTextThenNested", ordered_json::parse(R"({"token":"null","data":{"accessToken":"t2"}})"), u"t2"_s},
        {"bearerPrefixInBody", ordered_json::parse(R"({"jwt":"Bearer t3"})"), u"t3"_s},
        {"insideList", ordered_json::parse(R"({"items":[{"x":1},{"idToken":"t4"}]})"), u"t4"_s},
        {"levelSix", nested(6), u"deep"_s},
        {"levelSeven", nested(7), std::nullopt},
        // Fixed fault: an object or list under a token key was taken, as its JSON text, for the token.
        {"tokenObject", ordered_json::parse(R"({"token":{"accessToken":"t5","refreshToken":"r5"}})"), u"t5"_s},
        {"tokenList", ordered_json::parse(R"({"accessToken":["t6"]})"), std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AuthReplyReader::extractTokenFromResponse(row.body), row.access);
    }
    // Refresh tokens are found below the top level too, and a value from a header loses its Bearer
    // prefix just as one from a body does.
    EXPECT_EQ(AuthReplyReader::extractRefreshTokenFromResponse(ordered_json::parse(R"({"auth":{"refreshJWT":"r"}})")),
        u"r"_s);
    EXPECT_EQ(AuthReplyReader::extractRefreshTokenFromHeaders({{"X-Refresh-Token", "Bearer r9"}}), u"r9"_s);
}

// A token that says nothing about a user, here one with iat alone, gives no user, and text that is
// no JWT gives none either instead of throwing.
TEST_F(UserServiceTest, ReadsUsersAndRolesFromTokenClaims)
{
    // Roles are gathered from a list under the long claim name and from a plain string under
    // "role". "Admin" and "admin" count as one role, and the spelling read first, from "role", is
    // kept.
    const QString full = unsignedJwt({{"sub", "42"}, {"unique_name", "asel"}, {"email", "a@b.kz"},
        {"http://schemas.microsoft.com/ws/2008/06/identity/claims/role", {"Admin", "editor"}}, {"role", "admin"}});
    const std::optional<UserModel> user = AuthReplyReader::buildUserFromToken(full);
    // Stops the test here if there is no user, since the checks below dereference the optional.
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, u"42"_s);
    EXPECT_EQ(user->username, u"asel"_s);
    EXPECT_EQ(user->email, u"a@b.kz"_s);
    EXPECT_EQ(user->roles, (QStringList {u"admin"_s, u"editor"_s})); // "role" first; repeats by letter case dropped
    EXPECT_EQ(AuthReplyReader::buildUserFromToken(unsignedJwt({{"iat", 1}})), std::nullopt);
    EXPECT_EQ(AuthReplyReader::buildUserFromToken(u"not-a-token"_s), std::nullopt);
}

// The refresh starts a little before expiry: 20 s left triggers it and 40 s does not, so the
// margin lies between them. Where no usable expiry can be read (no exp, an unreadable payload, the
// fraction 1.5), the token is handed out unchanged and no request is made.
TEST_F(UserServiceTest, UsesAFreshTokenAndRefreshesOneAboutToRunOut)
{
    const struct {
        const char *name;
        QString token;
        bool refreshes;
    } rows[] = {
        {"twentySecondsLeft", tokenExpiringIn(20s), true},
        {"fortySecondsLeft", tokenExpiringIn(40s), false},
        {"noExpiry", unsignedJwt({{"sub", "1"}}), false},
        {"undecodable", u"abc.%%%.sig"_s, false},
        {"fractionalExpiry", unsignedJwt({{"exp", 1.5}}), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fake.answer("POST", kRefreshTokenUrl, tokensAnswer(u"fresh"_s));
        // Stored again for each row, because a refresh in an earlier row replaces both tokens.
        storeTokens(row.token);
        // The request log of the shared fake keeps growing over the rows, so a refresh shows as
        // growth and not as a fixed count.
        const size_t before = fake.requests().size();
        const auto service = makeService();
        const std::optional<QString> token = runTask(clock, service->getAuthToken());
        EXPECT_EQ(token, row.refreshes ? u"fresh"_s : row.token);
        EXPECT_EQ(fake.requests().size() > before, row.refreshes);
    }
}

// Reading through the service also repairs the store: the padded "Bearer" form is written, and
// afterwards the store gives back the bare token.
TEST_F(UserServiceTest, RewritesAStoredBearerPrefix)
{
    const QString token = tokenExpiringIn(1h);
    runTask(clock, tokens.writeToken(u"Bearer   "_s + token + u"  "_s));
    EXPECT_EQ(runTask(clock, makeService()->getAuthToken()), token);
    EXPECT_EQ(storedAccess(), token);
}

// The second caller has to join the refresh that the first one started. Two separate posts would
// both send r1 and show up as two logged requests.
TEST_F(UserServiceTest, ConcurrentInstancesShareOneRefresh)
{
    storeTokens(tokenExpiringIn(-1h));
    FakeHttpAnswer answer = tokensAnswer(u"fresh"_s);
    // A held answer stays on the wire until releaseHeld, which keeps the first refresh open while
    // the second call begins.
    answer.held = true;
    fake.answer("POST", kRefreshTokenUrl, answer);
    const auto first = makeService();
    const auto second = makeService();
    // A QCoro task starts running when it is called, not when it is awaited, so both calls are
    // under way before either is waited for.
    QCoro::Task<std::optional<QString>> a = first->getAuthToken();
    QCoro::Task<std::optional<QString>> b = second->getAuthToken();
    // Lets both calls get as far as the held request; releasing earlier could find nothing to
    // release.
    settle();
    fake.releaseHeld();
    EXPECT_EQ(runTask(clock, std::move(a)), u"fresh"_s);
    EXPECT_EQ(runTask(clock, std::move(b)), u"fresh"_s);
    EXPECT_EQ(fake.requests("POST", kRefreshTokenUrl).size(), 1u);
    EXPECT_EQ(runTask(clock, tokens.readRefreshToken()), u"r2"_s);
}

// A 404, an HTML page or JSON without a token lets the service go on to the second address, even
// when the status is 200. A 503, a 401 or a timeout ends the attempt: the caller gets no token,
// and the expired one stays in the store.
TEST_F(UserServiceTest, TriesTheSecondEndpointOnlyAfterAnAnswerThatAllowsIt)
{
    const struct {
        const char *name;
        FakeHttpAnswer first;
        bool triesSecond;
    } rows[] = {
        {"notFound", FakeHttpAnswer::status(404), true},
        {"htmlPage", FakeHttpAnswer::status(200, "<html><body>hi</body></html>", {{"Content-Type", "text/html"}}),
            true},
        {"noToken", FakeHttpAnswer::json(R"({"ok":true})"), true},
        {"unavailable", FakeHttpAnswer::status(503), false},
        {"unauthorized", FakeHttpAnswer::status(401), false},
        {"timeout", FakeHttpAnswer::error(HttpError::Kind::Timeout), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Every row has its own client and session, so request counts start at zero and a failure
        // in one row cannot colour the next. Both are declared before the service and are
        // therefore destroyed after it.
        FakeHttpClient backEnd;
        UserSession ownSession;
        UserService::Context context {{api, region, deviceIds, clock}, ownSession, &tokens, preferences};
        UserService service(context, std::make_unique<SharedHttpClient>(backEnd));
        backEnd.answer("POST", kRefreshTokenUrl, row.first);
        backEnd.answer("POST", kRefreshUrl, tokensAnswer(u"second"_s));
        const QString expired = tokenExpiringIn(-10s);
        storeTokens(expired, u"r1"_s);
        // The body for the second address includes a userId, and this saved user is where it comes
        // from.
        runTask(clock, service.saveUserData(UserModel::fromJson({{"id", "u7"}})));

        const std::optional<QString> token = runTask(clock, service.getAuthToken());

        const std::vector<HttpRequest> seconds = backEnd.requests("POST", kRefreshUrl);
        // Also guards the front() call below, which needs a non-empty list.
        ASSERT_EQ(seconds.size(), row.triesSecond ? 1u : 0u);
        EXPECT_EQ(token, row.triesSecond ? std::optional(u"second"_s) : std::nullopt);
        const HttpRequest first = backEnd.requests("POST", kRefreshTokenUrl).front(); // a copy: the list is a temporary
        EXPECT_EQ(first.body, R"({"refreshToken":"r1"})");
        EXPECT_EQ(first.headers.value("X-Refresh-Token"), "r1");
        EXPECT_FALSE(first.headers.contains("Authorization")); // the expired token is not sent
        if (row.triesSecond) {
            // Unlike the first request, this one does carry the expired token, in its body. The
            // comparison is on text, so the order of the keys is checked as well.
            EXPECT_EQ(seconds.front().body,
                QByteArray::fromStdString(
                    ordered_json({{"token", expired}, {"refreshToken", "r1"}, {"userId", "u7"}}).dump()));
        } else {
            EXPECT_EQ(storedAccess(), expired);
        }
    }
}

// The first reply has no refresh token in its body, so the one in the header is stored over "old".
// The second reply has none anywhere, and the stored r-header must survive, or the next refresh
// would have nothing to send.
TEST_F(UserServiceTest, TakesTheRefreshTokenFromTheHeaderOrKeepsTheOldOne)
{
    storeTokens(tokenExpiringIn(-1h), u"old"_s);
    fake.answer("POST", kRefreshTokenUrl,
        FakeHttpAnswer::status(200, R"({"data":{"token":"a2"}})",
            {{"Content-Type", "application/json; charset=utf-8"}, {"X-Refresh-Token", "r-header"}}));
    EXPECT_EQ(runTask(clock, makeService()->getAuthToken()), u"a2"_s);
    EXPECT_EQ(runTask(clock, tokens.readRefreshToken()), u"r-header"_s);

    // Expires the access token alone and leaves the refresh token from the first half in place.
    runTask(clock, tokens.writeToken(tokenExpiringIn(-1h)));
    fake.answer("POST", kRefreshTokenUrl, FakeHttpAnswer::json(R"({"token":"a3"})"));
    EXPECT_EQ(runTask(clock, makeService()->getAuthToken()), u"a3"_s);
    EXPECT_EQ(runTask(clock, tokens.readRefreshToken()), u"r-header"_s);
}

// The order is the point: the refresh is sent and held, another request then learns that the
// session is revoked, and only afterwards does the refresh succeed. Its late tokens must be
// dropped, or they would bring back a session that has ended.
TEST_F(UserServiceTest, ARevocationWhileTheRefreshIsOnTheWireWritesNothing)
{
    storeTokens(tokenExpiringIn(-1h));
    FakeHttpAnswer answer = tokensAnswer(u"fresh"_s);
    answer.held = true;
    fake.answer("POST", kRefreshTokenUrl, answer);
    fake.answer("GET", u"https://api.zelmora.kz/api/User/profile"_s,
        FakeHttpAnswer::json(R"({"success":false,"code":"SESSION_REVOKED"})", 401));
    const auto service = makeService();
    int changes = 0;
    const Subscription listening = service->sessionChanges().listen([&](const SessionChange &) { ++changes; });

    QCoro::Task<std::optional<QString>> pending = service->getAuthToken();
    settle();
    // Proves that the refresh is really in flight; without that the rest would pass without
    // testing the overlap.
    ASSERT_EQ(fake.heldCount(), 1);
    // Sent through the service's own client, which turns the SESSION_REVOKED reply into this
    // exception and ends the session.
    EXPECT_THROW(runTask(clock, service->client()->get(QUrl(u"https://api.zelmora.kz/api/User/profile"_s))),
        AccountRestrictionException);
    fake.releaseHeld();

    EXPECT_EQ(runTask(clock, std::move(pending)), std::nullopt);
    EXPECT_NE(storedAccess(), u"fresh"_s);
    EXPECT_TRUE(service->isSignedOut());
    // Gives an announcement that is still queued the chance to arrive before the count is checked.
    settle();
    EXPECT_GE(changes, 1); // the revocation is announced
}

// The signed-out state belongs to the shared session, not to one instance. The token has an hour
// left, so no refresh is due, and the empty request log shows that logout sends nothing either.
TEST_F(UserServiceTest, LogoutInOneInstanceIsSeenByTheOther)
{
    storeTokens(tokenExpiringIn(1h));
    const auto first = makeService();
    const auto second = makeService();
    EXPECT_TRUE(runTask(clock, second->isLoggedIn()));
    runTask(clock, first->logout());
    EXPECT_EQ(runTask(clock, second->getAuthToken()), std::nullopt);
    EXPECT_FALSE(runTask(clock, second->isLoggedIn()));
    EXPECT_TRUE(fake.requests().empty());

    // A new sign-in clears the latch for every instance.
    runTask(clock, first->saveAuthToken(tokenExpiringIn(1h)));
    EXPECT_TRUE(runTask(clock, second->isLoggedIn()));
}

TEST_F(UserServiceTest, HeadersWhileSignedOutCarryIdentityButNoToken)
{
    storeTokens(tokenExpiringIn(1h));
    const auto service = makeService();
    const HttpHeaders signedIn = runTask(clock, service->getHeaders());
    // A JWT begins with a JSON object, and base64url turns its opening brace and quote into "ey".
    EXPECT_TRUE(signedIn.value("Authorization").value_or(QByteArray()).startsWith("Bearer ey"));
    runTask(clock, service->logout());
    const HttpHeaders signedOut = runTask(clock, service->getHeaders());
    EXPECT_FALSE(signedOut.contains("Authorization"));
    // Logout drops the token but does not give the device a new identity.
    EXPECT_EQ(signedOut.value("X-Device-ID"), signedIn.value("X-Device-ID"));
    EXPECT_TRUE(signedOut.contains("X-Install-ID"));
    EXPECT_EQ(signedOut.value("Accept"), "application/json");
}

// The argument is the token that was turned down. If the store already holds a different one, that
// one is returned without a request; a refresh runs only when the rejected token is still the
// stored one.
TEST_F(UserServiceTest, RejectedTokenRefreshesOnlyWhenStillStored)
{
    const QString valid = tokenExpiringIn(1h);
    storeTokens(valid);
    fake.answer("POST", kRefreshTokenUrl, tokensAnswer(u"fresh"_s));
    const auto service = makeService();
    EXPECT_EQ(runTask(clock, service->refreshAuthToken(u"older"_s)), valid);
    EXPECT_TRUE(fake.requests().empty());
    // Takes the place of the answer scripted above, which was not used.
    fake.answer("POST", kRefreshTokenUrl, tokensAnswer(tokenExpiringIn(2h)));
    EXPECT_EQ(runTask(clock, service->refreshAuthToken(valid)), tokenExpiringIn(2h));
    EXPECT_EQ(fake.requests().size(), 1u);
}

// The result tells whether a refresh took place. Four minutes are 240 s, which is inside a
// threshold of 300 s but outside one of 120 s; ten minutes are outside both.
TEST_F(UserServiceTest, RefreshesAheadOfExpiryWithinTheThreshold)
{
    const struct {
        const char *name;
        std::chrono::seconds left;
        std::chrono::seconds threshold;
        bool refreshes;
    } rows[] = {
        {"tenMinutesDefault", 10min, 300s, false},
        {"tenMinutes120", 10min, 120s, false},
        {"fourMinutesDefault", 4min, 300s, true},
        {"fourMinutes120", 4min, 120s, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        storeTokens(tokenExpiringIn(row.left));
        fake.answer("POST", kRefreshTokenUrl, tokensAnswer(tokenExpiringIn(1h)));
        EXPECT_EQ(runTask(clock, makeService()->refreshSessionIfExpiringSoon(row.threshold)), row.refreshes);
    }
}

// With no saved user, one is built from the token's claims. A roles claim alone gives a user that
// has roles but does not count as logged in.
TEST_F(UserServiceTest, LoadsTheStoredUserElseOneFromTheToken)
{
    const auto service = makeService();
    storeTokens(unsignedJwt({{"roles", "editor"}}));
    const std::optional<UserModel> fromClaims = runTask(clock, service->loadLocalUserData());
    ASSERT_TRUE(fromClaims);
    EXPECT_EQ(fromClaims->roles, QStringList {u"editor"_s});
    EXPECT_FALSE(fromClaims->isLoggedIn());

    storeTokens(unsignedJwt({{"iat", 1}}));
    EXPECT_EQ(runTask(clock, service->loadLocalUserData()), std::nullopt);

    // Stored text that cannot be parsed is treated like a missing user and does not throw. The
    // token still has only iat, so the fallback finds nothing either.
    runTask(clock, preferences->setString(u"user_data"_s, u"{broken"_s));
    EXPECT_EQ(runTask(clock, service->loadLocalUserData()), std::nullopt);
}

// Three sources meet here: the saved user, the user in the reply and the claims of the new token.
// The saved spelling "asel" wins over "ASEL", and the token's "editor" is added after the saved
// "reader" without replacing it.
TEST_F(UserServiceTest, RefreshedUserKeepsTheStoredNameAndAddsTokenRoles)
{
    const auto service = makeService();
    runTask(
        clock, service->saveUserData(UserModel::fromJson({{"id", "u1"}, {"username", "asel"}, {"roles", "reader"}})));
    storeTokens(tokenExpiringIn(-1h));
    const QString fresh = tokenExpiringIn(1h, {{"role", "editor"}});
    ordered_json reply = {{"accessToken", fresh}, {"user", {{"id", "u1"}, {"UserName", "ASEL"}}}};
    fake.answer("POST", kRefreshTokenUrl, FakeHttpAnswer::json(QByteArray::fromStdString(reply.dump())));
    EXPECT_EQ(runTask(clock, service->getAuthToken()), fresh);
    const std::optional<UserModel> user = runTask(clock, service->loadLocalUserData());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->username, u"asel"_s);
    EXPECT_EQ(user->roles, (QStringList {u"reader"_s, u"editor"_s}));
}

// Begins signed out to show that a sign-in reply lifts that state. The header name matches in
// lower case, and the user is read from fields beside the token. A reply that has a user but no
// token is an error, not a sign-in.
TEST_F(UserServiceTest, FinalizesASignInReply)
{
    const auto service = makeService();
    runTask(clock, service->logout());
    const UserModel user = runTask(clock,
        service->finalizeAuth({{"x-refresh-token", "r5"}},
            ordered_json::parse(R"({"data":{"accessToken":"a5","userId":"9","userName":"Asel"}})")));
    EXPECT_EQ(user.id, u"9"_s);
    EXPECT_EQ(user.username, u"Asel"_s);
    EXPECT_FALSE(service->isSignedOut());
    EXPECT_EQ(storedAccess(), u"a5"_s);
    EXPECT_EQ(runTask(clock, tokens.readRefreshToken()), u"r5"_s);
    EXPECT_THROW(runTask(clock, service->finalizeAuth({}, ordered_json::parse(R"({"user":{"id":"1"}})"))), UserError);
}

// The whole chain over the platform client against the HTTPS stand-in.
TEST(UserServiceStandIn, RefreshesOverTheWire)
{
    // Declared first and so destroyed last, after the service and its transport.
    BackendStandIn standIn;
    standIn.route("POST", u"/api/Auth/refresh-token"_s, StandInAnswer::json("{}", 404));
    standIn.route("POST", u"/api/Auth/refresh"_s, StandInAnswer::json(R"({"result":{"access_token":"wire"}})"));
    FakeClock clock;
    ApiSettings settings;
    settings.primaryBaseUrl = standIn.url({}).toString();
    ApiConfig api {settings};
    NetworkRegionState region {clock};
    auto preferences = std::make_shared<MemoryStore>();
    DeviceIdService deviceIds {preferences, clock};
    TokenStore tokens {std::make_shared<FakeSecureStore>(clock), preferences, clock};
    // Just a refresh token is stored, so getAuthToken has no access token to return and must
    // refresh.
    runTask(clock, tokens.writeRefreshToken(u"r1"_s));
    UserSession session;
    auto transport = std::make_unique<QtHttpClient>(standIn.clientOptions());
    // Taken before the move below hands ownership to the service; the pointer is valid only as
    // long as the service lives.
    const QtHttpClient *platform = transport.get();
    UserService service({{api, region, deviceIds, clock}, session, &tokens, preferences}, std::move(transport));
    RunTaskOptions options;
    // Real network work does not follow the fake clock, so runTask is given a way to ask whether
    // requests are still open.
    options.outsideWorkPending = [platform] { return platform->activeRequestCount() > 0; };

    EXPECT_EQ(runTask(clock, service.getAuthToken(), options), u"wire"_s);
    const std::vector<StandInRequest> second = standIn.requests("POST", u"/api/Auth/refresh"_s);
    ASSERT_EQ(second.size(), 1u);
    // With no access token and no saved user, the body shrinks to the refresh token; the token and
    // userId fields are left out.
    EXPECT_EQ(second.front().body, R"({"refreshToken":"r1"})");
    EXPECT_EQ(second.front().headers.value("X-Refresh-Token"), "r1");
    EXPECT_TRUE(second.front().headers.contains("X-Device-ID"));
}

} // namespace
