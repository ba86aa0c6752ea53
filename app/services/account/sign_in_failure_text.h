#pragma once

#include <QString>
#include <exception>

// Where a sign-in failure is shown; each place has its own text for a failure that says nothing.
enum class SignInFailurePlace {
    SignInScreen, // and Google sign-in from it
    RegistrationScreen, // and Google sign-in from it
    AppleFlow,
    WhatsAppPanel,
};

// The text a sign-in screen shows for a failure: a service's sentence without its "Exception: " prefix, a
// platform sign-in service's own message for its "sign_in_failed" and "network_error" failures, else the
// failure's text; the place's fallback when that is empty. The Apple flow and the WhatsApp panel trim the text
// first; the screens keep it as it is.
QString signInFailureText(const std::exception &error, SignInFailurePlace place);
