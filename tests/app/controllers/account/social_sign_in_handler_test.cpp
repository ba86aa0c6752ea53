/*
 * Runs the Google and Apple sign-in flows of SocialSignInHandler from the button press to the
 * screen callbacks, over fake pickers, a fake HTTP client and the fixture's clock. The fixture's
 * constructor scripts a successful sign-in for both providers, so a test changes just the answer
 * it is about. A flow test then builds a handler, runs its task to the end and reads the outcome
 * from RecordingScreen. The last test calls the handler's static text rules directly and needs no
 * fixture.
 */
#include "app/controllers/account/social_sign_in_handler.h"
#include "app/platform/sign_in/unavailable_apple_sign_in.h"
#include "app/services/account/user_service.h"
#include "engine/platform_exception.h"
#include "tests/support/captured_debug_output.h"
#include "tests/support/fake_apple_sign_in.h"
#include "tests/support/fake_google_sign_in.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kIdToken = u"google-id"_s;
const QString kAccessToken = u"google-access"_s;

// The screen as the handler sees it, recording what it was asked to show.
struct RecordingScreen {
    QList<bool> busy;
    QStringList infos;
    QStringList errors;
    QStringList retryOffers;
    // Stays empty until succeed runs, so it tells a finished sign-in from a stopped one.
    std::optional<UserModel> signedIn;
    // Read through stillShown at the time of asking, so a test can close the screen in the middle
    // of a flow.
    bool shown = true;

    // The callbacks capture this, so the RecordingScreen must stay at its address until the task
    // has ended. The registration flag comes from comparing addresses: texts has to point at the
    // object the accessor returns, as a copy of the registration texts would count as sign-in.
    SocialSignInHandler::Screen screen(std::shared_ptr<UserService> users, SocialSignInSetup setup,
        const SocialSignInScreenTexts *texts = &SocialSignInScreenTexts::signIn())
    {
        return {
            .texts = texts,
            .registration = texts == &SocialSignInScreenTexts::registration(),
            .users = std::move(users),
            .setup = std::move(setup),
            .stillShown = [this] { return shown; },
            // As the screens' own switch: only a change counts.
            .setBusy =
                [this](bool value) {
                    // An empty list counts as not busy. Calls of false, true, true, false are
                    // therefore recorded as {true, false}: the first false and the second true
                    // change nothing.
                    if (value != (!busy.isEmpty() && busy.last()))
                        busy << value;
                },
            .showInfo = [this](const QString &message) { infos << message; },
            .showError = [this](const QString &message) { errors << message; },
            .offerRetry = [this](const QString &message) { retryOffers << message; },
            .succeed = [this](const UserModel &user) { signedIn = user; },
        };
    }
};

// Both providers are on but googleClientId stays unset, so a Google flow with this setup asks the
// back end for the id.
SocialSignInSetup enabled()
{
    SocialSignInSetup setup;
    setup.googleEnabled = true;
    setup.appleEnabled = true;
    return setup;
}

class SocialSignInHandlerTest : public testing::Test, public SessionStandIn {
protected:
    SocialSignInHandlerTest()
    {
        // The login answer holds nothing but this token, so the user's id "7" is read from its sub
        // claim. JWT times are in seconds while the clock counts milliseconds: 1,000,000 ms gives
        // 1000 + 3600 = 4600, one hour ahead of the test's clock.
        m_session = unsignedJwt({{"sub", "7"}, {"username", "Айгерім"}, {"exp", clock.nowUtcMs() / 1000 + 3600}});
        const FakeHttpAnswer signedIn
            = FakeHttpAnswer::json(QByteArray::fromStdString(ordered_json {{"token", m_session}}.dump()));
        http.answer("POST", UserService::googleLoginPaths().front(), signedIn);
        http.answer("POST", UserService::kAppleLoginPath, signedIn);
        google.account = GoogleSignInAccount {u"Айгерім"_s, u"a@b.kz"_s, kIdToken, kAccessToken};
        // The blanks around the identity token are deliberate: the request body is later expected
        // to hold it trimmed.
        apple.credential = AppleIdCredential {u" apple-id "_s, u"code"_s, u"u1"_s, u"Ерлан"_s, u"Сәт"_s, {}};
    }

    // The fixture owns apple as a member, so the shared_ptr gets a deleter that does nothing; the
    // default one would delete an object that isn't on the heap. A handler made here must not
    // outlive the fixture. Passing platformApple replaces the fake.
    SocialSignInHandler handler(std::shared_ptr<AppleSignIn> platformApple = nullptr)
    {
        return SocialSignInHandler({clock, google.factory(),
            platformApple ? platformApple : std::shared_ptr<AppleSignIn>(&apple, [](AppleSignIn *) {})});
    }

