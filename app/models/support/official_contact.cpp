/*
 * Reads the operator's contact details member by member, so one that gives no text leaves just its
 * own field unset. contactText finds the key and leaves the conversion to UserModel::textOf.
 */
#include "app/models/support/official_contact.h"

#include "app/models/account/user_model.h"

namespace {

std::optional<QString> contactText(const ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? std::nullopt : UserModel::textOf(*it);
}

} // namespace

OfficialContact OfficialContact::fromJson(const ordered_json &value)
{
    OfficialContact contact;
    if (!value.is_object())
        return contact;
    // Assigned only when a text came back, so the default organisation name survives an absent
    // key.
    if (const std::optional<QString> name = contactText(value, "organizationName"))
        contact.organizationName = *name;
    contact.primaryContactName = contactText(value, "primaryContactName");
    contact.weChatId = contactText(value, "weChatId");
    contact.telegram = contactText(value, "telegram");
    contact.phoneNumber = contactText(value, "phoneNumber");
    contact.email = contactText(value, "email");
    contact.address = contactText(value, "address");
    contact.weChatQrImageUrl = contactText(value, "weChatQrImageUrl");
    contact.additionalInfo = contactText(value, "additionalInfo");
    // A text that is no date-time leaves the time unset and keeps the rest; a readable one is
    // stored in UTC.
    if (const std::optional<QString> updated = contactText(value, "updatedAtUtc")) {
        if (const std::optional<QDateTime> time = json::parseIsoTime(*updated))
            contact.updatedAtUtc = time->toUTC();
    }
    return contact;
}
