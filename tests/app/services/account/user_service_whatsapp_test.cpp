/*
 * Checks sign-in by a WhatsApp code: one call asks for a code, a second verifies it, stores the
 * tokens from the reply and returns the user. Each test starts with an older session in the store,
 * which shows what an outcome does to it: a failed call keeps it, a successful verification
 * replaces it, and an account restriction at verification clears it. After every test the captured
 * debug output is searched for secrets.
 */
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/user_service.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/captured_debug_output.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kPhone = u"+77071234567"_s;
const QString kCode = u"482913"_s;
const QString kRestrictionBody = u"{\"success\":false,\"code\":\"DEVICE_ACCOUNT_LIMIT\"}"_s;

// Sets nothing but the status, so the service has no server text to quote and must use its own
// wording.
StandInAnswer plainStatus(int status)
{
    StandInAnswer answer;
    answer.status = status;
    return answer;
}

class UserServiceWhatsAppTest : public testing::Test, public AccountStandIn {
protected:
    void SetUp() override
    {
        // The token that the scripted back end returns on success; its claims name the user.
        m_access = token({{"sub", "7"}, {"username", "Сәрдин"}});
        storeTokens(u"old-access"_s, u"old-refresh"_s);
    }

    // Neither the number, the code nor a token reached a log line.
    void TearDown() override
    {
        // The number is also looked for without its plus sign, in case it was logged in that form.
        // This runs after failing sign-ins too, so error paths are covered as well.
        for (const QString &secret : {kPhone, kPhone.mid(1), kCode, m_access, u"old-access"_s})
            EXPECT_EQ(debug.linesContaining(secret), QStringList()) << secret.toStdString();
    }

    // Gives the message of a UserError, or nothing if the task succeeds. An exception of another
    // type is not caught here and fails the test.
    template<typename T>
    std::optional<QString> failureOf(QCoro::Task<T> task)
    {
        try {
            run(std::move(task));
        } catch (const UserError &error) {
            return error.message();
        }
        return std::nullopt;
    }

    // Reads the latest request to the path and needs at least one, since back() on an empty list
    // is undefined. ordered_json compares objects in key order, so callers check the order of the
    // fields too.
    ordered_json sentBody(const QString &path) const
    {
        return ordered_json::parse(backEnd.requests("POST", path).back().body.toStdString());
    }

    // Built with the fixture, before SetUp, so it captures output from the start of the test.
    CapturedDebugOutput debug;
    QString m_access;
};

TEST_F(UserServiceWhatsAppTest, RequestsACodeForTheTrimmedNumber)
{
    backEnd.route("POST", UserService::kWhatsAppRequestCodePath,
        StandInAnswer::json(R"({"ChallengeId":"c1","phoneNumber":"+77071234567","accountExists":true})", 201));
    const WhatsAppOtpChallengeInfo challenge = run(userService()->requestWhatsAppCode(u" +77071234567 "_s));
    // The reply has no 60 in it; the service fills that value in. A 201 counts as success, and
    // ChallengeId is accepted with a capital letter.
    EXPECT_EQ(challenge, (WhatsAppOtpChallengeInfo {u"c1"_s, kPhone, true, 60}));
    EXPECT_EQ(sentBody(UserService::kWhatsAppRequestCodePath),
        (ordered_json {{"phoneNumber", "+77071234567"}, {"language", "kk"}}));
    const StandInRequest sent = backEnd.requests().back();
    EXPECT_FALSE(sent.headers.contains("Authorization")); // the stored session is not sent
    EXPECT_TRUE(sent.headers.contains("X-Device-ID"));
    EXPECT_EQ(sent.headers.value("Accept"), "application/json");
}

