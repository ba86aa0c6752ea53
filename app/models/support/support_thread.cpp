/*
 * Builds one list entry from JSON; a single bad key fails it whole.
 */
#include "app/models/support/support_thread.h"

#include "app/models/support/support_record_fields.h"

SupportThread SupportThread::fromJson(const ordered_json &value)
{
    using namespace supportFields;
    const ordered_json &record = object(value);
    // Positional values: keep them in the order of the struct's fields.
    return SupportThread {requiredString(record, "ownerId"), requiredString(record, "displayName"),
        requiredInteger(record, "unreadCount"), requiredInteger(record, "lastMessageId"),
        requiredString(record, "lastMessageText"), requiredTime(record, "lastMessageAtUtc")};
}
