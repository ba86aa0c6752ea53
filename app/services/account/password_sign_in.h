#pragma once

#include "app/models/account/user_model.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class UserService;

// Password sign-in and registration over a UserService's session.
class PasswordSignIn {
public:
    explicit PasswordSignIn(UserService &users);
    PasswordSignIn(const PasswordSignIn &) = delete;
    PasswordSignIn &operator=(const PasswordSignIn &) = delete;

    // The name as given, the password exactly as typed. Stores the session and returns the user; throws UserError
    // with the text to show (a restriction and other failures of the request as they come).
    QCoro::Task<UserModel> login(QString username, QString password);
    // Opens an account over the registration endpoints and body shapes in turn, then its session: the user, or
    // none when the account was made but no sign-in succeeded. The password is sent as typed, at registration and
    // at the sign-in after it, so that it later signs in from the sign-in screen too.
    QCoro::Task<std::optional<UserModel>> registerUser(QString email, QString password, QString username);

private:
    QCoro::Task<std::optional<UserModel>> tryLoginAfterRegister(
        std::optional<QString> email, QString password, QString username);
    // True when a registration failure text says nothing specific, so a later specific one replaces it.
    static bool isGenericErrorText(const QString &text);

    UserService &m_users;
};
