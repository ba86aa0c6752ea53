/*
 * Builds a support message from JSON, failing on the first bad key.
 */
#include "app/models/support/support_message.h"

#include "app/models/support/support_record_fields.h"

SupportMessage SupportMessage::fromJson(const ordered_json &value)
{
    using namespace supportFields;
    const ordered_json &record = object(value);
    // Values are positional and read left to right, so their order must match the struct's fields.
    return SupportMessage {requiredInteger(record, "id"), requiredString(record, "clientRequestId"),
        requiredString(record, "senderName"), requiredBoolean(record, "isAdminReply"), requiredString(record, "text"),
        requiredTime(record, "createdAtUtc")};
}
