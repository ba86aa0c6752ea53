#pragma once

#include <QString>
#include <exception>

// How the voice secretary words its failures and progress for the user: one Kazakh sentence per kind of failure
// or step, chosen by key words in the text reported.
class AiSecretaryPresentation {
public:
    static QString error(const QString &text);
    static QString error(const std::exception &failure);
    // The status line: downloading the model, preparing it (with the percentage reported), or processing.
    static QString status(const QString &message);
};
