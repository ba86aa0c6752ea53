#pragma once

#include "app/platform/sign_in/apple_sign_in.h"

// Linux has no Sign in with Apple service: the button's handler hears "not available" and says so.
class UnavailableAppleSignIn final : public AppleSignIn {
public:
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<AppleIdCredential> requestCredential() override;
};
