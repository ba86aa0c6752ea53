#pragma once

#include <QString>
#include <exception>

// How the voice secretary words its failures for the user: one Kazakh sentence per kind of failure, chosen from
// the text of the error.
class AiSecretaryPresentation {
public:
    static QString error(const QString &text);
    static QString error(const std::exception &failure);
};
