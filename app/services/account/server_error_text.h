#pragma once

#include <QString>
#include <exception>
#include <optional>

// The text to show for a failed answer of the account's back end.
class ServerErrorText {
public:
    // A server text, or the friendly text of the status, or none.
    static std::optional<QString> parseErrorMessage(const QString &body, int status);
    static std::optional<QString> statusToFriendlyMessage(int status);
    static bool looksLikeHtml(const QString &text);
    // How a failed sign-in attempt reads when recorded: a UserError's sentence, else the failure's own text.
    static QString ofFailure(const std::exception &error);
};
