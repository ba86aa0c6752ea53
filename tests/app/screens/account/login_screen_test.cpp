/*
 * Drives the sign-in screen from the outside: a test opens it, supplies or withholds the social
 * sign-in configuration, fills fields and presses buttons by object name, and then reads what is
 * shown, sent and returned. The configuration arrives separately from the opening, so its order
 * relative to typing and closing is part of what is tested. Server answers are scripted before the
 * press that needs them, and a held answer keeps a request pending until it is released. The
 * screen's outcome has three forms: nothing while it is open, an invalid value when it is left,
 * and true after a sign-in.
 */
#include "app/screens/account/login_screen.h"
#include "app/screens/account/register_screen.h"
#include "app/widgets/account/social_buttons_row.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "tests/app/screens/account/auth_screen_fixture.h"
#include "tests/support/qstring_printer.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// The fullest configuration. Tests that need fewer ways build their own setup, where the flags
// they leave out keep their defaults.
const SocialSignInSetup kAllWays {.googleEnabled = true, .appleEnabled = true, .whatsappEnabled = true};

class LoginScreenTest : public AuthScreenFixture {
protected:
    // Reads the source text rather than the shown one, so the comparison does not depend on the
    // script setting.
    QString heading() const { return element<ZazeText>(u"login-heading"_s)->sourceText(); }
    // Collects the labels of the visible info chips in the order of the widget tree. The tests
    // compare whole lists, so a chip that is added, missing or moved makes them fail.
    QStringList chips() const
    {
        QStringList labels;
        // The chip has no meta-object of its own: every widget is looked at.
        for (const QWidget *widget : navigator.findChildren<QWidget *>()) {
            const auto *chip = dynamic_cast<const AppInfoChip *>(widget);
            // Visibility is taken relative to the navigator, so a chip hidden by the screen is
            // skipped whether or not the window itself is on display.
            if (chip != nullptr && chip->isVisibleTo(&navigator))
                labels << chip->label();
        }
        return labels;
    }
    // The vertical place of a widget in the form.
    int top(const QString &key) const { return element(key)->mapTo(element(u"login-form"_s), QPoint()).y(); }
    // Finds the label named after the field, for example "login-username-field-error", and gives
    // an empty string while it is hidden. A message left in a hidden label thus counts as no
    // error.
    QString fieldError(const QString &key) const
    {
        const auto *label = element<QLabel>(key + u"-error"_s);
        return label->isVisibleTo(&navigator) ? label->text() : QString();
    }
    void submit() { press(element(u"login-submit-button"_s)); }
};

TEST_F(LoginScreenTest, OutsideTheRegionOnlyThePasswordFormIsOffered)
{
    open<LoginScreen>();
    // Before the answer and after the region's "no" alike.
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "regionSaidNo" : "waiting");
        // The first round runs with the answer still outstanding and the second after an empty
        // one; both must show the same form, so nothing flickers in for readers who get no other
        // way.
        if (answered)
            answerConfiguration(std::nullopt);
        EXPECT_EQ(heading(), u"Логин және құпиясөз"_s);
        EXPECT_FALSE(shown(u"login-auth-method-selector"_s));
        EXPECT_FALSE(shown(u"login-social-buttons"_s));
        EXPECT_EQ(chips(), QStringList({u"Қауіпсіз кіру"_s, u"Жылдам бастау"_s}));
        EXPECT_TRUE(shown(u"login-username-field"_s));
    }
}

