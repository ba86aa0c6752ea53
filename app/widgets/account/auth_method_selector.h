#pragma once

#include "app/services/account/social_sign_in_setup.h"

#include <QWidget>
#include <functional>

class QPushButton;

// The two-part choice between the WhatsApp code and the password form; exactly one part is selected, and no
// check mark is drawn.
class AuthMethodSelector : public QWidget {
public:
    using OnChosen = std::function<void(SignInMode mode)>;

    AuthMethodSelector(
        const QString &key, const QString &passwordLabel, char16_t passwordIcon, OnChosen onChosen, QWidget *parent);

    void setMode(SignInMode mode);
    SignInMode mode() const { return m_mode; }
    QPushButton *part(SignInMode mode) const;

private:
    void choose(SignInMode mode);

    OnChosen m_onChosen;
    SignInMode m_mode = SignInMode::Password;
    QPushButton *m_whatsApp;
    QPushButton *m_password;
};
