#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// What Sign in with Apple gives for the reader; each field may be absent.
struct AppleIdCredential {
    std::optional<QString> identityToken = std::nullopt;
    std::optional<QString> authorizationCode = std::nullopt;
    std::optional<QString> userIdentifier = std::nullopt;
    std::optional<QString> givenName = std::nullopt;
    std::optional<QString> familyName = std::nullopt;
    std::optional<QString> email = std::nullopt;
};

// An authorization failure of Sign in with Apple; `canceled` when the reader closed the dialog.
class AppleAuthorizationError : public std::runtime_error {
public:
    enum class Code { canceled, failed, unknown };

    AppleAuthorizationError(Code code, QString message)
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_message(std::move(message))
    {
    }
    Code code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    Code m_code;
    QString m_message;
};

// The platform's Sign in with Apple: whether it exists here, and the credential for the e-mail and full-name
// scopes.
class AppleSignIn {
public:
    virtual ~AppleSignIn() = default;
    virtual QCoro::Task<bool> isAvailable() = 0;
    virtual QCoro::Task<AppleIdCredential> requestCredential() = 0;
};
