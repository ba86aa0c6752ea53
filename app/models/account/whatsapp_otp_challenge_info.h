#pragma once

#include "app/utils/json/json.h"

#include <QString>

// The back end's answer to a WhatsApp code request: the challenge to send back with the code, the number as the
// server confirmed it, whether the number already has an account, and how long before a new code may be asked.
struct WhatsAppOtpChallengeInfo {
    static constexpr int kDefaultRetryAfterSeconds = 60;

    QString challengeId;
    QString phoneNumber;
    bool accountExists = false;
    int retryAfterSeconds = kDefaultRetryAfterSeconds;

    // Keys in camelCase, else PascalCase. Only the boolean true means an existing account; a missing, null or
    // non-numeric wait is the default one.
    static WhatsAppOtpChallengeInfo fromJson(const ordered_json &map);

    friend bool operator==(const WhatsAppOtpChallengeInfo &, const WhatsAppOtpChallengeInfo &) = default;
};
