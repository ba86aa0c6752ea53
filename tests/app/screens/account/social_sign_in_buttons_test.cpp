/*
 * Runs the Google and Apple buttons of both account screens through the real handler, with the
 * platform sign-ins and the server replaced by fakes. A press goes from the screen to the handler,
 * on to a fake platform, and for Google to the scripted login path; the outcome comes back as a
 * page result and a snack bar. Held answers keep a screen busy, or let it close while a sign-in is
 * still pending.
 */
#include "app/controllers/account/social_sign_in_handler.h"
#include "app/screens/account/login_screen.h"
#include "app/screens/account/register_screen.h"
#include "tests/app/screens/account/auth_screen_fixture.h"
#include "tests/support/fake_apple_sign_in.h"
#include "tests/support/fake_google_sign_in.h"
#include "tests/support/qstring_printer.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

const SocialSignInSetup kSocial {.googleEnabled = true, .appleEnabled = true, .googleClientId = u"web-id"_s};

// The screens' Google and Apple buttons run by the handler as the program wires it, over fake platforms.
class SocialSignInButtonsTest : public AuthScreenFixture {
protected:
    SocialSignInButtonsTest()
    {
        // A complete account and a successful server answer are the defaults, so a test that sets
        // up nothing else gets a working Google sign-in.
        google.account = GoogleSignInAccount {u"Айгерім"_s, u"a@b.kz"_s, u"id-token"_s, u"access-token"_s};
        fake.answer("POST", UserService::googleLoginPaths().front(),
            signedInAnswer(R"({"id":"7","username":"Айгерім","email":"a@b.kz"})"));
    }

    template<typename Screen>
    Screen *openWithButtons()
    {
        auto *screen = new Screen(withHandler());
        // Pushes the screen by hand because it needs the dependencies with the handler wired in.
        pageResult.emplace(navigator.pushForResult(screen));
        // Drops the value of an earlier page before events run, so that it cannot be taken for the
        // result of this one.
        closedWith.reset();
        settle();
        answerConfiguration(kSocial);
        return screen;
    }

    AuthScreenDependencies withHandler()
    {
        AuthScreenDependencies wired = dependencies();
        wired.socialSignIn = AuthScreenDependencies::socialSignInThrough(handler);
        return wired;
    }

    const SnackBar *bar() { return SnackBarHost::of(&navigator)->current(); }

    FakeGoogleSignIn google;
    FakeAppleSignIn apple {clock};
    // The Apple fake is a member, so the shared pointer gets a deleter that does nothing; an
    // ordinary one would delete an object it does not own. The handler is declared after both
    // fakes and is therefore destroyed before them.
    SocialSignInHandler handler {{clock, google.factory(), std::shared_ptr<AppleSignIn>(&apple, [](AppleSignIn *) {})}};
};

TEST_F(SocialSignInButtonsTest, GoogleSignInClosesEachScreenWithItsOwnSuccessSteps)
{
    const struct {
        const char *name;
        bool registration;
        QString snack;
    } rows[] = {
        {"signIn", false, u"Қош келдіңіз, Айгерім"_s},
        {"registration", true, u"Google арқылы тіркелу/кіру сәтті өтті"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.registration)
            openWithButtons<RegisterScreen>();
        else
            openWithButtons<LoginScreen>();
        press(element(row.registration ? u"register-google-button"_s : u"login-google-button"_s));
        settle();
        EXPECT_EQ(result(), QVariant(true));
        EXPECT_EQ(navigator.currentWidget(), root);
        EXPECT_EQ(snack(), row.snack);
        SnackBarHost::of(&navigator)->dismissCurrent();
    }
    // One platform sign-in for each row: neither screen may start the flow twice for a single
    // press.
    EXPECT_EQ(google.signIns, 2);
}

TEST_F(SocialSignInButtonsTest, TheAppleRetryOfferRunsTheButtonAgainUnlessTheScreenIsBusy)
{
    apple.available = false;
    auto *screen = openWithButtons<LoginScreen>();
    press(element(u"login-apple-button"_s));
    settle();
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->content().message, u"Бұл құрылғыда Apple арқылы кіру қолжетімсіз"_s);
    EXPECT_EQ(bar()->content().duration, std::chrono::milliseconds(6000));
    ASSERT_TRUE(bar()->content().action);
    EXPECT_EQ(bar()->content().action->label, u"Қайта көру"_s);
    // Copies the callback out of the bar, so it can still be called after that bar has been
    // replaced or dismissed.
    const std::function<void()> retry = bar()->content().action->onPressed;

    // While a Google sign-in holds the screen busy, the offer does nothing.
    FakeHttpAnswer held = FakeHttpAnswer::status(404);
    held.held = true;
    // The first answer waits and keeps the screen busy. Neither of the two brings a session, so
    // the screen stays open for the second retry.
    fake.answerSequence("POST", UserService::googleLoginPaths().front(), {held, FakeHttpAnswer::status(404)});
    press(element(u"login-google-button"_s));
    settle();
    ASSERT_TRUE(screen->isBusy());
    // Apple is made available before the first retry, so that being busy is the one thing left to
    // stop it. The cancellation then ends the later attempt without a sign-in.
    apple.available = true;
    apple.credentialFailure
        = std::make_exception_ptr(AppleAuthorizationError(AppleAuthorizationError::Code::canceled, {}));
    retry();
    settle();
    EXPECT_EQ(apple.credentialRequests, 0);

    fake.releaseHeld();
    settle();
    ASSERT_FALSE(screen->isBusy());
    retry();
    settle();
    // The same callback now gets through, and the cancelled request must release the screen again.
    EXPECT_EQ(apple.credentialRequests, 1);
    EXPECT_FALSE(screen->isBusy());
}

TEST_F(SocialSignInButtonsTest, ClosingWhileGoogleWaitsShowsNothing)
{
    // Holds a success, since a late success is what could wrongly greet the user or close a page
    // after the screen has gone.
    FakeHttpAnswer held = signedInAnswer(R"({"id":"7"})");
    held.held = true;
    fake.answer("POST", UserService::googleLoginPaths().front(), held);
    openWithButtons<LoginScreen>();
    press(element(u"login-google-button"_s));
    settle();
    press(element(u"auth-back-button"_s));
    settle();
    ASSERT_TRUE(result().has_value());
    EXPECT_FALSE(result()->isValid());

    fake.releaseHeld();
    settle();
    EXPECT_EQ(snack(), QString());
    EXPECT_EQ(navigator.currentWidget(), root);
}

} // namespace
