#pragma once

#include <QString>
#include <optional>

// The checks of the sign-in and registration forms: each gives the message to show under its field, or none when
// the value passes. Messages are in Cyrillic; the screen shows them in the reader's script.
namespace AuthFormRules {

// Any name that is not empty as typed; blanks pass and are trimmed away when sent.
std::optional<QString> signInUsername(const QString &typed);
// At least 6 characters exactly as typed, blanks included.
std::optional<QString> password(const QString &typed);
// Trimmed, at least 3 characters.
std::optional<QString> registrationUsername(const QString &typed);
// Trimmed, empty or text, an at-sign, text, a dot and text, with no blank or second at-sign anywhere.
std::optional<QString> optionalEmail(const QString &typed);
// Not empty, and equal to the password as typed.
std::optional<QString> passwordConfirmation(const QString &typed, const QString &password);

} // namespace AuthFormRules