TEST_F(LoginScreenTest, WithEveryWayWhatsAppIsPreselectedAndTheSocialButtonsFollowIt)
{
    auto *screen = open<LoginScreen>();
    answerConfiguration(kAllWays);

    EXPECT_EQ(screen->mode(), SignInMode::WhatsApp);
    EXPECT_EQ(heading(), u"Кіру тәсілін таңдаңыз"_s);
    EXPECT_TRUE(shown(u"login-auth-method-selector"_s));
    EXPECT_TRUE(element<QPushButton>(u"login-auth-method-selector-whatsapp"_s)->isChecked());
    EXPECT_EQ(chips(), QStringList({u"Қауіпсіз кіру"_s, u"WhatsApp / Google / Apple"_s, u"Жылдам бастау"_s}));
    EXPECT_TRUE(shown(u"whatsapp-auth-panel"_s));
    EXPECT_FALSE(shown(u"login-username-field"_s));
    // The order checks below are worth something only if the divider is really shown, hence the
    // hard stop.
    ASSERT_TRUE(shown(u"login-social-divider"_s));
    // Vertical positions grow downwards, so the smaller value is the higher widget: panel,
    // divider, buttons.
    EXPECT_LT(top(u"whatsapp-auth-panel"_s), top(u"login-social-divider"_s));
    EXPECT_LT(top(u"login-social-divider"_s), top(u"login-social-buttons"_s));
    EXPECT_TRUE(shown(u"login-google-button"_s));
    EXPECT_TRUE(shown(u"login-apple-button"_s));

    // The reader switches to the password form: buttons first, then "Немесе қолмен кіру".
    press(element(u"login-auth-method-selector-password"_s));
    EXPECT_EQ(screen->mode(), SignInMode::Password);
    EXPECT_TRUE(shown(u"login-username-field"_s));
    // The order is reversed compared with the WhatsApp form: the social buttons now stand above
    // the divider that introduces the manual fields.
    EXPECT_LT(top(u"login-social-buttons"_s), top(u"login-manual-divider"_s));
}

