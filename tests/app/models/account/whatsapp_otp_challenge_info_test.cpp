/*
 * Checks that WhatsAppOtpChallengeInfo can be read from replies with camelCase or PascalCase keys,
 * and which defaults stand in for absent or unusable values. Each row is one reply run through
 * fromJson.
 */
#include "app/models/account/whatsapp_otp_challenge_info.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(WhatsAppOtpChallengeInfo, ReadsCamelOrPascalKeysWithTheirDefaults)
{
    // Null under the camelCase key falls back to the other spelling. The account flag is true if
    // either key holds a real true; the text "true" does not count. A wait of 0 is kept, 12.7 is
    // cut to 12, and text or null gives 60.
    const struct {
        const char *name;
        const char *reply;
        WhatsAppOtpChallengeInfo info;
    } rows[] = {
        {"camel", R"({"challengeId":"c1","phoneNumber":"+77071234567","accountExists":true,"retryAfterSeconds":45})",
            {u"c1"_s, u"+77071234567"_s, true, 45}},
        {"pascal", R"({"ChallengeId":"c2","PhoneNumber":"+442079460000","AccountExists":true,"RetryAfterSeconds":0})",
            {u"c2"_s, u"+442079460000"_s, true, 0}},
        {"camelNullFallsBackToPascal", R"({"challengeId":null,"ChallengeId":"c3","retryAfterSeconds":null})",
            {u"c3"_s, {}, false, 60}},
        {"existsAsTextIsANewAccount", R"({"challengeId":"c4","accountExists":"true"})", {u"c4"_s, {}, false, 60}},
        {"existsUnderEitherKey", R"({"accountExists":false,"AccountExists":true})", {{}, {}, true, 60}},
        {"fractionalWait", R"({"retryAfterSeconds":12.7})", {{}, {}, false, 12}},
        {"waitAsTextIsTheDefault", R"({"retryAfterSeconds":"30"})", {{}, {}, false, 60}},
        {"empty", "{}", {{}, {}, false, 60}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const WhatsAppOtpChallengeInfo info = WhatsAppOtpChallengeInfo::fromJson(ordered_json::parse(row.reply));
        // Fields are compared one by one, so a failure names the one that differs.
        EXPECT_EQ(info.challengeId, row.info.challengeId);
        EXPECT_EQ(info.phoneNumber, row.info.phoneNumber);
        EXPECT_EQ(info.accountExists, row.info.accountExists);
        EXPECT_EQ(info.retryAfterSeconds, row.info.retryAfterSeconds);
    }
}

} // namespace
