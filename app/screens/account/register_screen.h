#pragma once

#include "app/screens/account/auth_screen.h"

class AuthTextField;
class QPushButton;

// The page on which a reader opens an account: user name, optional e-mail and password, or the WhatsApp code,
// Google or Apple as the configuration allows. It closes with true when the reader ends up signed in, false when
// the account was made without a session (the reader signs in next), and no result when the reader leaves.
class RegisterScreen : public AuthScreen {
    Q_OBJECT

public:
    explicit RegisterScreen(AuthScreenDependencies dependencies, QWidget *parent = nullptr);

    // The form's check, showing each field's message (the gallery's pictures use it too).
    bool validate() override;

protected:
    void refresh() override;
    void onWhatsAppSignedIn(const UserModel &user) override;
    void onSocialSignedIn(SocialProvider provider, const UserModel &user) override;
    QCoro::Task<std::optional<UserModel>> sendForm(std::shared_ptr<UserService> users) override;
    void onFormAnswered(const std::optional<UserModel> &user) override;

private:
    QWidget *buildForm();

    AuthTextField *m_username = nullptr;
    AuthTextField *m_email = nullptr;
    AuthTextField *m_password = nullptr;
    AuthTextField *m_confirmation = nullptr;
    QPushButton *m_signInLink = nullptr;
};
