/*
 * Covers password sign-in and registration: the bodies and headers sent, the choice among failure
 * texts, and what ends up stored. The first suite talks to a recording back end and checks after
 * each test that no secret was logged. The second puts a transport that never answers under the
 * same service and measures the waiting on a controlled clock. Registration tries three paths with
 * four body shapes each and, if the reply opens no session, goes on to the login endpoint. Tests
 * therefore count registration and login requests separately.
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
using namespace std::chrono_literals;

namespace {

// The blanks at both ends are deliberate: names and e-mails are trimmed before sending, but a
// password has to arrive exactly as typed.
const QString kPassword = u" pass12 "_s;
// In the order in which the service tries them; the first test relies on it when it works out the
// path from the request number.
const QString kRegisterPaths[] = {u"/api/Auth/register"_s, u"/api/Auth/signup"_s, u"/api/User/register"_s};

StandInAnswer statusAnswer(int status)
{
    StandInAnswer answer;
    answer.status = status;
    return answer;
}

StandInAnswer jsonAnswer(const ordered_json &body, int status = 200)
{
    return StandInAnswer::json(QByteArray::fromStdString(body.dump()), status);
}

// Throws if the body is not JSON, which fails the test. The ordered type makes later comparisons
// sensitive to key order.
ordered_json bodyOf(const StandInRequest &request)
{
    return ordered_json::parse(request.body.toStdString());
}

class UserServiceSignInTest : public testing::Test, public AccountStandIn {
protected:
    void SetUp() override
    {
        // Has to be built before the list below, which takes a copy of it.
        m_access = token({{"sub", "7"}, {"username", "asel"}});
        // The trimmed password is searched for, because it is contained in the padded one as well
        // and so finds both forms in a log line.
        m_secrets = {kPassword.trimmed(), m_access, u"rf-secret"_s, u"old-access"_s, u"old-refresh"_s};
    }

    // No password or token reached a log line in any test of this suite.
    void TearDown() override
    {
        for (const QString &secret : m_secrets)
            EXPECT_EQ(debug.linesContaining(secret), QStringList()) << secret.toStdString();
    }

    // A template because login and registerUser return different types. The exception is held by
    // the task and comes out when run() waits for it, which is why that call and not the creation
    // of the task sits in the try block. Returns nullopt if the task succeeds.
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

    // Leaves out login requests, which registerUser may add after a registration without a
    // session. Sending order is kept.
    std::vector<StandInRequest> registrationRequests() const
    {
        std::vector<StandInRequest> all;
        for (const StandInRequest &request : backEnd.requests()) {
            if (std::find(std::begin(kRegisterPaths), std::end(kRegisterPaths), request.path)
                != std::end(kRegisterPaths))
                all.push_back(request);
        }
        return all;
    }

    std::optional<QString> storedAccess() { return runTask(session.clock, session.tokens.readToken()); }
    std::optional<QString> storedRefresh() { return runTask(session.clock, session.tokens.readRefreshToken()); }

    CapturedDebugOutput debug;
    QString m_access;
    QStringList m_secrets;
};

TEST_F(UserServiceSignInTest, RegistrationTriesEveryPathAndShapeThenSaysTheServiceIsUnavailable)
{
    // The refused registration must also leave these in place, as the last line of the test
    // checks.
    storeTokens(u"old-access"_s, u"old-refresh"_s); // a session on the machine is not sent along
    const auto service = userService();

    EXPECT_EQ(
        failureOf(service->registerUser(u"  "_s, kPassword, u" asel "_s)), u"Тіркелу сервисі қазір қолжетімсіз"_s);

    const std::vector<StandInRequest> sent = registrationRequests();
    // Three paths times four shapes.
    ASSERT_EQ(sent.size(), 12u);
    const char *const shapes[][3]
        = {{"username", "password", "profileImageUrl"}, {"Username", "Password", "ProfileImageUrl"},
            {"userName", "password", "profileImageUrl"}, {"name", "password", "profileImageUrl"}};
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        // All shapes are tried on one path before the next. Request 6, for example, has 6 / 4 = 1,
        // the signup path, and 6 % 4 = 2, the shape with userName.
        EXPECT_EQ(sent[i].path, kRegisterPaths[i / 4]);
        const auto &[nameKey, passwordKey, pictureKey] = shapes[i % 4];
        // The name was given with blanks and is expected trimmed, while the password keeps its
        // own. The picture is a default, as registerUser was given none.
        const ordered_json expected
            = {{nameKey, "asel"}, {passwordKey, " pass12 "}, {pictureKey, "/images/default_profile.png"}};
        EXPECT_EQ(bodyOf(sent[i]), expected); // no e-mail key at all without an address
        EXPECT_EQ(sent[i].headers.value("Content-Type"), "application/json");
        EXPECT_EQ(sent[i].headers.value("Accept"), "application/json");
        EXPECT_TRUE(sent[i].headers.contains("X-Device-ID"));
        EXPECT_TRUE(sent[i].headers.contains("X-Install-ID"));
        EXPECT_FALSE(sent[i].headers.contains("Authorization"));
    }
    EXPECT_EQ(storedAccess(), u"old-access"_s);
}

TEST_F(UserServiceSignInTest, RegistrationReportsTheMostSpecificFailure)
{
    const struct {
        const char *name;
        // The closing 404 shows that a missing endpoint does not replace a message found earlier.
        std::vector<StandInAnswer> answers; // of the first path, in turn; the rest answer 404
        // A sentence from the server outranks a generic refusal whichever comes first: it replaces
        // the bare 400 before it and survives the 400 and the validation title after it. With
        // neither, the status number goes into the text.
        QString failure;
        // Twelve means that the search went on to the end. 409 and 429 stop it after one request,
        // because another spelling of the same data could not change the outcome.
        size_t requests;
    } rows[] = {
        {"genericThenSpecific",
            {statusAnswer(400), jsonAnswer({{"message", "Бұл email жарамсыз"}}, 422), statusAnswer(404)},
            u"Бұл email жарамсыз"_s, 12},
        {"specificKeptOverLaterGeneric",
            {jsonAnswer({{"message", "Логин тым қысқа"}}, 422), statusAnswer(400),
                jsonAnswer({{"title", "One or more validation errors occurred."}}, 400), statusAnswer(404)},
            u"Логин тым қысқа"_s, 12},
        {"statusWithoutText", {statusAnswer(418), statusAnswer(404)}, u"Тіркелу қатесі (418)"_s, 12},
        {"conflictStops", {statusAnswer(409)}, u"Бұл логин немесе email бұрын тіркелген"_s, 1},
        {"tooManyStops", {statusAnswer(429)}, u"Сұраныс тым жиі жіберілді, кейінірек қайталап көріңіз"_s, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.clearRequests();
        backEnd.routeSequence("POST", kRegisterPaths[0], row.answers);
        EXPECT_EQ(failureOf(userService()->registerUser(u"asel@mail.kz"_s, kPassword, u"asel"_s)), row.failure);
        EXPECT_EQ(registrationRequests().size(), row.requests);
    }
}

TEST_F(UserServiceSignInTest, RegistrationWithoutASessionSignsInByNameThenByEmail)
{
    const ordered_json signedIn = {{"accessToken", m_access}, {"user", {{"id", "7"}, {"username", "asel"}}}};
    const struct {
        const char *name;
        QString email;
        // Answers of the login endpoint, in turn. In byEmail the name is rejected with 401 and the
        // second attempt, by e-mail, gets the session.
        std::vector<StandInAnswer> logins;
        // Empty where no sign-in worked. The registration itself went through, so the result is
        // then an empty user and not an error.
        std::optional<QString> userId;
        std::vector<QString> loginNames;
    } rows[] = {
        {"byName", u"asel@mail.kz"_s, {jsonAnswer(signedIn)}, u"7"_s, {u"asel"_s}},
        {"byEmail", u" asel@mail.kz "_s, {statusAnswer(401), jsonAnswer(signedIn)}, u"7"_s,
            {u"asel"_s, u"asel@mail.kz"_s}},
        {"neither", u"asel@mail.kz"_s, {statusAnswer(401)}, std::nullopt, {u"asel"_s, u"asel@mail.kz"_s}},
        {"noEmail", {}, {statusAnswer(401)}, std::nullopt, {u"asel"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.clearRequests();
        // A 204 counts as a created account but carries no session, which is what forces the
        // separate sign-in. It also ends the search through paths and shapes, hence the single
        // registration request below.
        backEnd.route("POST", kRegisterPaths[0], statusAnswer(204));
        backEnd.routeSequence("POST", UserService::kLoginPath, row.logins);

        const std::optional<UserModel> user = run(userService()->registerUser(row.email, kPassword, u" asel "_s));

        EXPECT_EQ(user ? user->id : std::nullopt, row.userId);
        ASSERT_EQ(registrationRequests().size(), 1u);
        EXPECT_EQ(bodyOf(registrationRequests().front())["password"], " pass12 ");
        const std::vector<StandInRequest> logins = backEnd.requests("POST", UserService::kLoginPath);
        // Without an e-mail there is no second name to try, so noEmail stops after one login.
        ASSERT_EQ(logins.size(), row.loginNames.size());
        for (size_t i = 0; i < logins.size(); ++i) {
            const ordered_json expected = {{"Username", row.loginNames[i]}, {"Password", " pass12 "}};
            EXPECT_EQ(bodyOf(logins[i]), expected);
        }
    }
}

TEST_F(UserServiceSignInTest, ARegistrationReplyWithASessionSignsInWithoutASecondRequest)
{
    // The user id 5 differs from the token's subject 7, so the check below shows that the user
    // object in the reply takes precedence over the token.
    backEnd.route("POST", kRegisterPaths[0],
        jsonAnswer({{"token", m_access}, {"refreshToken", "rf-secret"}, {"user", {{"id", "5"}}}}, 201));
    const std::optional<UserModel> user = run(userService()->registerUser({}, kPassword, u"asel"_s));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, u"5"_s);
    EXPECT_EQ(storedAccess(), m_access);
    EXPECT_EQ(storedRefresh(), u"rf-secret"_s);
    EXPECT_TRUE(backEnd.requests("POST", UserService::kLoginPath).empty());
}

TEST_F(UserServiceSignInTest, RegistrationRefusesAMissingNameOrPasswordWithoutARequest)
{
    // A password of blanks alone counts as missing, although blanks around a real password are
    // preserved.
    for (const auto &[name, password] : {std::pair {u" "_s, u"pass12"_s}, std::pair {u"asel"_s, u"   "_s}}) {
        EXPECT_EQ(failureOf(userService()->registerUser({}, password, name)),
            u"Тіркелу үшін логин мен құпиясөзді толтырыңыз"_s);
    }
    EXPECT_TRUE(backEnd.requests().empty());
}

TEST_F(UserServiceSignInTest, SignInStoresTheSessionFromTheBodyOrTheHeaders)
{
    // This reply has no token in its body, and its user fields sit under data with other names:
    // userId and userName must end up as id and username.
    StandInAnswer headerOnly = jsonAnswer({{"data", {{"userId", "9"}, {"userName", "Asel"}, {"expiresIn", 3600}}}});
    // The scheme word is removed before storing, so the access token expected in this row is just
    // x.
    headerOnly.headers.set("Authorization", "Bearer x");
    const struct {
        const char *name;
        StandInAnswer answer;
        QString access;
        std::optional<QString> refresh;
        ordered_json user;
    } rows[] = {
        {"body", jsonAnswer({{"accessToken", m_access}, {"refreshToken", "rf-secret"}, {"user", {{"id", "7"}}}}),
            m_access, u"rf-secret"_s, {{"id", "7"}}},
        {"authorizationHeader", headerOnly, u"x"_s, std::nullopt, {{"id", "9"}, {"username", "Asel"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // An earlier session is put in place for each row, so the checks can tell replaced values
        // from ones that were merely left alone.
        storeTokens(u"old-access"_s, u"old-refresh"_s);
        backEnd.clearRequests();
        backEnd.route("POST", UserService::kLoginPath, row.answer);
        const auto service = userService();
        int changes = 0;
        std::optional<QString> userSeenByListener;
        const Subscription listening = service->sessionChanges().listen([&](const SessionChange &) {
            ++changes;
            // Reads storage at the moment of the announcement, which captures the order of events
            // and not just the final state.
            userSeenByListener = storedUser() ? storedUser()->id : std::nullopt;
        });

        const UserModel user = run(service->login(u"asel"_s, kPassword));
        // Lets queued announcements reach the listener before the count is read.
        runPendingEvents();

        EXPECT_EQ(user, UserModel::fromJson(row.user));
        EXPECT_EQ(storedAccess(), row.access);
        EXPECT_EQ(storedRefresh(), row.refresh); // a reply without one removes the earlier session's
        EXPECT_EQ(storedUser(), user);
        // Storing tokens and user takes several writes, but listeners must hear of one change.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(userSeenByListener, user.id); // announced after the user record was stored
        const StandInRequest sent = backEnd.requests("POST", UserService::kLoginPath).front();
        EXPECT_EQ(bodyOf(sent), (ordered_json {{"Username", "asel"}, {"Password", " pass12 "}}));
        EXPECT_FALSE(sent.headers.contains("Authorization"));
    }
}

TEST_F(UserServiceSignInTest, AFailedSignInSaysWhyAndStoresNothing)
{
    // The last two rows need both halves of a session. A token without a user is refused here,
    // whereas Google sign-in accepts a reply that holds a token alone. The parse failure names the
    // JSON type it met, array or object.
    const struct {
        const char *name;
        StandInAnswer answer;
        QString failure;
    } rows[] = {
        {"unauthorized", statusAnswer(401), u"Invalid username or password"_s},
        {"notFound", statusAnswer(404), u"Login endpoint not found"_s},
        {"serverSentence", jsonAnswer({{"message", "Аккаунт бұғатталған"}}, 423), u"Аккаунт бұғатталған"_s},
        {"statusWithoutText", statusAnswer(418), u"Кіру сәтсіз аяқталды (418)"_s},
        {"notJson", StandInAnswer::text("ok"), u"Login API returned non-JSON format"_s},
        {"listBody", StandInAnswer::json("[]"), u"Unable to parse user data, format: array"_s},
        {"tokensWithoutUser", jsonAnswer({{"accessToken", m_access}}), u"Unable to parse user data, format: object"_s},
        {"userWithoutToken", jsonAnswer({{"user", {{"id", "7"}}}}), u"Кіру токені алынбады"_s},
    };
    // Stored once, before the loop: each failure has to leave this session intact for the next row
    // as well.
    storeTokens(u"old-access"_s, u"old-refresh"_s);
    storeUser({{"id", "1"}});
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("POST", UserService::kLoginPath, row.answer);
        const auto service = userService();
        int changes = 0;
        const Subscription listening = service->sessionChanges().listen([&](const SessionChange &) { ++changes; });

        EXPECT_EQ(failureOf(service->login(u"asel"_s, kPassword)), row.failure);
        // An announcement still waiting in the queue would be missed by the zero check without
        // this.
        runPendingEvents();

        EXPECT_EQ(storedAccess(), u"old-access"_s);
        EXPECT_EQ(storedRefresh(), u"old-refresh"_s);
        EXPECT_EQ(storedUser()->id, u"1"_s);
        EXPECT_EQ(changes, 0);
    }
}

TEST_F(UserServiceSignInTest, ARestrictionPassesThroughSignInAndRegistration)
{
    const StandInAnswer restricted = StandInAnswer::json(R"({"success":false,"code":"DEVICE_ACCOUNT_LIMIT"})", 403);
    backEnd.route("POST", UserService::kLoginPath, restricted);
    backEnd.route("POST", kRegisterPaths[0], restricted);
    EXPECT_THROW(run(userService()->login(u"asel"_s, kPassword)), AccountRestrictionException);
    EXPECT_THROW(run(userService()->registerUser({}, kPassword, u"asel"_s)), AccountRestrictionException);
    // The restriction ends the search at the first shape of the first path, where an ordinary
    // refusal would lead to twelve attempts.
    EXPECT_EQ(registrationRequests().size(), 1u);
}

// A server that never answers, over the fake transport so the clock can run past the limit.
class SilentServerTest : public testing::Test, public SessionStandIn {
protected:
    SilentServerTest()
    {
        FakeHttpAnswer silent = FakeHttpAnswer::json("{}");
        // A held answer is never delivered, so the service's own time limit is the one thing that
        // can end a request.
        silent.held = true;
        // Login and the three registration paths are silent alike, so no attempt can end early
        // through an immediate refusal.
        for (const QString &path : {UserService::kLoginPath, kRegisterPaths[0], kRegisterPaths[1], kRegisterPaths[2]})
            fake.answer("POST", path, silent);
    }

    // Same idea as in the suite above, but run on the controlled clock, so the waiting costs no
    // real time.
    template<typename T>
    std::optional<QString> failureOf(QCoro::Task<T> task)
    {
        try {
            runTask(clock, std::move(task));
        } catch (const UserError &error) {
            return error.message();
        }
        return std::nullopt;
    }

    FakeHttpClient fake;
};

TEST_F(SilentServerTest, SignInGivesUpAfterThirtySecondsAndRegistrationAfterEachAttempt)
{
    const auto service = userServiceOver(fake);
    const qint64 start = clock.nowUtcMs();
    EXPECT_EQ(failureOf(service->login(u"asel"_s, kPassword)), u"Connection timed out"_s);
    // Exactly the limit of one attempt; the login is not repeated after a timeout.
    EXPECT_EQ(clock.nowUtcMs() - start, 30'000);

    EXPECT_EQ(failureOf(service->registerUser({}, kPassword, u"asel"_s)), u"Серверге қосылу уақыты аяқталды"_s);
    // Counted from the same start: 30 seconds for the login plus 12 registration attempts of 30
    // seconds, 13 x 30 = 390 seconds. A timeout therefore does not stop registration from trying
    // its remaining paths and shapes, and each attempt has a limit of its own.
    EXPECT_EQ(clock.nowUtcMs() - start, 13 * 30'000);
}

} // namespace
