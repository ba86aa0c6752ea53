#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// The unread state of the signed-in user's support conversation (for an administrator: of every user's).
struct SupportSummary {
    qint64 unreadCount = 0;
    std::optional<qint64> latestUnreadId;
    // The thread that holds the newest unread message.
    std::optional<QString> latestOwnerId;

    // Throws supportFields::RecordError for a missing or mistyped key.
    static SupportSummary fromJson(const ordered_json &value);

    friend bool operator==(const SupportSummary &, const SupportSummary &) = default;
};
