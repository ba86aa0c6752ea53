/*
 * Checks the exchange of an Apple credential for a session: the request body, the session opened
 * from the reply, the sentence for each failure, sign-out on a restriction and the time limit. The
 * fixture captures debug output during every test and searches it for secrets afterwards, so each
 * path is also checked for leaks. The timeout test stands apart with a fake client that can hold
 * an answer back.
 */
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/user_service.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/captured_debug_output.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kIdentityToken = u"apple-identity-token"_s;
const QString kAppleCode = u"apple-code"_s;

class UserServiceAppleTest : public testing::Test, public AccountStandIn {
protected:
    // The back end will hand out this token. Its "sub" is what the signed-in user's id is later
    // compared with.
    void SetUp() override { m_session = token({{"sub", "9"}, {"username", "Ерлан"}}); }

    // Runs after each test of this fixture, failed exchanges included. Comparing with an empty
    // list makes a failure print the offending log lines.
    void TearDown() override
    {
        for (const QString &secret : {kIdentityToken, kAppleCode, m_session})
            EXPECT_EQ(debug.linesContaining(secret), QStringList()) << secret.toStdString();
    }

    // Gives the message of a UserError, or none when the sign-in succeeds. Other exceptions pass
    // through and fail the test.
    std::optional<QString> failureOf(UserService::AppleSignInTokens tokens)
    {
        try {
            run(userService()->loginWithApple(std::move(tokens)));
        } catch (const UserError &error) {
            return error.message();
        }
        return std::nullopt;
    }

    CapturedDebugOutput debug;
    QString m_session;
};

TEST_F(UserServiceAppleTest, SendsWhatTheCredentialGaveAndOpensTheSession)
{
    backEnd.route("POST", UserService::kAppleLoginPath,
        StandInAnswer::json(QByteArray::fromStdString(ordered_json {{"accessToken", m_session}}.dump())));
    // The tokens are positional: authorization code, client id, display name, email, identity
    // token, user identifier. Blank values must be left out of the body, not sent empty, and a
    // "Bearer " prefix on the identity token is removed.
    const struct {
        const char *name;
        UserService::AppleSignInTokens tokens;
        ordered_json body;
    } rows[] = {
        {"everything", {kAppleCode, u" web.client "_s, u" Ерлан Сәт "_s, u" e@x.kz "_s, kIdentityToken, u"u1"_s},
            {{"provider", "apple"}, {"idToken", kIdentityToken}, {"authorizationCode", kAppleCode}, {"userIdentifier", "u1"},
                {"email", "e@x.kz"}, {"displayName", "Ерлан Сәт"}, {"clientId", "web.client"}}},
        {"blanksLeftOut", {u" "_s, u""_s, u"  "_s, std::nullopt, u"Bearer "_s + kIdentityToken, std::nullopt},
            {{"provider", "apple"}, {"idToken", kIdentityToken}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the count of one and the first request would include the previous row's.
        backEnd.clearRequests();
        // The reply holds nothing but the access token, so the id "9" has to come from the token's
        // own claims.
        EXPECT_EQ(run(userService()->loginWithApple(row.tokens)).id, u"9"_s);
        ASSERT_EQ(backEnd.requests().size(), 1u);
        EXPECT_EQ(ordered_json::parse(backEnd.requests().front().body.toStdString()), row.body);
    }
    // The capture spans both rows, so two lines mean one per exchange.
    EXPECT_EQ(debug
                  .linesContaining(u"[AppleAuth] Backend request started endpoint="_s + userService()->baseUrl()
                      + u"/api/Auth/apple-login timeoutMs=45000"_s)
                  .size(),
        2);
    EXPECT_EQ(debug.linesContaining(u"[AppleAuth] Token saved / session established"_s).size(), 2);
}

TEST_F(UserServiceAppleTest, SaysWhyTheExchangeFailed)
{
    StandInAnswer missing;
    missing.status = 404;
    // A row without an answer expects no request at all: the text "undefined" counts as no
    // identity token and ends the exchange before sending. A readable server message is shown as
    // it is, while an empty 418 gives a sentence with the number.
    const struct {
        const char *name;
        std::optional<StandInAnswer> answer;
        std::optional<QString> identityToken;
        QString failure;
    } rows[] = {
        {"noIdentityToken", std::nullopt, u" undefined "_s, u"Apple токені алынбады"_s},
        {"endpointMissing", missing, kIdentityToken, u"Apple арқылы кіру сервисі бапталмаған"_s},
        {"notJson", StandInAnswer::text("ok"), kIdentityToken, u"Apple арқылы кіру API JSON емес жауап берді"_s},
        {"listReply", StandInAnswer::json("[]"), kIdentityToken, u"Apple арқылы кіру жауабы танылмады"_s},
        {"serverSentence", StandInAnswer::json(R"({"message":"Apple token expired"})", 401), kIdentityToken,
            u"Apple token expired"_s},
        {"statusWithoutText", StandInAnswer::text("", 418), kIdentityToken, u"Apple арқылы кіру сәтсіз (418)"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.clearRequests();
        if (row.answer)
            backEnd.route("POST", UserService::kAppleLoginPath, *row.answer);
        EXPECT_EQ(failureOf({kAppleCode, {}, {}, {}, row.identityToken, {}}), row.failure);
        EXPECT_EQ(backEnd.requests().size(), row.answer ? 1u : 0u);
    }
}

TEST_F(UserServiceAppleTest, ARestrictionSignsTheSessionOutAndPassesOn)
{
    // Old tokens are stored first, so the empty read at the end shows that they were removed.
    storeTokens(u"old-access"_s, u"old-refresh"_s);
    backEnd.route("POST", UserService::kAppleLoginPath,
        StandInAnswer::json(R"({"success":false,"code":"DEVICE_ACCOUNT_LIMIT"})", 403));
    // One instance is kept, because its signed-out state is checked after the throw.
    const auto service = userService();
    EXPECT_THROW(run(service->loginWithApple({kAppleCode, {}, {}, {}, kIdentityToken, {}})), AccountRestrictionException);
    EXPECT_TRUE(service->isSignedOut());
    EXPECT_EQ(runTask(session.clock, session.tokens.readToken()), std::nullopt);
}

// A back end that never answers ends the exchange when the 45 s budget is spent.
TEST(UserServiceAppleBudget, ASilentBackEndTimesOutAfterFortyFiveSeconds)
{
    SessionStandIn session;
    FakeHttpClient fake;
    FakeHttpAnswer silent = FakeHttpAnswer::json("{}");
    // The answer is prepared but never delivered, so only the time limit can end the call.
    silent.held = true;
    fake.answer("POST", UserService::kAppleLoginPath, silent);
    const auto service = session.userServiceOver(fake);
    const qint64 start = session.clock.nowUtcMs();
    try {
        runTask(session.clock, service->loginWithApple({kAppleCode, {}, {}, {}, kIdentityToken, {}}));
        // The catch block alone would not notice a call that returns normally.
        ADD_FAILURE() << "the exchange did not time out";
    } catch (const HttpError &error) {
        EXPECT_TRUE(error.isTimeout());
    }
    // Measured on the session's clock, and exact: ending earlier or later than 45'000 ms fails.
    EXPECT_EQ(session.clock.nowUtcMs() - start, 45'000);
}

} // namespace
