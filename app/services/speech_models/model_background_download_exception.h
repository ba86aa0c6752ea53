#pragma once

#include <QString>
#include <stdexcept>

// A model transfer that failed for a reason callers branch on: "auth_required", "rate_limited",
// "range_unsupported", "download_failed", "size_mismatch" or "checksum_mismatch". Its text is
// "ModelBackgroundDownloadException(<code>): <message>"; the message is technical, never shown as it stands.
class ModelBackgroundDownloadException : public std::runtime_error {
public:
    ModelBackgroundDownloadException(QString code, QString message)
        : std::runtime_error(
            (QStringLiteral("ModelBackgroundDownloadException(") + code + QStringLiteral("): ") + message)
                .toStdString())
        , m_code(std::move(code))
        , m_message(std::move(message))
    {
    }

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};
