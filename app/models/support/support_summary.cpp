/*
 * Builds the unread summary; only the count is required, so an absent or null latest id or owner
 * gives none.
 */
#include "app/models/support/support_summary.h"

#include "app/models/support/support_record_fields.h"

SupportSummary SupportSummary::fromJson(const ordered_json &value)
{
    const ordered_json &object = supportFields::object(value);
    return SupportSummary {supportFields::requiredInteger(object, "unreadCount"),
        supportFields::optionalInteger(object, "latestUnreadId"),
        supportFields::optionalString(object, "latestOwnerId")};
}
