/*
 * Checks which sign-in buttons, starting mode and client ids are offered, from the detected
 * country down to single switch values. The loader looks at the region first, then asks the
 * server's switchboard, and returns no setup when social sign-in is not available. Tests go
 * through the loader, through UserService directly, or straight to the small parsing functions.
 * Most of them need a country routed before the loader runs, because without one the region check
 * ends it early.
 */
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/social_auth_settings.h"
#include "app/services/account/social_sign_in_setup.h"
#include "app/services/account/user_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSocialConfigPath = u"/api/Auth/social-config"_s;

class SocialSignInSetupTest : public testing::Test, public AccountStandIn {
protected:
    // Leaves out the loader's optional source of the program's own Google client id, so the Google
    // button here follows the switchboard alone. The picked-mode flag goes in as a callback, as
    // the loader expects.
    std::optional<SocialSignInSetup> load(bool userPickedMode = false)
    {
        std::shared_ptr<UserService> users = userService();
        return run(loadSocialSignInSetup(users, [userPickedMode] { return userPickedMode; }));
    }
};

TEST_F(SocialSignInSetupTest, WhereTheCountryIsChinaOrUnknownOnlyThePasswordFormIsOffered)
{
    // WhatsApp is switched on here, so an empty result can only come from the region check.
    backEnd.route("GET", kSocialConfigPath, StandInAnswer::json(R"({"whatsappEnabled":true})"));
    const struct {
        const char *name;
        std::optional<QString> country;
    } rows[] = {{"china", u"CN"_s}, {"detectionFailed", std::nullopt}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.routeNetworkEndpoints(row.country);
        EXPECT_EQ(load(), std::nullopt);
        EXPECT_FALSE(run(userService()->canUseSocialAuthInCurrentRegion()));
    }
    // The region is settled before the switchboard is asked, so in both rows no such request may
    // go out.
    EXPECT_TRUE(backEnd.requests("GET", kSocialConfigPath).empty());
    EXPECT_FALSE(backEnd.requests("GET", u"/json"_s).empty()); // the geo-IP service was asked too
}

