#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/user_service.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/captured_debug_output.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kIdToken = u"google-id-token"_s;
const QString kAccessToken = u"google-access-token"_s;

// Leaves the other fields at their defaults, so a row built with it shows the failure text that
// follows from the status alone.
StandInAnswer statusOnly(int status)
{
    StandInAnswer answer;
    answer.status = status;
    return answer;
}

class UserServiceGoogleTest : public testing::Test, public AccountStandIn {
protected:
    // The sub claim set here is the user id that the successful sign-in below expects.
    void SetUp() override { m_session = token({{"sub", "7"}, {"username", "Айгерім"}}); }

    // Neither Google's tokens nor the session reached a log line.
    void TearDown() override
    {
        for (const QString &secret : {kIdToken, kAccessToken, m_session})
            EXPECT_EQ(debug.linesContaining(secret), QStringList()) << secret.toStdString();
    }

    // A later route for the same path replaces the one set here, so a test that wants one endpoint
    // to differ calls this first and overrides it afterwards.
    void routeEveryEndpoint(const StandInAnswer &answer)
    {
        for (const QString &path : UserService::googleLoginPaths())
            backEnd.route("POST", path, answer);
    }

    // Gives the text of a UserError, or nullopt when the sign-in succeeds, so a row that
    // unexpectedly signs in fails its comparison. Exceptions of an unrelated type are not caught
    // here. The callers fill GoogleSignInTokens by position: access token, display name, e-mail,
    // id token.
    std::optional<QString> failureOf(UserService::GoogleSignInTokens tokens)
    {
        try {
            run(userService()->loginWithGoogle(std::move(tokens)));
        } catch (const UserError &error) {
            return error.message();
        }
        return std::nullopt;
    }

    // Keeps the order of sending. The bodies are parsed as ordered_json, whose equality takes key
    // order into account, so an expected body must list its keys in the order the service writes
    // them.
    std::vector<ordered_json> sentBodies(const QString &path) const
    {
        std::vector<ordered_json> bodies;
        for (const StandInRequest &request : backEnd.requests("POST", path))
            bodies.push_back(ordered_json::parse(request.body.toStdString()));
        return bodies;
    }

    CapturedDebugOutput debug;
    QString m_session;
};

