#pragma once

#include <QString>
#include <stdexcept>

// A failure the user reads: a ready Kazakh sentence, and a code where callers branch on it.
class UserError : public std::runtime_error {
public:
    explicit UserError(QString message, QString code = {})
        : std::runtime_error(message.toStdString())
        , m_message(std::move(message))
        , m_code(std::move(code))
    {
    }
    const QString &message() const { return m_message; }
    const QString &code() const { return m_code; }

private:
    QString m_message;
    QString m_code;
};