TEST_F(LoginScreenTest, AConfigurationArrivingLateNeverOverridesTheReader)
{
    // Either field counts as the reader having begun, and a single blank is enough. A check on
    // trimmed text would miss the second row.
    const struct {
        const char *name;
        QString field;
        QString typed;
    } rows[] = {
        {"typedAName", u"login-username-field"_s, u"asel"_s},
        {"typedOnlyABlank", u"login-password-field"_s, u" "_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        social = {};
        auto *screen = open<LoginScreen>();
        // The typing has to come before the answer. In the other order WhatsApp would be
        // preselected, as the test above shows.
        type(element<QLineEdit>(row.field), row.typed);
        answerConfiguration(kAllWays);
        EXPECT_EQ(screen->mode(), SignInMode::Password);
        EXPECT_TRUE(shown(u"login-auth-method-selector"_s)); // offered, not forced
        EXPECT_TRUE(element<QPushButton>(u"login-auth-method-selector-password"_s)->isChecked());
        EXPECT_TRUE(shown(u"login-username-field"_s));
        navigator.pop(screen);
        settle();
    }
}

TEST_F(LoginScreenTest, AppleAloneShowsItsButtonAboveTheManualDivider)
{
    open<LoginScreen>();
    answerConfiguration(SocialSignInSetup {.appleEnabled = true});

    EXPECT_EQ(heading(), u"Кіру тәсілін таңдаңыз"_s);
    EXPECT_FALSE(shown(u"login-auth-method-selector"_s));
    EXPECT_FALSE(shown(u"login-google-button"_s));
    EXPECT_TRUE(shown(u"login-apple-button"_s));
    EXPECT_TRUE(shown(u"login-manual-divider"_s));
    EXPECT_LT(top(u"login-apple-button"_s), top(u"login-manual-divider"_s));
    EXPECT_LT(top(u"login-manual-divider"_s), top(u"login-username-field"_s));
    EXPECT_EQ(chips(), QStringList({u"Қауіпсіз кіру"_s, u"Apple"_s, u"Жылдам бастау"_s}));

    // The button hands the flow the screen's service and configuration.
    press(element(u"login-apple-button"_s));
    // Stops here if nothing was handed over, because front() needs a non-empty container.
    ASSERT_EQ(socialRequests.size(), 1u);
    EXPECT_EQ(socialRequests.front().provider, SocialProvider::Apple);
    EXPECT_EQ(socialRequests.front().screen, AuthScreenKind::SignIn);
    EXPECT_TRUE(socialRequests.front().setup.appleEnabled);
}

TEST_F(LoginScreenTest, TheSocialButtonsShareARowFrom430)
{
    QWidget host;
    // 430 and 429 pin both sides of the boundary: at 430 the buttons share a row, one pixel less
    // stacks them. 600 and 320 check widths well away from it.
    const struct {
        int width;
        bool sideBySide;
    } rows[] = {{430, true}, {429, false}, {600, true}, {320, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.width);
        auto *buttons = new SocialButtonsRow(u"t"_s, {u"Google"_s, u"Apple"_s}, nullptr, nullptr, &host);
        buttons->setWays(true, true);
        host.show();
        buttons->show();
        // The height depends on the width, because stacked buttons need more of it. It is asked
        // for the width under test before the layout runs.
        buttons->resize(row.width, buttons->heightForWidth(row.width));
        runPendingEvents();
        const QWidget *google = buttons->findChild<QWidget *>(u"t-google-button"_s);
        const QWidget *apple = buttons->findChild<QWidget *>(u"t-apple-button"_s);
        EXPECT_EQ(buttons->sideBySide(), row.sideBySide);
        EXPECT_EQ(google->y() == apple->y(), row.sideBySide);
        if (row.sideBySide) {
            EXPECT_EQ(google->width(), apple->width()); // equal parts
            // right() is the last pixel inside a rectangle, so one more is taken off to get the
            // gap. With 430 pixels split into 209 + 12 + 209, Google ends at 208 and Apple starts
            // at 221: 221 - 208 - 1 = 12.
            EXPECT_EQ(apple->x() - google->geometry().right() - 1, 12);
        } else {
            EXPECT_EQ(apple->y() - google->geometry().bottom() - 1, 12);
        }
        // Deleting the row also takes it out of the host's children, so the host does not delete
        // it a second time and the next width starts with a new widget.
        delete buttons;
    }
}

TEST_F(LoginScreenTest, ThePasswordIsCheckedAndSentExactlyAsTyped)
{
    open<LoginScreen>();
    answerConfiguration(std::nullopt);
    // Five characters fall one short of the minimum of six and leave the name without an error.
    // With both fields empty each gets its own message, so the check does not stop at the first
    // fault.
    const struct {
        const char *name;
        QString username;
        QString password;
        QString usernameError;
        QString passwordError;
    } refused[] = {
        {"fiveCharacters", u"asel"_s, u"12345"_s, {}, u"Құпиясөз кемі 6 таңбадан тұруы керек"_s},
        {"empty", {}, {}, u"Пайдаланушы атын енгізіңіз"_s, u"Құпиясөзді енгізіңіз"_s},
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.name);
        element<QLineEdit>(u"login-username-field"_s)->setText(row.username);
        element<QLineEdit>(u"login-password-field"_s)->setText(row.password);
        submit();
        settle();
        EXPECT_EQ(fieldError(u"login-username-field"_s), row.usernameError);
        EXPECT_EQ(fieldError(u"login-password-field"_s), row.passwordError);
    }
    // Counted over both refused rows: a form with an error must not reach the server at all.
    EXPECT_TRUE(fake.requests().empty());

    // Six blanks pass; a name of blanks goes as an empty name.
    fake.answer("POST", UserService::kLoginPath, FakeHttpAnswer::status(401));
    element<QLineEdit>(u"login-username-field"_s)->setText(u"  "_s);
    element<QLineEdit>(u"login-password-field"_s)->setText(u"      "_s);
    submit();
    settle();
    EXPECT_EQ(fieldError(u"login-password-field"_s), QString());
    // The two fields are treated differently. The name typed as two blanks is trimmed to nothing,
    // while the password keeps its six blanks, since blanks may be a real part of it.
    EXPECT_EQ(sentBody(UserService::kLoginPath), (ordered_json {{"Username", ""}, {"Password", "      "}}));
    EXPECT_EQ(snack(), u"Invalid username or password"_s);
    EXPECT_EQ(result(), std::nullopt); // still open, fields kept
    EXPECT_EQ(element<QLineEdit>(u"login-password-field"_s)->text(), u"      "_s);
}

