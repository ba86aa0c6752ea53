/*
 * Tests the registration form, from checks on single fields to the way its outcome reaches the
 * sign-in page that opened it. Tests fill all four fields in one go and submit, then read the
 * field errors, the request body, the snack bar and the navigator's current page. Registering and
 * getting a session are two separate requests, so the scripted answers cover the register path and
 * the login path independently. Where several cases run in one test, the message is dismissed or
 * the page is popped before the next case begins.
 */
#include "app/screens/account/login_screen.h"
#include "app/screens/account/register_screen.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/app/screens/account/auth_screen_fixture.h"
#include "tests/support/qstring_printer.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

const QString kRegisterPath = u"/api/Auth/register"_s;

class RegisterScreenTest : public AuthScreenFixture {
protected:
    // Overwrites all four fields, so nothing from an earlier row survives and one open screen can
    // serve a whole table.
    void fill(const QString &username, const QString &email, const QString &password, const QString &confirmation)
    {
        element<QLineEdit>(u"register-username-field"_s)->setText(username);
        element<QLineEdit>(u"register-email-field"_s)->setText(email);
        element<QLineEdit>(u"register-password-field"_s)->setText(password);
        element<QLineEdit>(u"register-confirm-field"_s)->setText(confirmation);
    }
    // Gives the message only while the field's error label is visible; a hidden label reads as an
    // empty string.
    QString fieldError(const QString &key) const
    {
        const auto *label = element<QLabel>(key + u"-error"_s);
        return label->isVisibleTo(&navigator) ? label->text() : QString();
    }
    // Waits after the press, so the errors or the server's answer are already in place when the
    // caller looks.
    void submit()
    {
        press(element(u"register-submit-button"_s));
        settle();
    }
};