TEST_F(UserServiceGoogleTest, TriesEveryEndpointWithTheShapesThatApplyAndReportsTheLastMessage)
{
    // Each endpoint refuses in its own words, so the message shows which attempt was recorded last.
    const QStringList &paths = UserService::googleLoginPaths();
    // The index goes into the text: with nine paths the last refusal reads "refused 8", which is
    // the message expected below.
    for (qsizetype i = 0; i < paths.size(); ++i)
        backEnd.route("POST", paths[i], StandInAnswer::json(u"{\"message\":\"refused %1\"}"_s.arg(i).toUtf8(), 400));
    const struct {
        const char *name;
        std::optional<QString> idToken;
        // Nine endpoints times the number of shapes: 9 x 6 = 54 with both tokens, 9 x 4 = 36 with
        // the access token alone. An id token of blanks counts as absent, which drops the two
        // shapes built on it and the idToken keys of the first two.
        size_t requests;
        std::vector<ordered_json> firstEndpointBodies;
    } rows[] = {
        {"bothTokens", kIdToken, 54,
            {{{"provider", "google"}, {"idToken", kIdToken}, {"accessToken", kAccessToken}, {"email", "a@b.kz"},
                 {"displayName", "Айгерім"}},
                {{"Provider", "Google"}, {"IdToken", kIdToken}, {"AccessToken", kAccessToken}, {"Email", "a@b.kz"}},
                {{"provider", "google"}, {"token", kIdToken}}, {{"type", "google"}, {"id_token", kIdToken}},
                {{"provider", "google"}, {"token", kAccessToken}},
                {{"type", "google"}, {"access_token", kAccessToken}}}},
        {"accessTokenAlone", u"  "_s, 36,
            {{{"provider", "google"}, {"accessToken", kAccessToken}, {"email", "a@b.kz"}, {"displayName", "Айгерім"}},
                {{"Provider", "Google"}, {"AccessToken", kAccessToken}, {"Email", "a@b.kz"}},
                {{"provider", "google"}, {"token", kAccessToken}},
                {{"type", "google"}, {"access_token", kAccessToken}}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.clearRequests();
        // The inputs are dirty on purpose: a "Bearer " prefix on the access token and blanks
        // around the name and e-mail. The expected bodies hold the cleaned values, so this also
        // covers the trimming.
        EXPECT_EQ(failureOf({u"Bearer "_s + kAccessToken, u" Айгерім "_s, u" a@b.kz "_s, row.idToken}), u"refused 8"_s);
        EXPECT_EQ(backEnd.requests().size(), row.requests);
        EXPECT_EQ(sentBodies(paths[0]), row.firstEndpointBodies);
        EXPECT_EQ(backEnd.requests().back().path, u"/api/Auth/social-login"_s);
    }
}

TEST_F(UserServiceGoogleTest, SaysWhyNoEndpointOpenedASession)
{
    // The rows show which text follows from which kind of answer. 404 and 405 share one text, as
    // both mean that the endpoint is not there to be used, while 418 has no text of its own and
    // gets the general sentence with the number in it.
    const struct {
        const char *name;
        StandInAnswer answer;
        QString failure;
    } rows[] = {
        {"everyEndpointMissing", statusOnly(404), u"Google арқылы кіру сервисі бапталмаған"_s},
        {"methodNotAllowed", statusOnly(405), u"Google арқылы кіру сервисі бапталмаған"_s},
        {"notJson", StandInAnswer::text("ok"), u"Google арқылы кіру API JSON емес жауап берді"_s},
        {"listReply", StandInAnswer::json("[]"), u"Google арқылы кіру жауабы танылмады"_s},
        {"noSessionToken", StandInAnswer::json(R"({"user":{"id":"7"}})"), u"Кіру токені алынбады"_s},
        {"statusWithoutText", statusOnly(418), u"Google арқылы кіру сәтсіз (418)"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.clearRequests();
        routeEveryEndpoint(row.answer);
        EXPECT_EQ(failureOf({kAccessToken, {}, u"a@b.kz"_s, kIdToken}), row.failure);
        // None of these answers ends the search early: both tokens give six shapes, and nine
        // endpoints times six is 54.
        EXPECT_EQ(backEnd.requests().size(), 54u);
    }
}

TEST_F(UserServiceGoogleTest, ARefusedReplyIsRecordedAndTheNextEndpointOpensTheSession)
{
    // The first endpoint answers 200 without a session token for every shape; the second signs in.
    routeEveryEndpoint(statusOnly(404));
    backEnd.route("POST", u"/api/Auth/google-login"_s, StandInAnswer::json(R"({"user":{"id":"7"}})"));
    // Must follow routeEveryEndpoint, or the 404 set there would replace this answer. The reply
    // holds a token and no user object.
    backEnd.route("POST", u"/api/Auth/google"_s,
        StandInAnswer::json(QByteArray::fromStdString(ordered_json {{"token", m_session}}.dump())));
    // Without an access token four shapes remain, so four requests go to the first endpoint and
    // the first shape succeeds at the second: 4 + 1 = 5. A sixth request would mean that the
    // search went on after a session was opened.
    const UserModel user = run(userService()->loginWithGoogle({{}, {}, u"a@b.kz"_s, kIdToken}));
    EXPECT_EQ(user.id, u"7"_s);
    EXPECT_EQ(backEnd.requests("POST", u"/api/Auth/google-login"_s).size(), 4u); // shapes 1 to 4
    EXPECT_EQ(backEnd.requests("POST", u"/api/Auth/google"_s).size(), 1u);
    EXPECT_EQ(backEnd.requests().size(), 5u);
    EXPECT_EQ(runTask(session.clock, session.tokens.readToken()), m_session);
    // No blank e-mail or name is sent, and the sign-in carries no earlier session.
    EXPECT_FALSE(backEnd.requests().front().headers.contains("Authorization"));
}

TEST_F(UserServiceGoogleTest, NothingIsSentWithoutATokenAndARestrictionStopsAtOnce)
{
    // The word null with blanks around it counts as no token, and so does an empty id token. The
    // call fails before the first request.
    EXPECT_EQ(failureOf({u" null "_s, u"x"_s, u"a@b.kz"_s, u""_s}), u"Google токені алынбады"_s);
    EXPECT_TRUE(backEnd.requests().empty());

    // The same refusal at each endpoint would cost 54 requests if it were treated as an ordinary
    // failure. A count of one shows that the restriction leaves the loop at the first answer.
    routeEveryEndpoint(StandInAnswer::json(R"({"success":false,"code":"DEVICE_ACCOUNT_LIMIT"})", 403));
    EXPECT_THROW(
        run(userService()->loginWithGoogle({kAccessToken, {}, u"a@b.kz"_s, kIdToken})), AccountRestrictionException);
    EXPECT_EQ(backEnd.requests().size(), 1u);
}

TEST_F(UserServiceGoogleTest, TheClientIdComesFromTheGoogleConfigurationInTheAskedOrder)
{
    // The flag decides which platform's id is looked for first, and key names are accepted in
    // either capitalisation. Values are trimmed, and a blank one counts as missing, so
    // generalBetween falls to the general id. An error status rules out the body even if it holds
    // a usable id, and a list gives nullopt instead of an exception.
    const struct {
        const char *name;
        StandInAnswer answer;
        bool preferWeb;
        std::optional<QString> clientId;
    } rows[] = {
        {"webFirst", StandInAnswer::json(R"({"iosClientId":"ios","clientId":"general","WebClientId":" web "})"), true,
            u"web"_s},
        {"iosFirst", StandInAnswer::json(R"({"IosClientId":"ios","clientId":"general","webClientId":"web"})"), false,
            u"ios"_s},
        {"generalBetween", StandInAnswer::json(R"({"iosClientId":" ","clientId":"general"})"), true, u"general"_s},
        {"noneGiven", StandInAnswer::json(R"({"webClientId":""})"), true, std::nullopt},
        {"notFound", StandInAnswer::json(R"({"webClientId":"web"})", 404), true, std::nullopt},
        {"listReply", StandInAnswer::json(R"(["web"])"), true, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("GET", UserService::kGoogleConfigPath, row.answer);
        EXPECT_EQ(run(userService()->fetchGoogleClientId(row.preferWeb)), row.clientId);
    }
    EXPECT_EQ(backEnd.requests().back().headers.value("Accept"), "application/json");
}

} // namespace