TEST_F(LoginScreenTest, ASignInClosesWithTrueAndGreetsOnThePageBelow)
{
    // The greeting takes the user name, then the email if there is no name, and the fixed text of
    // the last row if the answer holds neither.
    const struct {
        const char *name;
        const char *user;
        QString greeting;
    } rows[] = {
        {"byName", R"({"id":"7","username":"Асель","email":"a@b.kz"})", u"Қош келдіңіз, Асель"_s},
        {"byEmail", R"({"id":"7","email":"a@b.kz"})", u"Қош келдіңіз, a@b.kz"_s},
        {"neither", R"({"id":"7"})", u"Қош келдіңіз, 未登录"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fake.answer("POST", UserService::kLoginPath, signedInAnswer(row.user));
        QPointer<LoginScreen> screen = open<LoginScreen>();
        element<QLineEdit>(u"login-username-field"_s)->setText(u"asel"_s);
        element<QLineEdit>(u"login-password-field"_s)->setText(u"secret1"_s);
        submit();
        settle();
        // The screen hands back true and closes itself, so the root page is current again. The
        // greeting is read from the navigator's snack bar, which outlives the screen.
        EXPECT_EQ(result(), QVariant(true));
        EXPECT_EQ(navigator.currentWidget(), root);
        EXPECT_EQ(snack(), row.greeting);
        // Clears the greeting so the next row cannot pass on the message of this one.
        SnackBarHost::of(&navigator)->dismissCurrent();
    }
}

TEST_F(LoginScreenTest, BusyLocksEveryButtonUntilTheAnswer)
{
    FakeHttpAnswer held = FakeHttpAnswer::status(401);
    // The request goes out, but its answer waits for releaseHeld(). That keeps the screen in its
    // busy state long enough to be examined.
    held.held = true;
    fake.answer("POST", UserService::kLoginPath, held);
    auto *screen = open<LoginScreen>();
    answerConfiguration(SocialSignInSetup {.googleEnabled = true, .appleEnabled = true});
    element<QLineEdit>(u"login-username-field"_s)->setText(u"asel"_s);
    element<QLineEdit>(u"login-password-field"_s)->setText(u"secret1"_s);
    submit();
    settle();

    EXPECT_TRUE(screen->isBusy());
    // The submit button is judged by isActive(), whereas the other buttons in the loop below are
    // judged by isEnabled().
    EXPECT_FALSE(element<GradientButton>(u"login-submit-button"_s)->isActive());
    // The Google button shows the loading text although the pending request is a password sign-in,
    // because the busy state belongs to the whole screen.
    EXPECT_EQ(element<QPushButton>(u"login-google-button"_s)->text(), u"Жүктелуде..."_s);
    for (const QString &key :
        {u"login-google-button"_s, u"login-apple-button"_s, u"login-register-link"_s, u"login-guest-button"_s})
        EXPECT_FALSE(element(key)->isEnabled()) << key.toStdString();
    submit(); // a second press does nothing
    settle();
    // Counts the requests rather than looking at the button, which proves that the second press
    // sent nothing.
    EXPECT_EQ(fake.requests("POST", UserService::kLoginPath).size(), 1u);

    // The released 401 ends the attempt without closing the screen, so the buttons and their usual
    // texts must come back.
    fake.releaseHeld();
    settle();
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(element(u"login-guest-button"_s)->isEnabled());
    EXPECT_EQ(element<QPushButton>(u"login-google-button"_s)->text(), u"Google арқылы кіру/тіркелу"_s);
}

TEST_F(LoginScreenTest, TheGuestLeavesWithoutAResultAndIsToldOnThePageBelow)
{
    open<LoginScreen>();
    press(element(u"login-guest-button"_s));
    settle();
    // A closed page has a result even when it gives no value: the optional is filled, but the
    // QVariant inside is invalid. An empty optional would mean that the page is still open.
    ASSERT_TRUE(result().has_value());
    EXPECT_FALSE(result()->isValid());
    EXPECT_EQ(navigator.currentWidget(), root);
    EXPECT_EQ(snack(), u"Қонақ режимінде жалғастырасыз"_s);
}

TEST_F(LoginScreenTest, ClosingWhileASignInWaitsChangesNothing)
{
    // The pending answer is a successful one on purpose. If the closed screen still acted on it, a
    // greeting would appear or the navigator would change.
    FakeHttpAnswer held = signedInAnswer(R"({"id":"7","username":"asel"})");
    held.held = true;
    fake.answer("POST", UserService::kLoginPath, held);
    open<LoginScreen>();
    element<QLineEdit>(u"login-username-field"_s)->setText(u"asel"_s);
    element<QLineEdit>(u"login-password-field"_s)->setText(u"secret1"_s);
    submit();
    settle();
    press(element(u"auth-back-button"_s)); // the corner's close button
    settle();
    ASSERT_TRUE(result().has_value());
    EXPECT_FALSE(result()->isValid());

    fake.releaseHeld();
    settle();
    EXPECT_EQ(snack(), QString());
    EXPECT_EQ(navigator.currentWidget(), root);
    // One page means just the root: the late answer neither removed a further page nor added one.
    EXPECT_EQ(navigator.count(), 1);
}

TEST_F(LoginScreenTest, AConfigurationArrivingAfterTheScreenClosedIsIgnored)
{
    // The guarded pointer turns null when the screen is destroyed, which lets the test ask about
    // it after closing without touching freed memory.
    QPointer<LoginScreen> screen = open<LoginScreen>();
    navigator.maybePop();
    answerConfiguration(kAllWays);
    EXPECT_TRUE(screen.isNull());
    // One load belongs to the opening; neither closing nor the late answer may start another.
    EXPECT_EQ(social.loads, 1);
}

TEST_F(LoginScreenTest, HintsAndMessagesFollowTheScript)
{
    settings.zaze = true;
    open<LoginScreen>();
    // Submitting the empty form is what brings up the error messages that are compared below.
    submit();
    settle();
    const auto *field = element<QLineEdit>(u"login-username-field"_s);
    // The expected text is produced by the same transformer from the Cyrillic original, so the
    // test follows the conversion rules instead of holding a copy of their output.
    EXPECT_EQ(field->placeholderText(), ZazeTextTransformer::transformText(u"Пайдаланушы атыңызды енгізіңіз"_s, true));
    EXPECT_EQ(fieldError(u"login-username-field"_s),
        ZazeTextTransformer::transformText(u"Пайдаланушы атын енгізіңіз"_s, true));
    EXPECT_TRUE(ZazeTextTransformer::containsZazeScript(fieldError(u"login-password-field"_s)));
}

TEST_F(LoginScreenTest, TheLegalDocumentsOpenFromUnderTheForm)
{
    open<LoginScreen>();
    EXPECT_EQ(element<QPushButton>(u"auth-privacy-link"_s)->text(), u"Құпиялылық саясаты"_s);
    EXPECT_EQ(element<QPushButton>(u"auth-terms-link"_s)->text(), u"Қолдану шарттары"_s);
    press(element(u"auth-privacy-link"_s));
    press(element(u"auth-terms-link"_s));
    // Presses are recorded in order by the fixture. The form stays open after the first one, so
    // the second link can be pressed straight away.
    EXPECT_EQ(legalOpened, (std::vector {LegalDocumentType::privacyPolicy, LegalDocumentType::termsOfUse}));
}

} // namespace
