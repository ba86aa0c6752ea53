#pragma once

#include "app/services/account/user_service.h"

// An Apple identity token exchanged for a UserService's session within one budget.
class AppleSignIn {
public:
    explicit AppleSignIn(UserService &users);
    AppleSignIn(const AppleSignIn &) = delete;
    AppleSignIn &operator=(const AppleSignIn &) = delete;

    // Within UserService::kAppleLoginBudget; a time-out throws TimeLimitExceeded or HttpError, and a restriction
    // signs the session out before it passes on.
    QCoro::Task<UserModel> loginWithApple(UserService::AppleSignInTokens tokens);
    // Debug line "[AppleAuth] " + text: addresses, statuses and booleans only.
    static void logAppleAuth(const QString &text);

private:
    UserService &m_users;
};
