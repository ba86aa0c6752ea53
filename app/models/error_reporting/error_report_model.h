#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

// One error as it is sent to the back end's error log. Every text in it has been through sanitizeMessage.
struct ErrorReport {
    QString errorMessage;
    std::optional<QString> stackTrace;
    QString errorType;
    std::optional<QString> screen;
    QString appVersion;
    QString platform;
    QString deviceInfo;
    QString osVersion;
    qint64 occurredAtUtcMicros = 0;
    // The caller's extra fields (an object); null when there are none.
    ordered_json additionalInfo;

    // Masks server details, passwords, tokens, bearer values, JWT-shaped strings, quoted token fields and
    // 16-digit numbers, so a report never carries a secret or a card number.
    static QString sanitizeMessage(const QString &text);

    // The body posted to the error log; `additionalInfo` travels as one JSON text.
    ordered_json toJson() const;
};
