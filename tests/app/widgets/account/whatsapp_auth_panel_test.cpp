/*
 * Drives the two-step WhatsApp sign-in panel through its own widgets: a phone number asks for a
 * code, then the code, with a name for new accounts, is verified. Requests go to a fake HTTP
 * client and time comes from a clock the tests move by hand, so countdowns and replies happen only
 * when a test lets them. The fixture records the busy signals and the signed-in user that the
 * panel reports through its callbacks. Tests reach step two either by a real code request or by
 * handing the panel a challenge directly.
 */
#include "app/services/account/user_service.h"
#include "app/widgets/account/whatsapp_auth_panel.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/captured_debug_output.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kRequestCode = u"/api/Auth/whatsapp/request-code"_s;
const QString kVerify = u"/api/Auth/whatsapp/verify"_s;

// Sends the press and release straight to the widget, so it works on hidden widgets too. The fatal
// assertion leaves only this helper, not the test that called it.
void press(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent down(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent up(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &down);
    QApplication::sendEvent(widget, &up);
}

// Only the key press is sent. Unlike setText, it passes through the field's key handling, as real
// typing does.
void typeKey(QWidget *field, Qt::Key key, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &down);
}

// The extra members are pasted in before the closing brace, so a non-empty string must begin with
// a comma.
FakeHttpAnswer challengeAnswer(const char *extra = "")
{
    return FakeHttpAnswer::json(
        QByteArray(R"({"challengeId":"c1","phoneNumber":"+77071234567")") + extra + QByteArray("}"));
}

// The sign-in screen's part of the picture: a window holding the panel over a user service on the fake transport.
class WhatsAppAuthPanelTest : public testing::Test, public SessionStandIn {
protected:
    WhatsAppAuthPanelTest()
    {
        // The snack bar clock is shared by the whole program, so the destructor must put the real
        // one back before other tests run.
        SnackBarHost::setClock(&clock);
        window.resize(420, 760);
        panel = new WhatsAppAuthPanel(
            *service, clock, [this](const UserModel &user) { signedIn = user; },
            [this](bool value) { busy.append(value); }, &window);
        window.show();
    }
    ~WhatsAppAuthPanelTest() override { SnackBarHost::setClock(&programClock()); }

    // Neither the number nor the code reached a log line.
    void TearDown() override
    {
        // The phone number is searched without its country prefix, so it would be found after
        // either +7 or 8. This runs after each test of the fixture, while the captured output is
        // still there.
        for (const QString &secret : {u"7071234567"_s, u"482913"_s})
            EXPECT_EQ(debug.linesContaining(secret), QStringList()) << secret.toStdString();
    }

    // Runs what is ready now without moving the clock.
    void settle()
    {
        // One step of an asynchronous chain may queue the next, so timers due now and pending
        // events are run for a fixed number of rounds. Advancing by zero leaves countdowns where
        // they are.
        for (int i = 0; i < 50; ++i) {
            clock.advance(0us);
            runPendingEvents();
        }
    }

    template<typename T = QWidget>
    T *element(const QString &key) const
    {
        // Gives null when no child has that name and type. Hidden children are found as well,
        // which is why shown() is a separate question.
        return panel->findChild<T *>(key);
    }
    // Visibility is asked relative to the window, so the answer depends on the panel's own hiding
    // and not on whether the window itself is on screen.
    bool shown(const QString &key) const { return element(key) && element(key)->isVisibleTo(&window); }

    // Step 2 for the number, by a real code request answered with the reply's extra members.
    void requestCode(const char *extra)
    {
        fake.answer("POST", kRequestCode, challengeAnswer(extra));
        element<QLineEdit>(u"whatsapp-phone-field"_s)->setText(u"8 707 123 45 67"_s);
        press(element(u"whatsapp-send-code-button"_s));
        settle();
    }

    QString resendText() const { return element<QPushButton>(u"whatsapp-resend-button"_s)->text(); }
    bool resendEnabled() const { return element<QPushButton>(u"whatsapp-resend-button"_s)->isEnabled(); }
    // An error box that is hidden reads as an empty string, whatever text it may still hold.
    QString errorText() const
    {
        return shown(u"whatsapp-error-box"_s) ? element<ZazeText>(u"whatsapp-error-text"_s)->sourceText() : QString();
    }
    QString snack()
    {
        const SnackBar *bar = SnackBarHost::of(&window)->current();
        return bar != nullptr ? bar->content().message : QString();
    }