TEST_F(RegisterScreenTest, TheFieldsAreCheckedBeforeAnythingIsSent)
{
    open<RegisterScreen>();
    // Each row breaks one rule and leaves the other fields acceptable. "  ab  " has six characters
    // but two after trimming, which is under the minimum of three, and three blanks count as no
    // name at all. Passwords are compared untrimmed, so "secret1 " with its trailing blank does
    // not match "secret1". An empty email is no fault.
    const struct {
        const char *name;
        QString username, email, password, confirmation;
        QString field;
        QString message;
    } rows[] = {
        {"twoLettersInBlanks", u"  ab  "_s, {}, u"secret1"_s, u"secret1"_s, u"register-username-field"_s,
            u"Пайдаланушы аты кемі 3 таңба болуы керек"_s},
        {"blankName", u"   "_s, {}, u"secret1"_s, u"secret1"_s, u"register-username-field"_s,
            u"Пайдаланушы атын енгізіңіз"_s},
        {"noDotAfterAt", u"asel"_s, u"a@b"_s, u"secret1"_s, u"secret1"_s, u"register-email-field"_s,
            u"Электрондық пошта форматы қате"_s},
        {"blankInAddress", u"asel"_s, u"a b@c.kz"_s, u"secret1"_s, u"secret1"_s, u"register-email-field"_s,
            u"Электрондық пошта форматы қате"_s},
        {"secondAt", u"asel"_s, u"a@b@c.kz"_s, u"secret1"_s, u"secret1"_s, u"register-email-field"_s,
            u"Электрондық пошта форматы қате"_s},
        {"shortPassword", u"asel"_s, {}, u"12345"_s, u"12345"_s, u"register-password-field"_s,
            u"Құпиясөз кемі 6 таңбадан тұруы керек"_s},
        {"confirmationWithTrailingBlank", u"asel"_s, {}, u"secret1"_s, u"secret1 "_s, u"register-confirm-field"_s,
            u"Құпиясөздер сәйкес келмейді"_s},
        {"noConfirmation", u"asel"_s, {}, u"secret1"_s, {}, u"register-confirm-field"_s, u"Құпиясөзді растаңыз"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fill(row.username, row.email, row.password, row.confirmation);
        submit();
        // Checks the field that the row is about; its message must replace the one from the
        // previous row.
        EXPECT_EQ(fieldError(row.field), row.message);
    }
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(RegisterScreenTest, ABlankEmailIsAcceptedAndNotSent)
{
    // The refusal keeps the form open with no session, so the same screen can send both rows.
    fake.answer("POST", kRegisterPath, FakeHttpAnswer::status(409));
    open<RegisterScreen>();
    const struct {
        const char *name;
        QString email;
        std::optional<std::string> sent;
    } rows[] = {{"blanks", u"   "_s, std::nullopt}, {"address", u" a@b.kz "_s, "a@b.kz"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Name and email have blanks around them that must be gone in the request, while the eight
        // characters of " secret " must arrive unchanged.
        fill(u" asel "_s, row.email, u" secret "_s, u" secret "_s);
        submit();
        EXPECT_EQ(fieldError(u"register-email-field"_s), QString());
        const ordered_json body = sentBody(kRegisterPath);
        EXPECT_EQ(body.value("username", ""), "asel");
        EXPECT_EQ(body.value("password", ""), " secret "); // as typed
        // A missing key becomes an empty optional. The first row therefore demands that "email" is
        // left out altogether; sending it as "" would fail.
        EXPECT_EQ(body.contains("email") ? std::optional(body["email"].get<std::string>()) : std::nullopt, row.sent);
        EXPECT_EQ(snack(), u"Бұл логин немесе email бұрын тіркелген"_s);
        SnackBarHost::of(&navigator)->dismissCurrent();
    }
}

// Opened from the sign-in screen: the registration's outcome decides whether the sign-in page stays.
TEST_F(RegisterScreenTest, FromTheSignInScreenOnlyASessionClosesBothPages)
{
    const struct {
        const char *name;
        std::vector<FakeHttpAnswer> logins;
        QString snackText;
        bool signInOpen;
    } rows[] = {
        {"noSession", {FakeHttpAnswer::status(401)}, u"Тіркелу аяқталды. Енді аккаунтыңызбен кіріңіз"_s, true},
        {"signedIn", {signedInAnswer(R"({"id":"7","username":"asel"})")}, u"Тіркелу сәтті аяқталды"_s, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The 204 reports success without a body and so brings no user. Whether a session follows
        // is decided by the login answer scripted next.
        fake.answer("POST", kRegisterPath, FakeHttpAnswer::status(204));
        fake.answerSequence("POST", UserService::kLoginPath, row.logins);
        // A guarded pointer is needed because the second row destroys this page before the
        // comparison below; it then reads as null and cannot equal the current page.
        QPointer<LoginScreen> login = open<LoginScreen>();
        press(element(u"login-register-link"_s));
        settle();
        // Makes sure the link really put the registration on top before its fields are looked up.
        ASSERT_NE(qobject_cast<RegisterScreen *>(navigator.currentWidget()), nullptr);
        fill(u"asel"_s, {}, u"secret1"_s, u"secret1"_s);
        submit();

        EXPECT_EQ(snack(), row.snackText);
        EXPECT_EQ(navigator.currentWidget() == login.data(), row.signInOpen);
        // Without a session the registration closes alone and the sign-in page waits, still
        // without a result. With one, true passes through to the sign-in page too and both close.
        if (row.signInOpen) {
            EXPECT_EQ(result(), std::nullopt);
            // The first row leaves the sign-in page open. Popping it gives the second row the bare
            // root to start from.
            navigator.pop(login);
            settle();
        } else {
            EXPECT_EQ(result(), QVariant(true));
            EXPECT_EQ(navigator.currentWidget(), root);
        }
        SnackBarHost::of(&navigator)->dismissCurrent();
    }
}

TEST_F(RegisterScreenTest, TheNotesAndTheSelectorFollowTheConfiguration)
{
    // Google alone changes the note but brings no selector, since the form stays the one manual
    // way. WhatsApp is a second way to register, so it brings the selector as well.
    const struct {
        const char *name;
        std::optional<SocialSignInSetup> setup;
        QString note;
        bool selector;
    } rows[] = {
        {"none", std::nullopt, u"Тіркелу үшін төмендегі мәліметтерді толтырыңыз."_s, false},
        {"social", SocialSignInSetup {.googleEnabled = true},
            u"Төмендегі мәліметтерді толтырыңыз немесе әлеуметтік аккаунтпен жылдам кіріңіз."_s, false},
        {"whatsApp", SocialSignInSetup {.whatsappEnabled = true},
            u"WhatsApp растау кодымен жылдам тіркеліңіз немесе төмендегі деректерді толтырыңыз."_s, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each row with an unanswered configuration, so the screen cannot show the note of
        // the row before.
        social = {};
        auto *screen = open<RegisterScreen>();
        answerConfiguration(row.setup);
        EXPECT_EQ(element<ZazeText>(u"register-heading"_s)->sourceText(), u"Жаңа аккаунт ашу"_s);
        EXPECT_EQ(element<ZazeText>(u"register-heading-note"_s)->sourceText(), row.note);
        EXPECT_EQ(shown(u"register-auth-method-selector"_s), row.selector);
        EXPECT_EQ(shown(u"whatsapp-auth-panel"_s), row.selector); // WhatsApp preselected
        // The guest entry belongs to the sign-in screen and must not turn up here under any
        // configuration.
        EXPECT_FALSE(shown(u"login-guest-button"_s));
        navigator.pop(screen);
        settle();
    }
}

TEST_F(RegisterScreenTest, TheSignInLinkLeavesWithoutAResult)
{
    open<RegisterScreen>();
    press(element(u"register-sign-in-link"_s));
    settle();
    // The page has closed, which fills the optional, but it handed back no value, so the page
    // below cannot take it for a sign-in.
    ASSERT_TRUE(result().has_value());
    EXPECT_FALSE(result()->isValid());
}

} // namespace
