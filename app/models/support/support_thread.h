#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>

// One user's conversation as the administrators' list shows it, named by its owner's identifier.
struct SupportThread {
    QString ownerId;
    QString displayName;
    qint64 unreadCount = 0;
    // Orders and pages the list.
    qint64 lastMessageId = 0;
    QString lastMessageText;
    QDateTime lastMessageAtUtc;

    // Throws supportFields::RecordError for a missing or mistyped key or an unreadable time.
    static SupportThread fromJson(const ordered_json &value);

    friend bool operator==(const SupportThread &, const SupportThread &) = default;
};