    CapturedDebugOutput debug;
    FakeHttpClient fake;
    std::unique_ptr<UserService> service = userServiceOver(fake);
    // Declared after the service and the fake client, so it is destroyed before them, and the
    // panel it owns goes while the objects it uses still exist.
    QWidget window;
    // Becomes null when the panel is deleted, which lets a test remove it halfway and see that a
    // new one is needed.
    QPointer<WhatsAppAuthPanel> panel;
    QList<bool> busy;
    std::optional<UserModel> signedIn;
};

// Setting the text is enough to update the helper line. A number that cannot be recognised gets
// the same hint as an empty field, so the helper alone reports no error.
TEST_F(WhatsAppAuthPanelTest, StepOneSaysWhetherTheNumberIsRecognised)
{
    auto *field = element<QLineEdit>(u"whatsapp-phone-field"_s);
    auto *helper = element<QLabel>(u"whatsapp-phone-helper"_s);
    const struct {
        const char *name;
        QString typed;
        QString helper;
    } rows[] = {
        {"empty", {}, u"+7, 8 немесе бірден 707... деп жазыңыз — автоматты танылады"_s},
        {"local", u"707 123 45 67"_s, u"Танылды: +7 707 123 45 67"_s},
        {"foreign", u"+442079460000"_s, u"Танылды: +442079460000"_s},
        {"notANumber", u"6071234567"_s, u"+7, 8 немесе бірден 707... деп жазыңыз — автоматты танылады"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        field->setText(row.typed);
        EXPECT_EQ(helper->text(), row.helper);
    }

    // An unreadable number is refused in the error box, which typing clears.
    press(element(u"whatsapp-send-code-button"_s));
    EXPECT_EQ(errorText(),
        u"WhatsApp нөмірін дұрыс енгізіңіз (мысалы: 707 123 45 67, 8 707 123 45 67 немесе +7 707 123 45 67)."_s);
    // The last row left an unreadable number in the field. Typing one more digit must take the
    // error box away without sending anything or reporting busy.
    typeKey(field, Qt::Key_7, u"7"_s);
    EXPECT_EQ(errorText(), QString());
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_TRUE(busy.isEmpty());
}

// The reply has no retryAfterSeconds, so the panel falls back to 60 seconds. At 59 seconds the
// button still shows 1 and stays disabled, and one second later it opens.
TEST_F(WhatsAppAuthPanelTest, AChallengeWithoutAWaitCountsDownSixtySeconds)
{
    requestCode(R"(,"accountExists":"true")");

    const HttpRequest sent = fake.requests(QByteArrayLiteral("POST"), kRequestCode).front();
    // The number was entered with a leading 8 and spaces, yet it is sent in the international
    // form.
    EXPECT_EQ(ordered_json::parse(sent.body.toStdString())["phoneNumber"], "+77071234567");
    // Busy is reported once when the request starts and once when it ends.
    EXPECT_EQ(busy, (QList<bool> {true, false}));
    EXPECT_TRUE(shown(u"whatsapp-otp-field"_s));
    EXPECT_FALSE(shown(u"whatsapp-phone-field"_s));
    EXPECT_TRUE(shown(u"whatsapp-name-field"_s)); // "true" as text is no existing account
    EXPECT_EQ(element<ZazeText>(u"whatsapp-challenge-phone"_s)->sourceText(), u"+7 707 123 45 67"_s);
    EXPECT_EQ(element<QLineEdit>(u"whatsapp-phone-field"_s)->text(), u"+7 707 123 45 67"_s);
    EXPECT_EQ(snack(), u"WhatsApp-қа 6 цифрлы растау коды жіберілді"_s);
    EXPECT_EQ(resendText(), u"Қайта жіберу (60 с)"_s);
    EXPECT_FALSE(resendEnabled());

    clock.advance(59s);
    EXPECT_EQ(resendText(), u"Қайта жіберу (1 с)"_s);
    clock.advance(1s);
    EXPECT_EQ(resendText(), u"Кодты қайта жіберу"_s);
    EXPECT_TRUE(resendEnabled());
    // The countdown must stop its timer on reaching zero instead of ticking on.
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST_F(WhatsAppAuthPanelTest, AZeroWaitLeavesResendOpenAndChangingTheNumberKeepsIt)
{
    // A zero wait differs from a missing one: it opens the resend button at once instead of
    // starting the 60 second default.
    requestCode(R"(,"accountExists":true,"retryAfterSeconds":0)");
    EXPECT_FALSE(shown(u"whatsapp-name-field"_s));
    EXPECT_EQ(resendText(), u"Кодты қайта жіберу"_s);
    EXPECT_TRUE(resendEnabled());

    // Step one is hidden by now, but its field and button still take text and direct events, so
    // the same helper can ask for a second code.
    requestCode(R"(,"accountExists":true,"retryAfterSeconds":30)");
    press(element(u"whatsapp-change-phone-button"_s));
    EXPECT_TRUE(shown(u"whatsapp-phone-field"_s));
    EXPECT_EQ(element<QLineEdit>(u"whatsapp-phone-field"_s)->text(), u"+7 707 123 45 67"_s);
    // Going back drops the challenge and its 30 second wait but keeps the formatted number for
    // editing.
    EXPECT_EQ(panel->challenge(), std::nullopt);
    EXPECT_EQ(panel->cooldownSeconds(), 0);
    while (SnackBarHost::of(&window)->current())
        SnackBarHost::of(&window)->dismissCurrent(); // the two "code sent" bars keep timers of their own
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST_F(WhatsAppAuthPanelTest, RefusesAMalformedCodeOrAShortNameWithoutARequest)
{
    // Hands over the challenge without a request: its id, the phone number, whether the account
    // exists, and the seconds to wait. False makes the name required.
    panel->showChallenge({u"c1"_s, u"+77071234567"_s, false, 60});
    auto *code = element<QLineEdit>(u"whatsapp-otp-field"_s);
    auto *name = element<QLineEdit>(u"whatsapp-name-field"_s);
    const struct {
        const char *name;
        QString code;
        QString person;
        // The code is valid here so that the check reaches the name. Spaces around it do not
        // count, which leaves one letter where two are needed.
        QString error;
    } rows[] = {
        {"fiveDigits", u"12345"_s, u"Сәрдин"_s, u"6 цифрлы растау кодын енгізіңіз."_s},
        {"letter", u"12a456"_s, u"Сәрдин"_s, u"6 цифрлы растау кодын енгізіңіз."_s},
        {"oneLetterName", u"482913"_s, u" С "_s, u"Жаңа аккаунт ашу үшін аты-жөніңізді енгізіңіз (кемі 2 таңба)."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        code->setText(row.code);
        name->setText(row.person);
        press(element(u"whatsapp-verify-button"_s));
        EXPECT_EQ(errorText(), row.error);
    }
    EXPECT_TRUE(fake.requests().empty());
    // Input refused on the spot never starts a request, so busy is not reported either.
    EXPECT_TRUE(busy.isEmpty());
}

TEST_F(WhatsAppAuthPanelTest, EnterVerifiesFromTheLastFieldTheStepAsksFor)
{
    // The verify reply holds nothing but this token, so the id 7 expected below has to be read
    // from its "sub" claim.
    const QString access = unsignedJwt({{"sub", "7"}, {"username", "Сәрдин"}});
    fake.answer(
        "POST", kVerify, FakeHttpAnswer::json(QByteArray::fromStdString(ordered_json {{"token", access}}.dump())));
    const struct {
        const char *name;
        bool exists;
        QString enterIn;
        size_t requests;
    } rows[] = {
        {"existingFromCode", true, u"whatsapp-otp-field"_s, 1},
        {"newFromCode", false, u"whatsapp-otp-field"_s, 0},
        {"newFromName", false, u"whatsapp-name-field"_s, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The fake client keeps the requests of earlier rows, so each row counts only what it
        // adds.
        const size_t before = fake.requests().size();
        signedIn.reset();
        // A fresh challenge puts the panel back into step two after the previous row may have
        // signed in.
        panel->showChallenge({u"c1"_s, u"+77071234567"_s, row.exists, 60});
        element<QLineEdit>(u"whatsapp-otp-field"_s)->setText(u"482913"_s);
        element<QLineEdit>(u"whatsapp-name-field"_s)->setText(u"Сәрдин"_s);
        typeKey(element(row.enterIn), Qt::Key_Return);
        settle();
        EXPECT_EQ(fake.requests().size() - before, row.requests);
        // For a new account, Enter in the code field sends nothing and signs nobody in, because
        // the name is still to come. For an existing account the code is the last field, and Enter
        // there verifies.
        EXPECT_EQ(signedIn ? signedIn->id : std::nullopt, row.requests == 1 ? std::optional(u"7"_s) : std::nullopt);
    }
    // The last request belongs to the new account and carries the name. The first belongs to the
    // existing account and must leave the name out, although the field was filled.
    const ordered_json last = ordered_json::parse(fake.requests().back().body.toStdString());
    EXPECT_EQ(last["name"], "Сәрдин");
    EXPECT_FALSE(ordered_json::parse(fake.requests().front().body.toStdString()).contains("name"));
}

TEST_F(WhatsAppAuthPanelTest, AServerFailureShowsInTheErrorBoxAndTheSnackBar)
{
    // The message from the 400 reply must appear word for word in both places.
    fake.answer("POST", kVerify, FakeHttpAnswer::json(R"({"message":"Код қате немесе ескірген"})", 400));
    panel->showChallenge({u"c1"_s, u"+77071234567"_s, true, 60});
    element<QLineEdit>(u"whatsapp-otp-field"_s)->setText(u"482913"_s);
    press(element(u"whatsapp-verify-button"_s));
    settle();
    EXPECT_EQ(errorText(), u"Код қате немесе ескірген"_s);
    EXPECT_EQ(snack(), u"Код қате немесе ескірген"_s);
    EXPECT_EQ(busy, (QList<bool> {true, false}));
    EXPECT_TRUE(shown(u"whatsapp-otp-field"_s)); // the step stays, ready for another try
    EXPECT_EQ(signedIn, std::nullopt);
}

// Each row deletes the panel while its request is still open, once for the code request and once
// for the verification. The held answers keep the request open until the test releases them.
TEST_F(WhatsAppAuthPanelTest, RemovingThePanelMidRequestLeavesNoTimerAndEndsBusy)
{
    FakeHttpAnswer held = challengeAnswer();
    held.held = true;
    fake.answer("POST", kRequestCode, held);
    FakeHttpAnswer heldVerify = FakeHttpAnswer::json(R"({"token":"t"})");
    heldVerify.held = true;
    fake.answer("POST", kVerify, heldVerify);
    const struct {
        const char *name;
        bool verifying;
    } rows[] = {{"codeRequest", false}, {"verification", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        busy.clear();
        // The first row deleted the fixture's panel, so the second builds another one, this time
        // with no sign-in callback.
        if (!panel)
            panel = new WhatsAppAuthPanel(
                *service, clock, nullptr, [this](bool value) { busy.append(value); }, &window);
        if (row.verifying) {
            // A wait of 0 starts no countdown, so a timer left at the end could not be blamed on
            // it.
            panel->showChallenge({u"c1"_s, u"+77071234567"_s, true, 0});
            element<QLineEdit>(u"whatsapp-otp-field"_s)->setText(u"482913"_s);
            press(element(u"whatsapp-verify-button"_s));
        } else {
            element<QLineEdit>(u"whatsapp-phone-field"_s)->setText(u"707 123 45 67"_s);
            press(element(u"whatsapp-send-code-button"_s));
        }
        settle();
        // Only the start has been reported, which proves the request is still waiting when the
        // panel goes.
        EXPECT_EQ(busy, (QList<bool> {true}));

        // The order matters: the answers are released after the panel is gone, so a late reply
        // must not touch the deleted widgets. The owner must still hear that busy has ended, or
        // its screen would stay locked.
        delete panel;
        fake.releaseHeld();
        settle();
        EXPECT_EQ(busy, (QList<bool> {true, false}));
        EXPECT_EQ(clock.pendingTimerCount(), 0);
        EXPECT_EQ(window.findChildren<QWidget *>(u"whatsapp-error-box"_s).size(), 0);
    }
}

} // namespace