    std::shared_ptr<UserService> users() { return userServiceOver(http); }

    // Parses the latest Apple login request. At least one must have been sent, so call it after
    // asserting that the sign-in succeeded.
    ordered_json appleBody() const
    {
        return ordered_json::parse(http.requests("POST", UserService::kAppleLoginPath).back().body.toStdString());
    }

    FakeHttpClient http;
    FakeGoogleSignIn google;
    // clock is inherited, and bases are constructed before members, so it is ready to be passed
    // here.
    FakeAppleSignIn apple {clock};
    RecordingScreen screen;
    QString m_session;
};

TEST_F(SocialSignInHandlerTest, GoogleSignsInWithTheConfiguredServerClientId)
{
    SocialSignInSetup setup = enabled();
    setup.googleClientId = u"web-id"_s;
    SocialSignInHandler social = handler();
    runTask(clock, social.signInWithGoogle(screen.screen(users(), setup)));
    ASSERT_TRUE(screen.signedIn);
    EXPECT_EQ(screen.signedIn->id, u"7"_s);
    EXPECT_EQ(screen.busy, (QList<bool> {true, false}));
    // An id from the setup makes the configuration request unnecessary.
    EXPECT_TRUE(http.requests("GET", UserService::kGoogleConfigPath).empty());
    // ASSERT rather than EXPECT, because the lines below index the first element.
    ASSERT_EQ(google.configs.size(), 1u);
    EXPECT_EQ(google.configs[0].clientId, std::nullopt);
    EXPECT_EQ(google.configs[0].serverClientId, u"web-id"_s);
    EXPECT_EQ(google.configs[0].scopes, (QStringList {u"email"_s, u"profile"_s}));
    EXPECT_EQ(google.signOuts, 1); // the picker always shows
}