TEST_F(SocialSignInSetupTest, TheSwitchboardDecidesTheButtonsTheModeAndTheClientIds)
{
    backEnd.routeNetworkEndpoints(u"KZ"_s);
    // Switches may be words, numbers or text with spaces and capitals. Where one is missing, null
    // or unknown, or the reply is a 404 or not an object, Google and Apple default to on and
    // WhatsApp to off. With WhatsApp on, the form opens in that mode unless the user already
    // picked one. Client ids are trimmed and lose a "Bearer " prefix, and the text "null" counts
    // as none.
    const struct {
        const char *name;
        // The placeholder row's raw string needs its own delimiter, since the JSON contains a
        // closing bracket followed by a quote, which would end a plain one.
        StandInAnswer answer;
        bool userPickedMode;
        // Fields a row does not name keep the struct's defaults, so a row also checks that nothing
        // else was set.
        SocialSignInSetup setup;
    } rows[] = {
        {"wordsAndNumbers", StandInAnswer::json(R"({"googleEnabled":"0","appleEnabled":"yes","whatsAppEnabled":1})"),
            false,
            {.googleEnabled = false, .appleEnabled = true, .whatsappEnabled = true, .mode = SignInMode::WhatsApp}},
        {"userPickedTheMode", StandInAnswer::json(R"({"whatsappEnabled":" TRUE "})"), true,
            {.googleEnabled = true, .appleEnabled = true, .whatsappEnabled = true, .mode = SignInMode::Password}},
        {"unknownWordFallsBack", StandInAnswer::json(R"({"googleEnabled":"maybe","appleEnabled":null})"), false,
            {.googleEnabled = true, .appleEnabled = true}},
        {"notFound", StandInAnswer::json(R"({"googleEnabled":false})", 404), false,
            {.googleEnabled = true, .appleEnabled = true}},
        {"notAnObject", StandInAnswer::json(R"([false])"), false, {.googleEnabled = true, .appleEnabled = true}},
        {"clientIds",
            StandInAnswer::json(R"({"googleWebClientId":" 123-abc.apps.googleusercontent.com ",)"
                                R"("AppleWebClientId":"Bearer kz.zelmora.web","appleRedirectUri":"null"})"),
            false,
            {.googleEnabled = true,
                .appleEnabled = true,
                .googleClientId = u"123-abc.apps.googleusercontent.com"_s,
                .appleWebClientId = u"kz.zelmora.web"_s}},
        {"placeholderClientId", StandInAnswer::json(R"j({"googleWebClientId":"$(GOOGLE_WEB_CLIENT_ID)"})j"), false,
            {.googleEnabled = true, .appleEnabled = true}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("GET", kSocialConfigPath, row.answer);
        EXPECT_EQ(load(row.userPickedMode), row.setup);
    }
}

// Fixed fault: without the program's own Google client id the button showed and every sign-in failed.
TEST_F(SocialSignInSetupTest, GoogleIsOfferedOnlyWithTheProgramsOwnClientId)
{
    backEnd.routeNetworkEndpoints(u"KZ"_s);
    // The server switches both buttons on, so only the program's own id can turn Google off; Apple
    // must not be affected.
    backEnd.route("GET", kSocialConfigPath, StandInAnswer::json(R"({"googleEnabled":true,"appleEnabled":true})"));
    const struct {
        const char *name;
        std::optional<QString> own;
        bool google;
    } rows[] = {{"configured", u"42-x.apps.googleusercontent.com"_s, true}, {"none", std::nullopt, false},
        {"blank", u"  "_s, false}, {"unexpandedPlaceholder", u"$(GOOGLE_IOS_CLIENT_ID)"_s, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Captured by value below. A lambda coroutine reads its captures through the closure
        // object, so the callable has to stay alive until its task is finished.
        const std::optional<QString> own = row.own;
        const std::optional<SocialSignInSetup> setup = run(loadSocialSignInSetup(
            userService(), [] { return false; }, [own]() -> QCoro::Task<std::optional<QString>> { co_return own; }));
        // Ends the test here if no setup came back, because the checks below dereference it.
        ASSERT_TRUE(setup);
        EXPECT_EQ(setup->googleEnabled, row.google);
        EXPECT_TRUE(setup->appleEnabled);
    }
}

TEST_F(SocialSignInSetupTest, TheSwitchboardIsAskedWithoutTheSession)
{
    // A session exists on purpose: the missing headers then show that it was left out, not that
    // there was none to send.
    storeTokens(token({{"sub", "7"}}));
    backEnd.route("GET", kSocialConfigPath, StandInAnswer::json(R"({"appleEnabled":false})"));
    const std::optional<SocialAuthConfig> config = run(userService()->fetchSocialAuthConfig());
    ASSERT_TRUE(config);
    // False is not the default for Apple, so this proves that the reply was read.
    EXPECT_FALSE(config->appleEnabled);
    const StandInRequest sent = backEnd.requests("GET", kSocialConfigPath).front();
    EXPECT_EQ(sent.headers.value("Accept"), "application/json");
    EXPECT_FALSE(sent.headers.contains("Authorization"));
    EXPECT_FALSE(sent.headers.contains("X-Device-ID"));
}

// The restriction has signed the user out already; the loader leaves the buttons off and the program runs on.
TEST_F(SocialSignInSetupTest, ARestrictedAccountLeavesTheButtonsOff)
{
    // A country that allows social sign-in is routed, so the empty result comes from the
    // restriction and not from the region. A 403 with this code is handled unlike the 404 above,
    // which still gives the default buttons.
    backEnd.routeNetworkEndpoints(u"KZ"_s);
    backEnd.route("GET", kSocialConfigPath, StandInAnswer::json(R"({"code":"DEVICE_ACCOUNT_LIMIT"})", 403));
    EXPECT_THROW(run(userService()->fetchSocialAuthConfig()), AccountRestrictionException);
    EXPECT_EQ(load(), std::nullopt);
}

TEST(SocialSignInSwitches, ReadsSwitchesAndClientIds)
{
    // In the rows with a readable value the fallback is the opposite of the expected result, so a
    // fallback used by mistake fails. Absent, null, blank, unknown words and objects take the
    // fallback; any nonzero number, even 0.5, is on.
    const struct {
        const char *name;
        std::optional<ordered_json> value;
        bool fallback;
        bool expected;
    } switches[] = {
        {"absent", std::nullopt, true, true},
        {"null", ordered_json(), true, true},
        {"boolean", false, true, false},
        {"zero", 0, true, false},
        {"fraction", 0.5, false, true},
        {"yes", " Yes ", false, true},
        {"no", "NO", true, false},
        {"one", "1", false, true},
        {"blank", "  ", true, true},
        {"unknown", "enabled", false, false},
        {"object", ordered_json::object(), true, true},
    };
    for (const auto &row : switches) {
        SCOPED_TRACE(row.name);
        // A null pointer stands for a key that is absent, as distinct from a JSON null. Otherwise
        // the pointer leads into the row, which outlives the call.
        EXPECT_EQ(SocialAuthSettings::toBool(row.value ? &*row.value : nullptr, row.fallback), row.expected);
    }

    // Besides blanks and "$(...)" placeholders, ids with leftover template names are refused, also
    // where the name does not start the text.
    const struct {
        std::optional<QString> id;
        std::optional<QString> sanitized;
    } ids[] = {
        {u" 42-abc.apps.googleusercontent.com "_s, u"42-abc.apps.googleusercontent.com"_s},
        {u"$(GOOGLE_CLIENT)"_s, std::nullopt},
        {u"x-GOOGLE_IOS_CLIENT_ID"_s, std::nullopt},
        {u"x-your_client_id"_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &row : ids) {
        SCOPED_TRACE(row.id.value_or(u"<none>"_s).toStdString());
        EXPECT_EQ(sanitizeGoogleClientId(row.id), row.sanitized);
    }
}

} // namespace
