#pragma once

#include <QString>
#include <exception>

// The sentence a support screen shows for a failed call: a sign-in or user failure's own message, else the
// failure's text without its leading type word ("Exception: ", "FormatException: "), kept clear of server details.
QString supportFailureText(const std::exception_ptr &failure);
// Whether the failure asks for a signed-in user.
bool isSignInFailure(const std::exception_ptr &failure);
