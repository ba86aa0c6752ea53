#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The service operator's official contact details. Every key is optional, and a value of any JSON type is taken
// as its text form, so an older or newer back end never leaves the user without the part it did send.
struct OfficialContact {
    static inline const QString kDefaultOrganizationName = QStringLiteral("官方客服");

    QString organizationName = kDefaultOrganizationName;
    std::optional<QString> primaryContactName;
    std::optional<QString> weChatId;
    std::optional<QString> telegram;
    std::optional<QString> phoneNumber;
    std::optional<QString> email;
    std::optional<QString> address;
    std::optional<QString> weChatQrImageUrl;
    std::optional<QString> additionalInfo;
    // None when absent or not a date-time.
    std::optional<QDateTime> updatedAtUtc;

    // The object's fields; a non-object reads as the defaults.
    static OfficialContact fromJson(const ordered_json &value);

    friend bool operator==(const OfficialContact &, const OfficialContact &) = default;
};
