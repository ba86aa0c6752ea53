#pragma once

#include "app/services/account/user_service.h"

// Google's tokens exchanged for a UserService's session.
class GoogleSignIn {
public:
    explicit GoogleSignIn(UserService &users);
    GoogleSignIn(const GoogleSignIn &) = delete;
    GoogleSignIn &operator=(const GoogleSignIn &) = delete;

    // Over every endpoint and body shape in turn; the last recorded failure when none opens a session. A
    // restriction passes through at once.
    QCoro::Task<UserModel> loginWithGoogle(UserService::GoogleSignInTokens tokens);
    // The client identifier of the back end's Google configuration, or none; only a restriction passes.
    QCoro::Task<std::optional<QString>> fetchGoogleClientId(bool preferWeb);

private:
    UserService &m_users;
};
