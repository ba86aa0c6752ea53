/*
 * Reads the server's answer to a code request into a plain record. A value that is not an object
 * yields the defaults, and unreadable fields fall back one by one.
 */
#include "app/models/account/whatsapp_otp_challenge_info.h"

#include <limits>

namespace {

const ordered_json *camelOrPascal(const ordered_json &map, std::string_view camel, std::string_view pascal)
{
    return json::findAny(map, {camel, pascal});
}

} // namespace

WhatsAppOtpChallengeInfo WhatsAppOtpChallengeInfo::fromJson(const ordered_json &map)
{
    WhatsAppOtpChallengeInfo info;
    if (!map.is_object())
        return info;
    if (const ordered_json *id = camelOrPascal(map, "challengeId", "ChallengeId"))
        info.challengeId = json::toString(*id).value_or(QString());
    if (const ordered_json *phone = camelOrPascal(map, "phoneNumber", "PhoneNumber"))
        info.phoneNumber = json::toString(*phone).value_or(QString());
    // Both spellings are tested instead of the first found, so true under either key wins even
    // when the other holds false.
    for (const char *key : {"accountExists", "AccountExists"}) {
        const auto it = map.find(key);
        if (it != map.end() && it->is_boolean() && it->get<bool>())
            info.accountExists = true;
    }
    if (const ordered_json *wait = camelOrPascal(map, "retryAfterSeconds", "RetryAfterSeconds")) {
        if (const std::optional<JsonNumber> seconds = json::toNumber(*wait)) {
            constexpr qint64 low = std::numeric_limits<int>::min();
            constexpr qint64 high = std::numeric_limits<int>::max();
            // Clamped in 64 bits before narrowing, so 3000000000 becomes 2147483647 instead of
            // wrapping; negative waits pass through.
            info.retryAfterSeconds = int(std::clamp(seconds->toInt(), low, high));
        }
    }
    return info;
}
