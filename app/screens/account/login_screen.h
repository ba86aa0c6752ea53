#pragma once

#include "app/screens/account/auth_screen.h"

class AppInfoChip;
class AuthTextField;
class QPushButton;

// The page on which a reader signs in: with a user name and password, a WhatsApp code, Google or Apple as the
// back end's configuration allows, or goes on as a guest. It closes with true after a sign-in (or a registration
// that signed in), and with no result otherwise.
class LoginScreen : public AuthScreen {
    Q_OBJECT

public:
    explicit LoginScreen(AuthScreenDependencies dependencies, QWidget *parent = nullptr);

    // The label of the chip listing the other ways, e.g. "WhatsApp / Google / Apple"; empty when none.
    QString methodsChipLabel() const;

protected:
    void refresh() override;
    void onWhatsAppSignedIn(const UserModel &user) override;
    void onSocialSignedIn(SocialProvider provider, const UserModel &user) override;
    bool validate() override;
    QCoro::Task<std::optional<UserModel>> sendForm(std::shared_ptr<UserService> users) override;
    void onFormAnswered(const std::optional<UserModel> &user) override;

private:
    QWidget *buildForm();
    void succeed(const UserModel &user);
    void openRegisterScreen();
    QCoro::Task<> waitForRegistration();
    void continueAsGuest();

    AppInfoChip *m_methodsChip = nullptr;
    AuthTextField *m_username = nullptr;
    AuthTextField *m_password = nullptr;
    QPushButton *m_registerLink = nullptr;
    QPushButton *m_guestButton = nullptr;
    std::optional<QCoro::Task<>> m_registration;
};
