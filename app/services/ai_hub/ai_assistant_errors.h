#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// How the assistant's failed answers read to the user.
namespace aiAssistantErrors {

// The fixed sentence of a status; none for an unlisted status below 500.
std::optional<QString> statusMessage(int status);
// The one sentence for a failed answer of the request to path: the server's own text where it is safe to show,
// else the status's sentence.
QString failedAnswerMessage(int status, const QByteArray &body, const QString &path);

} // namespace aiAssistantErrors