TEST_F(SocialSignInHandlerTest, GoogleAsksTheBackEndForTheServerClientIdAndIgnoresPlaceholders)
{
    const struct {
        const char *name;
        // The second row's raw string needs the delimiter j: its text contains a closing
        // parenthesis followed by a quote, which would end a plain raw string early.
        QByteArray config;
        // nullopt means the answer was taken as no id at all. The picker is still opened then,
        // just without a server client id.
        std::optional<QString> serverClientId;
    } rows[] = {
        {"webId", R"({"webClientId":" web-id "})", u"web-id"_s},
        {"unexpandedVariable", R"j({"webClientId":"$(GOOGLE_WEB_CLIENT_ID)"})j", std::nullopt},
        {"sampleValue", R"({"webClientId":"your_client_id"})", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The fake is shared by the rows, so without this the count of one below would fail from
        // the second row on.
        google.configs.clear();
        http.answer("GET", UserService::kGoogleConfigPath, FakeHttpAnswer::json(row.config));
        SocialSignInHandler social = handler();
        runTask(clock, social.signInWithGoogle(screen.screen(users(), enabled())));
        ASSERT_EQ(google.configs.size(), 1u);
        EXPECT_EQ(google.configs[0].serverClientId, row.serverClientId);
    }
}

// A second press while the configuration request was out used to start a second flow: busy comes first now.
TEST_F(SocialSignInHandlerTest, GoogleIsBusyWhileTheServerClientIdIsFetched)
{
    FakeHttpAnswer held = FakeHttpAnswer::json(R"({"webClientId":"web-id"})");
    held.held = true;
    http.answer("GET", UserService::kGoogleConfigPath, held);
    SocialSignInHandler social = handler();
    // A QCoro task starts running when it is created, not when it is awaited. Running the pending
    // events then brings it to the held configuration request.
    QCoro::Task<> press = social.signInWithGoogle(screen.screen(users(), enabled()));
    runPendingEvents();
    EXPECT_EQ(http.heldCount(), 1);
    EXPECT_EQ(screen.busy, (QList<bool> {true}));
    // Busy has to be checked before this point, while the answer is still out. Afterwards the same
    // task is run to its end, which switches busy off.
    http.releaseHeld();
    runTask(clock, std::move(press));
    EXPECT_EQ(screen.busy, (QList<bool> {true, false}));
    EXPECT_TRUE(screen.signedIn);
}

TEST_F(SocialSignInHandlerTest, GoogleShowsWhyItStopped)
{
    const struct {
        const char *name;
        bool googleEnabled;
        // nullopt stands for a picker closed without a choice, which is shown as information and
        // not as an error.
        std::optional<GoogleSignInAccount> account;
        // Both platform rows carry the code sign_in_failed and differ only in the message, so it
        // is the text "Sign-in cancelled" that turns the failure into the stopped notice. The
        // other message is shown as an error, word for word.
        std::exception_ptr failure;
        // In the last row there is an access token but neither an ID token nor a server client id,
        // and the error then names the missing configuration. A blank ID token, as in noTokens,
        // counts as none.
        std::optional<QString> serverClientId;
        const SocialSignInScreenTexts *texts;
        QStringList infos;
        QStringList errors;
    } rows[] = {
        {"disabled", false, {}, nullptr, u"web"_s, &SocialSignInScreenTexts::signIn(),
            {u"Google арқылы кіру уақытша өшірілген"_s}, {}},
        {"pickerClosed", true, std::nullopt, nullptr, u"web"_s, &SocialSignInScreenTexts::signIn(),
            {u"Google арқылы кіру тоқтатылды"_s}, {}},
        {"pickerClosedOnRegistration", true, std::nullopt, nullptr, u"web"_s, &SocialSignInScreenTexts::registration(),
            {u"Google арқылы тіркелу тоқтатылды"_s}, {}},
        {"platformCancelled", true, {},
            std::make_exception_ptr(PlatformException(MethodError {"sign_in_failed", "Sign-in cancelled", {}})),
            u"web"_s, &SocialSignInScreenTexts::signIn(), {u"Google арқылы кіру тоқтатылды"_s}, {}},
        {"platformFailure", true, {},
            std::make_exception_ptr(PlatformException(MethodError {"sign_in_failed", "Браузер ашылмады", {}})),
            u"web"_s, &SocialSignInScreenTexts::signIn(), {}, {u"Браузер ашылмады"_s}},
        {"noTokens", true, GoogleSignInAccount {{}, u"a@b.kz"_s, u" "_s, {}}, nullptr, u"web"_s,
            &SocialSignInScreenTexts::signIn(), {}, {u"Google токені алынбады"_s}},
        {"noIdTokenNoServerId", true, GoogleSignInAccount {{}, u"a@b.kz"_s, {}, kAccessToken}, nullptr, std::nullopt,
            &SocialSignInScreenTexts::signIn(), {},
            {u"Google ID token алынбады. Backend үшін Google Web Client ID (server client id) баптау қажет."_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the lists left by the row before and sets shown back to true.
        screen = {};
        google.account = row.account;
        google.failure = row.failure;
        // Matters for the row without a client id: the flow asks the back end, gets 404 and goes
        // on without one.
        http.answer("GET", UserService::kGoogleConfigPath, FakeHttpAnswer::status(404));
        SocialSignInSetup setup = enabled();
        setup.googleEnabled = row.googleEnabled;
        setup.googleClientId = row.serverClientId;
        SocialSignInHandler social = handler();
        runTask(clock, social.signInWithGoogle(screen.screen(users(), setup, row.texts)));
        EXPECT_EQ(screen.infos, row.infos);
        EXPECT_EQ(screen.errors, row.errors);
        EXPECT_FALSE(screen.signedIn);
        // A disabled button is answered before busy is switched on, so nothing is recorded. The
        // other stops must all switch it off again.
        EXPECT_EQ(screen.busy, row.googleEnabled ? (QList<bool> {true, false}) : QList<bool> {});
    }
}

TEST_F(SocialSignInHandlerTest, AGoogleAnswerForAClosedScreenShowsNothing)
{
    FakeHttpAnswer held = FakeHttpAnswer::json(R"({"webClientId":"web-id"})");
    held.held = true;
    http.answer("GET", UserService::kGoogleConfigPath, held);
    SocialSignInHandler social = handler();
    QCoro::Task<> press = social.signInWithGoogle(screen.screen(users(), enabled()));
    runPendingEvents();
    // The screen closes after the request went out and before its answer arrives. No picker may
    // open after that, hence the zero sign-ins below.
    screen.shown = false;
    http.releaseHeld();
    runTask(clock, std::move(press));
    EXPECT_EQ(google.signIns, 0);
    EXPECT_TRUE(screen.infos.isEmpty() && screen.errors.isEmpty());
}

TEST_F(SocialSignInHandlerTest, AppleSignsInWithTheCredential)
{
    // Must exist before the flow runs, or the lines logged during it would be missed.
    CapturedDebugOutput debug;
    SocialSignInSetup setup = enabled();
    setup.appleWebClientId = u"web.apple"_s;
    apple.credential.givenName = u"   "_s; // a name of blanks: the family name alone
    SocialSignInHandler social = handler();
    runTask(clock, social.signInWithApple(screen.screen(users(), setup)));
    ASSERT_TRUE(screen.signedIn);
    EXPECT_EQ(screen.busy, (QList<bool> {true, false}));
    EXPECT_EQ(appleBody(),
        (ordered_json {{"provider", "apple"}, {"idToken", "apple-id"}, {"authorizationCode", "code"},
            {"userIdentifier", "u1"}, {"displayName", "Сәт"}, {"clientId", "web.apple"}}));
    EXPECT_EQ(debug.linesContaining(u"[AppleAuth][Login] UI navigation executed"_s).size(), 1);
    // The identity token is a credential and must not show up in the debug log.
    EXPECT_EQ(debug.linesContaining(u"apple-id"_s), QStringList());
}

TEST_F(SocialSignInHandlerTest, AppleOffersARetryWhenItCannotSignIn)
{
    FakeHttpAnswer silent = FakeHttpAnswer::json("{}");
    // A held answer doesn't arrive until releaseHeld, so the backEndSilent row can end only by the
    // handler's own timeout.
    silent.held = true;
    const struct {
        const char *name;
        // Changes one thing in fakes that otherwise allow the sign-in, so the row's outcome comes
        // from that change.
        std::function<void(FakeAppleSignIn &, FakeHttpClient &)> script;
        const SocialSignInScreenTexts *texts;
        QStringList retryOffers;
        // Zero means the flow stopped before reaching the back end.
        int requests;
        // Time passed on the test's clock. An availability check that takes 4 s is given up after
        // 3000 ms, and a silent back end after 45,000 ms; the other rows end without waiting.
        qint64 elapsedMs;
    } rows[] = {
        {"notAvailable", [](FakeAppleSignIn &a, FakeHttpClient &) { a.available = false; },
            &SocialSignInScreenTexts::signIn(), {u"Бұл құрылғыда Apple арқылы кіру қолжетімсіз"_s}, 0, 0},
        {"notAvailableOnRegistration", [](FakeAppleSignIn &a, FakeHttpClient &) { a.available = false; },
            &SocialSignInScreenTexts::registration(), {u"Бұл құрылғыда Apple арқылы тіркелу қолжетімсіз"_s}, 0, 0},
        {"slowAvailability", [](FakeAppleSignIn &a, FakeHttpClient &) { a.availabilityWait = 4s; },
            &SocialSignInScreenTexts::signIn(), {u"Apple сервисіне қосылу уақыты аяқталды."_s}, 0, 3000},
        {"availabilityFails",
            [](FakeAppleSignIn &a, FakeHttpClient &) {
                a.availabilityFailure = std::make_exception_ptr(std::runtime_error("x"));
            },
            &SocialSignInScreenTexts::signIn(), {u"Apple сервисі қолжетімсіз. Қайтадан көріңіз."_s}, 0, 0},
        {"blankIdentityToken", [](FakeAppleSignIn &a, FakeHttpClient &) { a.credential.identityToken = u"  "_s; },
            &SocialSignInScreenTexts::signIn(), {u"Apple токені алынбады"_s}, 0, 0},
        {"authorizationFailedSilently",
            [](FakeAppleSignIn &a, FakeHttpClient &) {
                a.credentialFailure
                    = std::make_exception_ptr(AppleAuthorizationError(AppleAuthorizationError::Code::failed, u" "_s));
            },
            &SocialSignInScreenTexts::registration(), {u"Apple арқылы тіркелу сәтсіз аяқталды"_s}, 0, 0},
        {"endpointMissing",
            [](FakeAppleSignIn &, FakeHttpClient &h) {
                h.answer("POST", UserService::kAppleLoginPath, FakeHttpAnswer::status(404));
            },
            &SocialSignInScreenTexts::signIn(), {u"Apple арқылы кіру сервисі бапталмаған"_s}, 1, 0},
        {"backEndSilent",
            [silent](FakeAppleSignIn &, FakeHttpClient &h) { h.answer("POST", UserService::kAppleLoginPath, silent); },
            &SocialSignInScreenTexts::signIn(),
            {u"Серверге қосылу уақыты аяқталды. Интернетті тексеріп, қайтадан көріңіз."_s}, 1, 45'000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh fakes for the row keep its script from leaking into the next one and start the
        // request count at zero. They are declared before the handler, which holds rowApple
        // without owning it, so they are destroyed after it.
        FakeHttpClient rowHttp;
        rowHttp.answer("POST", UserService::kAppleLoginPath, FakeHttpAnswer::json("{}"));
        FakeAppleSignIn rowApple(clock);
        rowApple.credential = apple.credential;
        row.script(rowApple, rowHttp);
        RecordingScreen recorded;
        SocialSignInHandler social(
            {clock, google.factory(), std::shared_ptr<AppleSignIn>(&rowApple, [](AppleSignIn *) {})});
        const qint64 start = clock.nowUtcMs();
        runTask(clock, social.signInWithApple(recorded.screen(userServiceOver(rowHttp), enabled(), row.texts)));
        EXPECT_EQ(recorded.retryOffers, row.retryOffers);
        EXPECT_EQ(int(rowHttp.requests().size()), row.requests);
        EXPECT_EQ(clock.nowUtcMs() - start, row.elapsedMs);
        EXPECT_FALSE(recorded.signedIn);
        // Busy may never have been switched on, but if it was, it must be off at the end so that
        // the retry can be pressed.
        EXPECT_TRUE(recorded.busy.isEmpty() || recorded.busy.last() == false);
        // Lets a request that outlasted the timeout finish while rowHttp and the recorded screen
        // still exist.
        rowHttp.releaseHeld();
        runPendingEvents();
    }
}

TEST_F(SocialSignInHandlerTest, AppleShowsNothingForACancelOrADisabledButtonBeyondItsText)
{
    // Code::canceled is the user's own choice, so even its message "x" is dropped and no retry is
    // offered. Busy still has to go on and off.
    apple.credentialFailure
        = std::make_exception_ptr(AppleAuthorizationError(AppleAuthorizationError::Code::canceled, u"x"_s));
    SocialSignInHandler social = handler();
    runTask(clock, social.signInWithApple(screen.screen(users(), enabled())));
    EXPECT_TRUE(screen.retryOffers.isEmpty() && screen.infos.isEmpty() && screen.errors.isEmpty());
    EXPECT_EQ(screen.busy, (QList<bool> {true, false}));

    SocialSignInSetup disabled = enabled();
    disabled.appleEnabled = false;
    runTask(clock, social.signInWithApple(screen.screen(users(), disabled)));
    EXPECT_EQ(screen.infos, QStringList {u"Apple арқылы кіру уақытша өшірілген"_s});
    // The one request is from the first press; the disabled one never reached the platform.
    EXPECT_EQ(apple.credentialRequests, 1);
}

TEST_F(SocialSignInHandlerTest, OnThisPlatformAppleIsNotAvailable)
{
    // Uses the real UnavailableAppleSignIn in place of the fake, and expects the same text as a
    // fake that reports itself unavailable.
    SocialSignInHandler social = handler(std::make_shared<UnavailableAppleSignIn>());
    runTask(clock, social.signInWithApple(screen.screen(users(), enabled())));
    EXPECT_EQ(screen.retryOffers, QStringList {u"Бұл құрылғыда Apple арқылы кіру қолжетімсіз"_s});
}

TEST(SocialSignInHandlerRules, TellsACancelFromAFailureAndBuildsTheFullName)
{
    // Letter case doesn't matter and both English spellings count, as do the abort, interrupt and
    // Kazakh wordings. The text is streamed so that a failure names the sample.
    for (const QString &text :
        {u"Sign-in CANCELED"_s, u"was cancelled"_s, u"aborted"_s, u"Interrupted"_s, u"Кіру токтатылды"_s})
        EXPECT_TRUE(SocialSignInHandler::isCanceledGoogleLogin(text)) << text.toStdString();
    EXPECT_FALSE(SocialSignInHandler::isCanceledGoogleLogin(u"Google токені алынбады"_s));

    // The parts are trimmed and joined by one space, and a blank part leaves no stray space
    // behind. With no name at all the result is nullopt, not an empty string.
    EXPECT_EQ(SocialSignInHandler::fullName(u" Ерлан "_s, u" Сәт"_s), u"Ерлан Сәт"_s);
    EXPECT_EQ(SocialSignInHandler::fullName(u"  "_s, u"Сәт"_s), u"Сәт"_s);
    EXPECT_EQ(SocialSignInHandler::fullName(std::nullopt, std::nullopt), std::nullopt);
}

} // namespace
