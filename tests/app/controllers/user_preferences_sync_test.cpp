/*
 * Drives UserPreferencesSync over a fake HTTP client and a fake clock, so token refreshes, late
 * answers and disposal happen in a fixed order without a network. The fixture supplies the
 * session: a test signs in, scripts answers by method and path, runs a call to its end with
 * runTask, then looks at the result and at the requests the fake recorded. Answers marked as held
 * stop a call halfway, which lets a test dispose the sync at a chosen moment and then release the
 * server. Two static helpers, which shape the payload read and the body written, are also tested
 * without any server.
 */
#include "app/config/api_config.h"
#include "app/controllers/user_preferences_sync.h"
#include "app/services/account/user_service.h"
#include "app/storage/memory_store.h"
#include "app/storage/token_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The path carries no query: the read goes out with appType=BookReading and is still answered
// under this key.
const QString kPreferences = u"/api/User/preferences"_s;
const QString kProfile = u"/api/User/profile"_s;

class UserPreferencesSyncTest : public testing::Test, public SessionStandIn {
protected:
    // Uses the fixture's shared client. Tests that hold answers or need clean request counts for
    // each row build a client of their own instead.
    UserPreferencesSync make() { return UserPreferencesSync(userServiceOver(fake)); }
    // Ends once the server holds a request back.
    QCoro::Task<> untilHeld(FakeHttpClient &server)
    {
        // The delay suspends this task, so the call under test can move on between two looks at
        // the counter. If no answer is ever held, the loop does not end.
        while (server.heldCount() == 0)
            co_await clock.delay(1ms);
    }

    FakeHttpClient fake;
};

TEST_F(UserPreferencesSyncTest, ReadsTheObjectOfTheSignedInUserOnly)
{
    fake.answer("GET", kPreferences, FakeHttpAnswer::json(R"({"fontSize":22,"settings":{"isDarkMode":true}})"));
    UserPreferencesSync sync = make();
    EXPECT_FALSE(runTask(clock, sync.isLoggedIn()));
    EXPECT_EQ(runTask(clock, sync.getPreferences()), std::nullopt);
    // Without a session the read must stop before the network; an empty result alone would not
    // show that.
    EXPECT_TRUE(fake.requests().empty());

    signIn();
    EXPECT_TRUE(runTask(clock, sync.isLoggedIn()));
    // isDarkMode exists only inside settings in the answer; the sync copies it to the top level,
    // behind the keys that were already there, and leaves settings intact.
    EXPECT_EQ(runTask(clock, sync.getPreferences()),
        ordered_json::parse(R"({"fontSize":22,"settings":{"isDarkMode":true},"isDarkMode":true})"));
    const HttpRequest &request = fake.requests().back();
    EXPECT_EQ(request.url.query(), u"appType=BookReading"_s);
    EXPECT_TRUE(request.headers.value("Authorization").value_or(QByteArray()).startsWith("Bearer "));

    // All of these give the same empty result, so a caller cannot tell a broken answer from absent
    // preferences. A 200 is not enough: the HTML page and the list fail because the body must be a
    // JSON object.
    const struct {
        const char *name;
        FakeHttpAnswer answer;
    } refusals[] = {
        {"htmlPage", FakeHttpAnswer::status(200, "<html><body>proxy</body></html>", {{"Content-Type", "text/html"}})},
        {"list", FakeHttpAnswer::json("[1,2]")},
        {"serverError", FakeHttpAnswer::json("{}", 500)},
        {"missing", FakeHttpAnswer::status(404)},
    };
    for (const auto &row : refusals) {
        SCOPED_TRACE(row.name);
        // Replaces the answer set before for the same route; the session and the sync carry over
        // from row to row.
        fake.answer("GET", kPreferences, row.answer);
        EXPECT_EQ(runTask(clock, sync.getPreferences()), std::nullopt);
    }
}

