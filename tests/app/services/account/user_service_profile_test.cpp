/*
 * Exercises the signed-in side of UserService: reading the profile, preferences, favourites, likes
 * and quota, and pushing preferences. Tests store tokens and a user, route the answers, run one
 * call and then compare the result with what is left in storage. The service objects made within a
 * test share the token store, the preferences and the signed-out latch, so one of them can sign
 * another out. The same sharing means that state outlives a table row, and rows have to reset what
 * they depend on. Tokens, answers and stored users carry different ids and roles, which tells the
 * source of a merged value.
 */
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/user_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/stand_in_gate.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kProfilePath = u"/api/User/profile"_s;
const QString kPreferencesPath = u"/api/User/preferences"_s;
const QString kRefreshTokenPath = u"/api/Auth/refresh-token"_s;
const QByteArray kRestricted = R"({"code":"DEVICE_ACCOUNT_LIMIT"})";

// Successful by status but not JSON, as when a proxy answers in place of the server. It checks
// that callers do not take a 200 as proof of a usable body.
StandInAnswer htmlPage(int status = 200)
{
    StandInAnswer answer;
    answer.status = status;
    answer.body = "<!DOCTYPE html><html><body>proxy</body></html>";
    answer.headers.set("Content-Type", "text/html");
    return answer;
}

// Collects the debug lines written while it lives.
class DebugLines {
public:
    // The list is set before the handler is installed, so the first message already has somewhere
    // to go. One instance at a time: a second would redirect the static pointer to its own list,
    // and its destructor would clear it.
    DebugLines()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&DebugLines::collect);
    }
    // Puts the earlier handler back first and then drops the pointer, so no message is appended to
    // a list that is being destroyed.
    ~DebugLines()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    // Compares the start of the line only, because the text after the prefix varies with the
    // failure.
    bool anyStartsWith(const QString &prefix) const
    {
        return std::any_of(
            m_lines.begin(), m_lines.end(), [&](const QString &line) { return line.startsWith(prefix); });
    }

private:
    // Messages are kept and not handed on to the previous handler, so they do not show in the test
    // output while an instance lives.
    static void collect(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (s_lines)
            s_lines->append(message);
    }

    // Static because Qt's message handler is a plain function pointer and has no way to carry an
    // object.
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

class UserServiceProfileTest : public testing::Test, public AccountStandIn {
protected:
    // The sub claim 7 and the role admin occur in neither the stored user u0 nor the answers' u1,
    // so seeing one of them in a result means it came from the token.
    const QString adminToken = token({{"sub", "7"}, {"role", "admin"}});
};

