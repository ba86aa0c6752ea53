#pragma once

#include "app/platform/sign_in/google_sign_in.h"

#include <exception>
#include <vector>

// The platform's Google sign-in for tests: answers every sign-in with the scripted account (none: the picker was
// closed) or failure, and keeps the configurations it was made with and the sign-outs it was asked for.
class FakeGoogleSignIn {
public:
    std::optional<GoogleSignInAccount> account;
    std::exception_ptr failure;

    std::vector<GoogleSignInConfig> configs;
    int signOuts = 0;
    int signIns = 0;

    GoogleSignInFactory factory();
};