TEST_F(UserPreferencesSyncTest, ARefusedReadIsRepeatedOnceWithARefreshedToken)
{
    // The exp claim counts seconds while the clock gives milliseconds, hence the division; the
    // token stays valid for two hours of fake time.
    const QString fresh = unsignedJwt({{"sub", "7"}, {"exp", clock.nowUtcMs() / 1000 + 7200}});
    const struct {
        const char *name;
        FakeHttpAnswer refresh;
        // Also decides the expected number of reads: a value means the 401 and its repeat, two in
        // all, and none means the first read was the last.
        std::optional<ordered_json> answer;
    } rows[] = {
        {"refreshed",
            FakeHttpAnswer::json(
                QByteArray::fromStdString(ordered_json {{"accessToken", fresh}, {"refreshToken", "r2"}}.dump())),
            ordered_json {{"fontSize", 22}}},
        {"refreshRefused", FakeHttpAnswer::json("{}", 401), std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Gives each row the same starting session, whatever the previous row's refresh did to the
        // stored tokens.
        signIn();
        FakeHttpClient server;
        // The second answer is reached only if the refresh succeeds; after a refused refresh it
        // stays unused.
        server.answerSequence(
            "GET", kPreferences, {FakeHttpAnswer::json("{}", 401), FakeHttpAnswer::json(R"({"fontSize":22})")});
        // Both refresh routes reply alike, so the row does not depend on which of them is asked.
        server.answer("POST", u"/api/Auth/refresh-token"_s, row.refresh);
        server.answer("POST", u"/api/Auth/refresh"_s, row.refresh);
        UserPreferencesSync sync(userServiceOver(server));
        EXPECT_EQ(runTask(clock, sync.getPreferences()), row.answer);
        EXPECT_EQ(server.requests("GET", kPreferences).size(), row.answer ? 2u : 1u);
        EXPECT_TRUE(runTask(clock, tokens.readToken()).has_value()); // a refused refresh keeps the session
    }
}

// Fixed fault: a sync disposed while its headers waited on a token refresh sent through the closed client.
TEST_F(UserPreferencesSyncTest, ASyncDisposedWhileItsTokenIsRefreshedSendsNothing)
{
    // The refresh itself would succeed. Only the disposal can therefore explain why no preferences
    // request follows.
    FakeHttpAnswer refreshed = FakeHttpAnswer::json(QByteArray::fromStdString(
        ordered_json {{"accessToken", unsignedJwt({{"sub", "7"}, {"exp", clock.nowUtcMs() / 1000 + 7200}})}}.dump()));
    refreshed.held = true;
    // Reduces both calls to a bool so that one loop can drive them. The coroutine keeps only a
    // reference to the sync, which must outlive the returned task.
    const struct {
        const char *name;
        std::function<QCoro::Task<bool>(UserPreferencesSync &)> call;
    } rows[] = {
        {"read",
            [](UserPreferencesSync &sync) -> QCoro::Task<bool> {
                QCoro::Task<std::optional<ordered_json>> reading = sync.getPreferences();
                const std::optional<ordered_json> answer = co_await std::move(reading);
                co_return answer.has_value();
            }},
        {"push", [](UserPreferencesSync &sync) { return sync.updatePreferences({}); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        signIn(10s); // runs out within the skew: the headers wait for a refresh
        // Declared before the sync and the call, so it is destroyed after both of them.
        FakeHttpClient server;
        server.answer("POST", u"/api/Auth/refresh-token"_s, refreshed);
        UserPreferencesSync sync(userServiceOver(server));
        // A QCoro task starts at once and runs to its first suspension, so the call is already
        // under way before the clock is driven.
        QCoro::Task<bool> call = row.call(sync);
        // Disposing earlier would miss the case under test: the refresh has to be on its way and
        // unanswered at that moment.
        runTask(clock, untilHeld(server));
        sync.dispose();
        // Must follow the disposal: the call then wakes with a fresh token but a disposed sync,
        // and has to end with false.
        server.releaseHeld();
        EXPECT_FALSE(runTask(clock, std::move(call)));
        EXPECT_TRUE(server.requests("GET", kPreferences).empty());
        EXPECT_TRUE(server.requests("PUT", kPreferences).empty());
    }
}

TEST_F(UserPreferencesSyncTest, ASyncDisposedWhileTheServerAnswersStillEndsItsCall)
{
    // The default session needs no refresh here, so the request held back is the read or the push
    // itself, unlike in the test before.
    signIn();
    FakeHttpAnswer preferences = FakeHttpAnswer::json(R"({"fontSize":20})");
    preferences.held = true;
    // An empty 204 counts as stored, so the push is expected to give true.
    FakeHttpAnswer stored = FakeHttpAnswer::status(204);
    stored.held = true;
    const struct {
        const char *name;
        std::function<QCoro::Task<bool>(UserPreferencesSync &)> call;
    } rows[] = {
        {"read",
            [](UserPreferencesSync &sync) -> QCoro::Task<bool> {
                QCoro::Task<std::optional<ordered_json>> reading = sync.getPreferences();
                const std::optional<ordered_json> answer = co_await std::move(reading);
                // The default of 0 keeps an object without fontSize from passing; the held body
                // must really have arrived.
                co_return answer && answer->value("fontSize", 0) == 20;
            }},
        {"push", [](UserPreferencesSync &sync) { return sync.updatePreferences({}); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeHttpClient server;
        server.answer("GET", kPreferences, preferences);
        server.answer("PUT", kPreferences, stored);
        UserPreferencesSync sync(userServiceOver(server));
        QCoro::Task<bool> call = row.call(sync);
        runTask(clock, untilHeld(server));
        sync.dispose(); // the client stays open for the call already sent
        server.releaseHeld();
        EXPECT_TRUE(runTask(clock, std::move(call)));
    }
}

TEST(UserPreferencesPayload, LiftsTheSettingsWhereTheTopLevelHasNoValue)
{
    // A value from settings rises to the top level and also fills its other name: global_fontSize
    // 20 gives fontSize 20 as well. An existing top-level value wins, so 24 stays against 30, but
    // null counts as absent. The script flag is the exception: true in settings replaces false at
    // the top. Settings that are not an object leave the payload unchanged.
    const struct {
        const char *name;
        const char *payload;
        const char *normalized;
    } rows[] = {
        {"lifted", R"({"settings":{"global_fontSize":20}})",
            R"({"settings":{"global_fontSize":20},"global_fontSize":20,"fontSize":20})"},
        {"topLevelKept", R"({"fontSize":24,"settings":{"fontSize":30}})",
            R"({"fontSize":24,"settings":{"fontSize":30}})"},
        {"scriptOfSettingsWins", R"({"useZazeScript":false,"settings":{"zaze_script":true}})",
            R"({"useZazeScript":true,"settings":{"zaze_script":true},"zaze_script":true})"},
        {"nullFilledFromAnotherName", R"({"isDarkMode":null,"settings":{"darkMode":true}})",
            R"({"isDarkMode":true,"settings":{"darkMode":true},"darkMode":true})"},
        {"noSettings", R"({"settings":[1]})", R"({"settings":[1]})"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UserPreferencesSync::normalizePreferencesPayload(ordered_json::parse(row.payload)),
            ordered_json::parse(row.normalized));
    }
}

TEST_F(UserPreferencesSyncTest, PushesEveryValueUnderBothNamesAndTheScriptToTheProfileOfAnOlderServer)
{
    signIn();
    UserPreferencesSync sync = make();
    // The colour is expected in the body as the unsigned decimal 4279310375, which is 0xFF111827.
    const PreferencesSync::Update update {
        .backgroundColor = 0xFF111827, .isDarkMode = true, .useZazeScript = true, .fontSize = 18, .lineHeight = 1.5};
    // Only a server that lacks the route leads to the profile: 405 here and 404 in the next test,
    // but not 500. Even then the push reports false, because the preferences themselves were not
    // stored. The 405 row must stay in the table, since the profile body checked below comes from
    // it.
    const struct {
        const char *name;
        int status;
        bool stored;
        bool profileSent;
    } rows[] = {{"ok", 200, true, false}, {"noContent", 204, true, false}, {"refused", 500, false, false},
        {"olderServer", 405, false, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fake.answer("PUT", kPreferences, FakeHttpAnswer::status(row.status));
        fake.answer("PUT", kProfile, FakeHttpAnswer::json("{}"));
        // The fake keeps the requests of earlier rows, so only the difference belongs to this one.
        const size_t profilesBefore = fake.requests("PUT", kProfile).size();
        EXPECT_EQ(runTask(clock, sync.updatePreferences(update)), row.stored);
        EXPECT_EQ(fake.requests("PUT", kProfile).size() - profilesBefore, row.profileSent ? 1u : 0u);
    }
    // Compared as text, so key order and number form count: 18 goes out as 18.0. Most values pair
    // a plain name with a global_ one, while the script pairs useZazeScript with zazeScript. The
    // direction rtl follows from the script being on and is written at both levels.
    EXPECT_EQ(fake.requests("PUT", kPreferences).back().body,
        R"({"appType":"BookReading","useZazeScript":true,"textDirection":"rtl","settings":{"useZazeScript":true,)"
        R"("zazeScript":true,"fontSize":18.0,"global_fontSize":18.0,"lineHeight":1.5,"global_lineHeight":1.5,)"
        R"("isDarkMode":true,"global_isDarkMode":true,"backgroundColor":4279310375,)"
        R"("global_backgroundColor":4279310375,"textDirection":"rtl"}})");
    // The fallback carries the script flag alone; font, spacing and colours are not sent to the
    // profile.
    EXPECT_EQ(fake.requests("PUT", kProfile).back().body, R"({"useZazeScript":true})");

    // Without a script choice neither the flag nor a direction goes out.
    const ordered_json body = UserPreferencesSync::preferencesBody({});
    EXPECT_FALSE(body.contains("useZazeScript"));
    EXPECT_FALSE(body["settings"].contains("textDirection"));
}

TEST_F(UserPreferencesSyncTest, TheProfileAnswerOfAnOlderServerBecomesTheStoredUser)
{
    signIn();
    UserPreferencesSync sync = make();
    fake.answer("PUT", kPreferences, FakeHttpAnswer::status(404));
    // The rows that store nothing come first, because the stored user is not cleared between rows.
    // The refused row has a valid user as its body, which shows that the status is checked as well
    // as the content.
    const struct {
        const char *name;
        FakeHttpAnswer profile;
        std::optional<QString> stored;
    } rows[] = {
        {"refused", FakeHttpAnswer::status(500, R"({"id":"u1","useZazeScript":true})"), std::nullopt},
        {"notJson", FakeHttpAnswer::status(200, "<html>"), std::nullopt},
        {"notAnObject", FakeHttpAnswer::json("[1]"), std::nullopt},
        {"user", FakeHttpAnswer::json(R"({"id":"u1","username":"Арман","useZazeScript":true})"), u"u1"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fake.answer("PUT", kProfile, row.profile);
        // False in every row, even when the profile was accepted and its user stored.
        EXPECT_FALSE(runTask(clock, sync.updatePreferences({.useZazeScript = true})));
        const std::optional<QString> text = preferences->getString(AccountSecurityClient::kUserDataKey);
        EXPECT_EQ(text.has_value(), row.stored.has_value());
        // A failed EXPECT does not end the test, so a missing value must be skipped before it is
        // dereferenced below.
        if (!text || !row.stored)
            continue;
        // Read back through the model, so the check does not depend on the key order of the stored
        // text.
        const UserModel user = UserModel::fromJson(*json::parse(text->toStdString()));
        EXPECT_EQ(user.id, row.stored);
        EXPECT_EQ(user.username, u"Арман"_s);
        EXPECT_EQ(user.useZazeScript, true);
    }
}

} // namespace