TEST_F(UserServiceProfileTest, BuildsTheProfileUserFromTheAnswerTheTokenAndTheStoredUser)
{
    const ordered_json storedReader = {{"id", "u0"}, {"username", "old"}, {"roles", {"reader"}}};
    // Role order shows which path was taken. A good answer without roles starts from the token and
    // adds the stored ones: admin, reader. A failed read starts from the stored user and adds the
    // token's: reader, admin. Roles given in the answer stand alone, as with editor. An HTML page
    // is a case of its own: the stored user comes back without the token's roles.
    const struct {
        const char *name;
        StandInAnswer answer;
        std::optional<ordered_json> stored;
        QString id;
        QStringList roles;
        // True when the returned user must also have been stored. False when storage must stay as
        // it was, even if the returned user gained roles from the token.
        bool rewritten;
    } rows[] = {
        {"noRolesTakesTheTokensRole", StandInAnswer::json(R"({"id":"u1","username":"asel"})"), std::nullopt, u"u1"_s,
            {u"admin"_s}, true},
        {"emptyRolesTakeTokenAndStoredRoles", StandInAnswer::json(R"({"id":"u1","roles":[]})"), storedReader, u"u1"_s,
            {u"admin"_s, u"reader"_s}, true},
        {"noIdTakesTheTokensId", StandInAnswer::json(R"({"username":"asel"})"), storedReader, u"7"_s,
            {u"admin"_s, u"reader"_s}, true},
        {"onlyUserIdStillGetsTheTokensId", StandInAnswer::json(R"({"UserId":"99","roles":["editor"]})"), std::nullopt,
            u"7"_s, {u"editor"_s}, true},
        {"htmlPageGivesTheStoredUserUnchanged", htmlPage(), storedReader, u"u0"_s, {u"reader"_s}, false},
        {"serverErrorMergesTheTokensRoles", StandInAnswer::json(R"({"id":"u1"})", 500), storedReader, u"u0"_s,
            {u"reader"_s, u"admin"_s}, false},
        {"missingMergesTheTokensRoles", StandInAnswer::json("{}", 404), storedReader, u"u0"_s,
            {u"reader"_s, u"admin"_s}, false},
        {"brokenJsonMergesTheTokensRoles", StandInAnswer::json(R"({"id":)"), storedReader, u"u0"_s,
            {u"reader"_s, u"admin"_s}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A row without a stored user would otherwise find the one left by the row before it, and
        // its roles could be merged in.
        runTask(session.clock, session.preferences->remove(AccountSecurityClient::kUserDataKey));
        if (row.stored)
            storeUser(*row.stored);
        storeTokens(adminToken);
        backEnd.route("GET", kProfilePath, row.answer);
        // Taken as text just before the read, so a rewrite with equal meaning but different layout
        // would also be noticed.
        const std::optional<QString> before = storedUserText();

        const std::optional<UserModel> user = run(userService()->getCurrentUser());

        ASSERT_TRUE(user);
        EXPECT_EQ(user->id, row.id);
        EXPECT_EQ(user->roles, row.roles);
        if (row.rewritten) {
            EXPECT_EQ(storedUser(), user);
        } else {
            EXPECT_EQ(storedUserText(), before);
        }
    }
    const StandInRequest sent = backEnd.requests("GET", kProfilePath).back();
    EXPECT_EQ(sent.headers.value("Authorization"), "Bearer " + adminToken.toUtf8());
    EXPECT_TRUE(sent.headers.contains("X-Device-ID"));
}

TEST_F(UserServiceProfileTest, ARejectedProfileIsReadAgainAfterOneRefresh)
{
    // Subject and role both differ from adminToken. In the refreshed row the roles come out as
    // editor, reader, which shows that the merge uses the new token and not the one the request
    // started with.
    const QString fresh = token({{"sub", "8"}, {"role", "editor"}});
    const struct {
        const char *name;
        bool refreshes;
        QString id;
        QStringList roles;
    } rows[] = {
        {"refreshed", true, u"u1"_s, {u"editor"_s, u"reader"_s}},
        // The stored user keeps the first token's roles, and is stored: the user stays signed in.
        {"refreshRefused", false, u"u0"_s, {u"reader"_s, u"admin"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.clearRequests();
        // Stored anew for each row, because the preceding read writes its merged user back.
        storeUser({{"id", "u0"}, {"roles", {"reader"}}});
        storeTokens(adminToken);
        // The first read is rejected and the second would succeed. When the refresh is refused the
        // second answer is never fetched, hence one read in that row and two in the other.
        backEnd.routeSequence(
            "GET", kProfilePath, {StandInAnswer::json("{}", 401), StandInAnswer::json(R"({"id":"u1"})")});
        if (row.refreshes)
            routeRefresh(fresh);
        else
            backEnd.route("POST", kRefreshTokenPath, StandInAnswer::json("{}", 401));
        const auto service = userService();

        const std::optional<UserModel> user = run(service->getCurrentUser());

        ASSERT_TRUE(user);
        EXPECT_EQ(user->id, row.id);
        EXPECT_EQ(user->roles, row.roles);
        // Unlike the 500 and 404 cases of the test above, a rejected profile with a refused
        // refresh does write the merged user to storage.
        EXPECT_EQ(storedUser(), user);
        EXPECT_FALSE(service->isSignedOut());
        const std::vector<StandInRequest> reads = backEnd.requests("GET", kProfilePath);
        ASSERT_EQ(reads.size(), row.refreshes ? 2u : 1u);
        if (row.refreshes) {
            // The repeated read has to carry the new token; sending the old one again would meet
            // the same rejection on a real server.
            EXPECT_EQ(reads.back().headers.value("Authorization"), "Bearer " + fresh.toUtf8());
        }
    }
}

TEST_F(UserServiceProfileTest, WithoutAUsableTokenTheStoredUserIsGivenWithoutAsking)
{
    backEnd.route("POST", kRefreshTokenPath, StandInAnswer::json("{}", 503));
    const struct {
        const char *name;
        bool tokens;
        // Empty stands for no user at all. The expired token still contributes its role to the
        // stored user, giving reader, admin, whereas without tokens the stored user is not given
        // out although it is there.
        std::optional<QStringList> roles;
    } rows[] = {
        {"expiredAndNotRefreshed", true, QStringList {u"reader"_s, u"admin"_s}},
        {"noTokens", false, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        storeUser({{"id", "u0"}, {"roles", {"reader"}}});
        // Both tokens go, so the second row does not inherit the pair that the first one stored.
        // With a refresh token left over it would test a failed refresh again instead of a missing
        // session.
        runTask(session.clock, session.tokens.deleteToken());
        runTask(session.clock, session.tokens.deleteRefreshToken());
        if (row.tokens)
            storeTokens(token({{"sub", "7"}, {"role", "admin"}}, -1h));
        const std::optional<UserModel> user = run(userService()->getCurrentUser());
        EXPECT_EQ(user.has_value(), row.roles.has_value());
        if (user && row.roles) {
            EXPECT_EQ(user->id, u"u0"_s);
            EXPECT_EQ(user->roles, *row.roles);
        }
    }
    // Covers both rows, as the recorded requests are not cleared between them.
    EXPECT_TRUE(backEnd.requests("GET", kProfilePath).empty());
}

// A sign-out while the profile or its refresh is on the way wins: nothing is committed or stored, and the
// answer does not bring the user back (a late profile answer used to lift the latch and store the user again).
TEST_F(UserServiceProfileTest, ALogoutWhileTheProfileIsPendingCommitsNothing)
{
    const struct {
        const char *name;
        // Chooses which request is caught in flight. With true the profile answers 401 at once and
        // the refresh it causes is held; with false the profile itself is held.
        bool holdRefresh;
    } rows[] = {{"pendingRefresh", true}, {"pendingProfile", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        storeUser({{"id", "u0"}});
        storeTokens(adminToken);
        // Shared between the held answer and this test, which opens it once the sign-out has
        // begun.
        auto gate = std::make_shared<StandInGate>();
        StandInAnswer held = row.holdRefresh ? StandInAnswer::json(QByteArray::fromStdString(
                                 ordered_json {{"accessToken", token({{"sub", "7"}})}}.dump()))
                                             : StandInAnswer::json(R"({"id":"u1"})");
        held.gate = gate;
        if (row.holdRefresh) {
            backEnd.route("GET", kProfilePath, StandInAnswer::json("{}", 401));
            backEnd.route("POST", kRefreshTokenPath, held);
        } else {
            backEnd.route("GET", kProfilePath, held);
        }
        // Two services over one session: the sign-out comes from a different object than the one
        // that is waiting, so the reader has to notice it through the shared state.
        const auto reader = userService();
        const auto other = userService();
        QObject context;
        // Keeps the sign-out task alive beyond the callback that starts it, so it can be finished
        // after the read has returned.
        std::optional<QCoro::Task<>> logout;
        // Order matters here. A QCoro task starts running when it is called, so the sign-out is
        // under way before the gate lets the held answer through. Opening the gate first would
        // test a sign-out that follows a finished read.
        gate->whenReached(&context, [&] {
            logout.emplace(other->logout());
            gate->open();
        });

        EXPECT_EQ(run(reader->getCurrentUser()), std::nullopt);
        // Proves that the held request was really reached; without it the checks below could pass
        // although the two never overlapped.
        ASSERT_TRUE(logout);
        run(std::move(*logout));
        EXPECT_TRUE(reader->isSignedOut());
        EXPECT_EQ(runTask(session.clock, session.tokens.readToken()), std::nullopt);
        EXPECT_EQ(runTask(session.clock, session.tokens.readRefreshToken()), std::nullopt);
        EXPECT_EQ(storedUserText(), std::nullopt);
        runTask(session.clock, other->saveAuthToken(adminToken)); // signs in again for the next row
    }
}

TEST_F(UserServiceProfileTest, ReadsThePreferencesNormalised)
{
    storeTokens(adminToken);
    const struct {
        const char *name;
        StandInAnswer answer;
        // In settingsLifted, global_fontSize 20 is copied to the top level twice, under its own
        // name and without the prefix, while settings itself stays. A value already at the top is
        // not overwritten: 24 remains although settings says 30. Anything but a usable object
        // gives nullopt.
        std::optional<ordered_json> preferences;
    } rows[] = {
        {"settingsLifted", StandInAnswer::json(R"({"settings":{"global_fontSize":20}})"),
            ordered_json::parse(R"({"settings":{"global_fontSize":20},"global_fontSize":20,"fontSize":20})")},
        {"topLevelWins", StandInAnswer::json(R"({"fontSize":24,"settings":{"fontSize":30}})"),
            ordered_json::parse(R"({"fontSize":24,"settings":{"fontSize":30}})")},
        {"list", StandInAnswer::json("[]"), std::nullopt},
        {"htmlPage", htmlPage(), std::nullopt},
        {"notAllowed", StandInAnswer::json("{}", 405), std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("GET", kPreferencesPath, row.answer);
        EXPECT_EQ(run(userService()->getPreferences()), row.preferences);
    }
    EXPECT_EQ(backEnd.requests("GET", kPreferencesPath).back().queryValue(u"appType"_s), u"BookReading"_s);
}

TEST_F(UserServiceProfileTest, AnOlderServerGetsTheScriptOnTheProfile)
{
    storeTokens(adminToken);
    backEnd.route("PUT", kPreferencesPath, StandInAnswer::json("{}", 405));
    backEnd.route("PUT", kProfilePath, StandInAnswer::json(R"({"id":"u1","useZazeScript":true})"));
    const struct {
        const char *name;
        std::optional<bool> script;
        // The fallback sends the script choice and nothing else, so the font size does not reach
        // the profile. Without a script choice there is nothing to fall back with and no profile
        // request is made.
        std::optional<QByteArray> profileBody;
    } rows[] = {
        {"zaze", true, R"({"useZazeScript":true})"},
        {"cyrillic", false, R"({"useZazeScript":false})"},
        {"noChoice", std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.clearRequests();
        // The result is false even when the profile took the script, since the preferences as a
        // whole were not saved.
        EXPECT_FALSE(run(userService()->updatePreferences({.fontSize = 18, .useZazeScript = row.script})));
        const std::vector<StandInRequest> profiles = backEnd.requests("PUT", kProfilePath);
        ASSERT_EQ(profiles.size(), row.profileBody ? 1u : 0u);
        if (row.profileBody) {
            EXPECT_EQ(profiles.front().body, *row.profileBody);
        }
    }
    const StandInRequest put = backEnd.requests("PUT", kPreferencesPath).front();
    EXPECT_EQ(put.queryValue(u"appType"_s), u"BookReading"_s);
    // The size is written as a floating-point number, so 18 becomes 18.0. Requests were cleared
    // for each row, so this is the body from noChoice.
    EXPECT_TRUE(put.body.contains(R"("fontSize":18.0)"));
}

TEST_F(UserServiceProfileTest, PushesATrimmedVoiceOnlyForASignedInUser)
{
    backEnd.route("PUT", kPreferencesPath, StandInAnswer::json("{}", 204));
    const auto service = userService();
    storeTokens(adminToken);
    // A voice of blanks is refused locally, before the back end is contacted, although the user is
    // signed in.
    EXPECT_FALSE(run(service->updateTtsVoicePreference(u"   "_s)));
    EXPECT_TRUE(backEnd.requests().empty());

    EXPECT_TRUE(run(service->updateTtsVoicePreference(u"  Айгерім "_s)));
    // Compared as raw bytes, so key order and the unescaped Cyrillic letters are part of the
    // expectation.
    EXPECT_EQ(backEnd.requests("PUT", kPreferencesPath).front().body,
        R"({"appType":"BookReading","settings":{"ttsVoice":"Айгерім"}})");

    run(service->logout());
    EXPECT_FALSE(run(service->updateTtsVoicePreference(u"Айгерім"_s)));
    // Still the one request from the successful push: after the sign-out the call returns false
    // without sending.
    EXPECT_EQ(backEnd.requests("PUT", kPreferencesPath).size(), 1u);
}

TEST_F(UserServiceProfileTest, FavouritesAndLikesReadFailuresAsEmptyLists)
{
    storeTokens(adminToken);
    const struct {
        const char *name;
        StandInAnswer answer;
        ordered_json list;
        // Tells whether the failure is also written to the debug log. A 404 reads as nothing saved
        // yet and stays quiet; the other failures give the same empty list but leave a line.
        bool logged;
    } rows[] = {
        {"list", StandInAnswer::json(R"([{"id":1,"title":"Абай жолы"}])"),
            ordered_json::parse(R"([{"id":1,"title":"Абай жолы"}])"), false},
        {"missingIsQuiet", StandInAnswer::json("{}", 404), ordered_json::array(), false},
        {"serverError", StandInAnswer::json("[1]", 500), ordered_json::array(), true},
        {"object", StandInAnswer::json(R"({"items":[1]})"), ordered_json::array(), true},
        {"htmlPage", htmlPage(), ordered_json::array(), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("GET", u"/api/User/favorites"_s, row.answer);
        backEnd.route("GET", u"/api/User/likes"_s, row.answer);
        const auto service = userService();
        // Made anew for each row, so a line logged by an earlier row cannot satisfy this one.
        DebugLines lines;
        EXPECT_EQ(run(service->getFavorites()), row.list);
        EXPECT_EQ(lines.anyStartsWith(u"Error getting favorites: "_s), row.logged);
        EXPECT_EQ(run(service->getLikes()), row.list);
        EXPECT_EQ(lines.anyStartsWith(u"Error getting likes: "_s), row.logged);
    }
}

TEST_F(UserServiceProfileTest, TheQuotaIsAnObjectOrNoneAndLeavesTheSessionAlone)
{
    storeTokens(adminToken);
    const struct {
        const char *name;
        StandInAnswer answer;
        std::optional<ordered_json> usage;
    } rows[] = {
        {"object", StandInAnswer::json(R"({"dailyLimit":20,"remaining":5})"),
            ordered_json::parse(R"({"dailyLimit":20,"remaining":5})")},
        {"list", StandInAnswer::json("[]"), std::nullopt},
        {"unauthorized", StandInAnswer::json("{}", 401), std::nullopt},
        {"missing", StandInAnswer::json("{}", 404), std::nullopt},
        {"serverError", StandInAnswer::json("{}", 500), std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("GET", u"/api/rate-limit/deepseek"_s, row.answer);
        const auto service = userService();
        EXPECT_EQ(run(service->getDeepSeekUsage()), row.usage);
        // Includes the 401 row: a rejected quota request neither signs the user out nor starts a
        // refresh, unlike a rejected profile.
        EXPECT_FALSE(service->isSignedOut());
    }
    // Requests are never cleared in this test, so this speaks for the five rows together.
    EXPECT_TRUE(backEnd.requests("POST", kRefreshTokenPath).empty());
    EXPECT_EQ(runTask(session.clock, session.tokens.readToken()), adminToken);
}

TEST_F(UserServiceProfileTest, ARestrictedAccountReachesTheCallers)
{
    storeTokens(adminToken);
    for (const char *path : {"/api/User/favorites", "/api/User/likes", "/api/rate-limit/deepseek", "/api/User/profile",
             "/api/User/preferences"})
        backEnd.route("GET", QString::fromLatin1(path), StandInAnswer::json(kRestricted, 403));
    const auto service = userService();
    // These four calls let the restriction out to the caller instead of turning it into an empty
    // list or nullopt, which they do for other failures. The profile read comes last because it
    // swallows the exception.
    EXPECT_THROW(run(service->getPreferences()), AccountRestrictionException);
    EXPECT_THROW(run(service->getFavorites()), AccountRestrictionException);
    EXPECT_THROW(run(service->getLikes()), AccountRestrictionException);
    EXPECT_THROW(run(service->getDeepSeekUsage()), AccountRestrictionException);

    // A profile read that meets the restriction gives none and sets the latch.
    runPendingEvents(); // the revocation the first answer caused is announced
    storeTokens(adminToken);
    // The revocation left its record and the latch behind. Both are reset along with the tokens,
    // so that the latch checked at the end can only have been set by the profile read.
    runTask(session.clock, session.preferences->remove(AccountSecurityClient::kSessionRevokedKey));
    session.session.signedOut = false;
    EXPECT_EQ(run(service->getCurrentUser()), std::nullopt);
    EXPECT_TRUE(service->isSignedOut());
}

} // namespace
