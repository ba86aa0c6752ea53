#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>

// One message of a support conversation; identifiers grow with time and order the conversation.
struct SupportMessage {
    qint64 id = 0;
    // The identifier the sender gave, so that a repeated send is recognised.
    QString clientRequestId;
    QString senderName;
    bool isAdminReply = false;
    QString text;
    QDateTime createdAtUtc;

    // Throws supportFields::RecordError for a missing or mistyped key or an unreadable time.
    static SupportMessage fromJson(const ordered_json &value);

    friend bool operator==(const SupportMessage &, const SupportMessage &) = default;
};
