#pragma once

#include "app/screens/account/auth_screen_dependencies.h"

#include <QList>
#include <QVariant>
#include <QWidget>
#include <optional>

class AppInfoChip;
class AuthMethodSelector;
class BusyRing;
class GradientButton;
class AuthScreenLayout;
class LabelledDivider;
class QBoxLayout;
class QPushButton;
class QVBoxLayout;
class SocialButtonsRow;
class WhatsAppAuthPanel;
class ZazeText;

// What the sign-in and registration screens share: the screen's own session service, the social configuration
// applied at start, the chosen method (never overridden once the reader chose one or typed), the busy flag that
// locks every button, the WhatsApp panel, the Google and Apple buttons, and closing with a result.
class AuthScreen : public QWidget {
    Q_OBJECT

public:
    ~AuthScreen() override;

    bool isBusy() const { return m_busy; }
    SignInMode mode() const { return m_mode; }
    bool methodChosenByReader() const { return m_chosenByReader; }
    const SocialSignInSetup &socialSetup() const { return m_setup; }
    bool hasOtherWays() const { return m_setup.whatsappEnabled || m_setup.googleEnabled || m_setup.appleEnabled; }
    // The configuration as it would arrive from the back end (the gallery's pictures).
    void applySocialSetup(const SocialSignInSetup &setup);
    void setBusyForPicture(bool busy) { setLoadingSafely(busy); }

protected:
    void showEvent(QShowEvent *event) override;

    AuthScreen(AuthScreenKind kind, AuthScreenDependencies dependencies, QWidget *parent);

    // An info chip with an icon of the sign-in icon set.
    static AppInfoChip *iconChip(const QString &label, char16_t icon);

    // Builds the shared pieces; the screen arranges them in its form.
    struct SharedParts {
        QString keyPrefix;
        QString passwordMethodLabel;
        char16_t passwordMethodIcon;
        QString googleLabel;
        QString appleLabel;
        QString manualDivider;
    };
    void buildSharedParts(const SharedParts &parts);
    // Starts the configuration load; called once the screen is built.
    void start();
    virtual void refresh() = 0;
    virtual void onWhatsAppSignedIn(const UserModel &user) = 0;
    // The success steps after Google or Apple.
    virtual void onSocialSignedIn(SocialProvider provider, const UserModel &user) = 0;

    void setLoadingSafely(bool busy);
    void markChosenByReader() { m_chosenByReader = true; }
    bool stillShown() const;
    // Closes the page with the result (none: an invalid value); later answers are ignored.
    void closeWith(QVariant result);
    // The page below, where snack bars go once this one has closed.
    QWidget *pageBelow() const;
    void runSocial(SocialProvider provider);

    // The form both screens arrange: the heading and its note, the method selector, the WhatsApp place and the
    // password section, whose column `fields` the screen fills.
    struct Form {
        QWidget *widget;
        QVBoxLayout *column;
        QVBoxLayout *fields;
    };
    Form buildMethodForm(const QString &keyPrefix);
    // The button under the fields that sends the form.
    void addSubmitButton(QVBoxLayout *fields, const QString &key, const QString &label);
    // The legal links under the form; typing into any field from now on marks the method as the reader's.
    void endForm(const Form &form);
    // The chosen method's pieces in their places, the password section unless WhatsApp is chosen, and the send
    // button's busy face.
    void refreshForm();
    // The form's check, showing each field's message.
    virtual bool validate() = 0;
    // The form's request over `users` with the fields as they are now: the user it signed in, none when it made an
    // account without a session.
    virtual QCoro::Task<std::optional<UserModel>> sendForm(std::shared_ptr<UserService> users) = 0;
    // The steps after the request's answer; the form stays locked.
    virtual void onFormAnswered(const std::optional<UserModel> &user) = 0;
    // Sends the form unless the page is busy or a field is wrong; a failure shows why and unlocks the page.
    void submitForm();
    // "question" and a bold text button, centred.
    QWidget *linkRow(const QString &question, const QString &linkLabel, const QString &key, QPushButton *&link,
        std::function<void()> onPressed);
    AuthScreenLayout *wrapInLayout(
        QString title, QString subtitle, QWidget *form, char16_t backIcon, QWidget *badge, QList<QWidget *> chips);

    AuthScreenKind m_kind;
    AuthScreenDependencies m_dependencies;
    std::shared_ptr<UserService> m_users;
    SocialSignInSetup m_setup;
    SignInMode m_mode = SignInMode::Password;
    bool m_chosenByReader = false;
    bool m_busy = false;
    bool m_closed = false;
    std::optional<QCoro::Task<>> m_setupLoad;
    std::optional<QCoro::Task<>> m_action;

    AuthMethodSelector *m_selector = nullptr;
    WhatsAppAuthPanel *m_whatsApp = nullptr;
    LabelledDivider *m_socialDivider = nullptr;
    LabelledDivider *m_manualDivider = nullptr;
    SocialButtonsRow *m_socialButtons = nullptr;
    ZazeText *m_heading = nullptr;
    ZazeText *m_note = nullptr;
    QVBoxLayout *m_whatsAppSlot = nullptr;
    QVBoxLayout *m_passwordSlot = nullptr;
    QWidget *m_passwordSection = nullptr;

private:
    struct MainButton {
        GradientButton *button = nullptr;
        QWidget *face = nullptr;
        BusyRing *ring = nullptr;
    };
    ZazeText *formHeading(const QString &key);
    ZazeText *formNote(const QString &key);
    MainButton mainButton(const QString &key, const QString &label, std::function<void()> onPressed);
    void showMainButtonBusy(const MainButton &button, std::function<void()> onPressed);
    // Puts the method selector, the WhatsApp block and the social row where the chosen method wants them: into
    // `whatsAppSlot` (panel, divider, buttons) or `passwordSlot` (buttons, divider), and shows what is enabled.
    void arrangeMethods(QBoxLayout *whatsAppSlot, QBoxLayout *passwordSlot);
    // Watches every line edit under `form`: typing marks the method as the reader's.
    void watchTyping(QWidget *form);
    QWidget *legalLinks();
    QCoro::Task<> answer(std::shared_ptr<UserService> users, QCoro::Task<std::optional<UserModel>> request);
    QCoro::Task<> loadSocialSetup();

    MainButton m_submit;
    QMetaObject::Connection m_settingsChanged;
};