// A blank number is refused before anything is sent. After that, a sentence from the server is
// passed on as it stands, and a bare status gets the service's own sentence with the number in it,
// such as 418.
TEST_F(UserServiceWhatsAppTest, ACodeRequestSaysWhyItFailed)
{
    const struct {
        const char *name;
        QString phone;
        std::optional<StandInAnswer> answer;
        QString failure;
    } rows[] = {
        {"blankNumber", u"  "_s, std::nullopt, u"WhatsApp нөмірін енгізіңіз"_s},
        {"listReply", kPhone, StandInAnswer::json("[1]"), u"WhatsApp растау коды жауабы танылмады"_s},
        {"serverSentence", kPhone, StandInAnswer::json(R"({"message":"Нөмір WhatsApp-та жоқ"})", 422),
            u"Нөмір WhatsApp-та жоқ"_s},
        {"statusWithoutText", kPhone, plainStatus(418), u"WhatsApp кодын жіберу сәтсіз (418)"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared so that the count below belongs to this row alone.
        backEnd.clearRequests();
        if (row.answer)
            backEnd.route("POST", UserService::kWhatsAppRequestCodePath, *row.answer);
        EXPECT_EQ(failureOf(userService()->requestWhatsAppCode(row.phone)), row.failure);
        EXPECT_EQ(backEnd.requests().size(), row.answer ? 1u : 0u);
    }
}

// A blank name is treated as no name, so the field is left out and not sent empty. The code,
// number and name are trimmed before they are sent.
TEST_F(UserServiceWhatsAppTest, VerificationSignsInAndSendsTheNameOnlyWhenGiven)
{
    const struct {
        const char *name;
        std::optional<QString> given;
        ordered_json body;
    } rows[] = {
        {"existingAccount", std::nullopt,
            {{"challengeId", "c1"}, {"phoneNumber", "+77071234567"}, {"code", "482913"}, {"language", "kk"}}},
        {"blankName", u"  "_s,
            {{"challengeId", "c1"}, {"phoneNumber", "+77071234567"}, {"code", "482913"}, {"language", "kk"}}},
        {"newAccount", u" Сәрдин "_s,
            {{"challengeId", "c1"}, {"phoneNumber", "+77071234567"}, {"code", "482913"}, {"name", "Сәрдин"},
                {"language", "kk"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // No user part: the user comes from the token's claims.
        backEnd.route("POST", UserService::kWhatsAppVerifyPath,
            StandInAnswer::json(QByteArray::fromStdString(ordered_json {{"token", m_access}}.dump())));
        const UserModel user
            = run(userService()->verifyWhatsAppCode(u"c1"_s, u" 482913 "_s, row.given, u" +77071234567"_s));
        EXPECT_EQ(user.id, u"7"_s);
        EXPECT_EQ(user.username, u"Сәрдин"_s);
        EXPECT_EQ(sentBody(UserService::kWhatsAppVerifyPath), row.body);
        EXPECT_EQ(runTask(session.clock, session.tokens.readToken()), m_access);
        // The reply has no refresh token, and the old one is removed, not kept: it belonged to the
        // session that was replaced. A plain token refresh does the opposite and keeps it.
        EXPECT_EQ(runTask(session.clock, session.tokens.readRefreshToken()), std::nullopt);
    }
    // One line for each of the three rows; it says what was saved without giving the values.
    EXPECT_EQ(debug
                  .linesContaining(u"[WhatsAppAuth] finalizeAuth tokenSaved=true refreshSaved=false "
                                   u"sessionEstablished=true"_s)
                  .size(),
        3);
}

// A code of five digits fails before any request. The other rows fail on the reply, and noToken
// shows that a user without a token does not sign anyone in. In every row the old token stays and
// the service is not signed out.
TEST_F(UserServiceWhatsAppTest, AVerificationSaysWhyItFailedAndKeepsTheSession)
{
    const struct {
        const char *name;
        QString code;
        std::optional<StandInAnswer> answer;
        QString failure;
    } rows[] = {
        {"fiveDigits", u"12345"_s, std::nullopt, u"6 цифрлы растау кодын енгізіңіз"_s},
        {"notJson", kCode, StandInAnswer::text("ok"), u"WhatsApp кіру API JSON емес жауап берді"_s},
        {"listReply", kCode, StandInAnswer::json("[]"), u"WhatsApp кіру жауабы танылмады"_s},
        {"noToken", kCode, StandInAnswer::json(R"({"user":{"id":"7"}})"), u"Кіру токені алынбады"_s},
        {"wrongCode", kCode, plainStatus(400), u"Сұраныс қате жіберілді"_s},
        {"statusWithoutText", kCode, plainStatus(418), u"WhatsApp растау сәтсіз (418)"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.clearRequests();
        if (row.answer)
            backEnd.route("POST", UserService::kWhatsAppVerifyPath, *row.answer);
        const auto service = userService();
        EXPECT_EQ(failureOf(service->verifyWhatsAppCode(u"c1"_s, row.code, std::nullopt, kPhone)), row.failure);
        EXPECT_EQ(backEnd.requests().size(), row.answer ? 1u : 0u);
        EXPECT_EQ(runTask(session.clock, session.tokens.readToken()), u"old-access"_s);
        EXPECT_FALSE(service->isSignedOut());
    }
}

// Both addresses give the same 403, yet only verification ends the session. The code request is
// tested first because the old session must still be there for its checks.
TEST_F(UserServiceWhatsAppTest, ARestrictionAtVerificationSignsOutAndPassesOn)
{
    const StandInAnswer restricted = StandInAnswer::json(kRestrictionBody.toUtf8(), 403);
    backEnd.route("POST", UserService::kWhatsAppRequestCodePath, restricted);
    backEnd.route("POST", UserService::kWhatsAppVerifyPath, restricted);
    const auto service = userService();

    // The code request lets it through and keeps the session.
    EXPECT_THROW(run(service->requestWhatsAppCode(kPhone)), AccountRestrictionException);
    EXPECT_FALSE(service->isSignedOut());
    EXPECT_EQ(runTask(session.clock, session.tokens.readToken()), u"old-access"_s);

    // Written as a try block, not EXPECT_THROW, so that the code inside the exception can be
    // checked.
    try {
        run(service->verifyWhatsAppCode(u"c1"_s, kCode, std::nullopt, kPhone));
        // Reached only if nothing was thrown; without it a missing exception would skip the check
        // of the code unnoticed.
        ADD_FAILURE() << "the restriction did not pass";
    } catch (const AccountRestrictionException &restriction) {
        EXPECT_EQ(restriction.code(), u"DEVICE_ACCOUNT_LIMIT"_s);
    }
    EXPECT_TRUE(service->isSignedOut());
    EXPECT_EQ(runTask(session.clock, session.tokens.readToken()), std::nullopt);
    EXPECT_EQ(runTask(session.clock, session.tokens.readRefreshToken()), std::nullopt);
}

} // namespace
