/*
 * Checks what an error report lets out: sanitizeMessage masks credentials and long digit runs in
 * free text, and toJson builds the body in a fixed key order, writing unset fields as null.
 */
#include "app/models/error_reporting/error_report_model.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ErrorReport, SanitizeMessageMasksSecretsAndCardNumbers)
{
    const struct {
        const char *name;
        QString text;
        QString sanitized;
    } rows[] = {
        {"password", u"login failed PASSWORD: hunter2 for user"_s, u"login failed password=*** for user"_s},
        {"tokenWithSpaces", u"bad token=   abc.def rest"_s, u"bad token=*** rest"_s},
        {"fieldEndingInToken", u"refreshToken:xyz"_s, u"refreshtoken=***"_s},
        {"card", u"card 4111111111111111 declined"_s, u"card **** declined"_s},
        {"longerDigitRun", u"n=12345678901234567890"_s, u"n=****7890"_s},
        {"bearer", u"header Authorization: Bearer abc123.def-ghi_ ok"_s, u"header Authorization: Bearer *** ok"_s},
        {"jwt", u"got eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln here"_s, u"got *** here"_s},
        {"quotedField", uR"({"accessToken": "s3cr3t", "name":"Asel"})"_s,
            uR"({"accessToken": "***", "name":"Asel"})"_s},
        {"plainText", u"Network is unreachable"_s, u"Network is unreachable"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorReport::sanitizeMessage(row.text), row.sanitized);
    }
}

TEST(ErrorReport, BodyCarriesExtraFieldsAsOneJsonText)
{
    ErrorReport report;
    report.errorMessage = u"boom"_s;
    report.errorType = u"Network"_s;
    report.appVersion = u"1.2.0 (45)"_s;
    report.platform = u"Linux"_s;
    report.deviceInfo = u"Unknown"_s;
    report.osVersion = u"Linux 6.1"_s;
    report.occurredAtUtcMicros = 1735689600123456;
    // The first literal needs the delimiter x because its text contains )" after 45, which would
    // end a plain raw string. 1735689600 seconds give the date, and the remaining 123456
    // microseconds the fraction.
    EXPECT_EQ(json::compact(report.toJson()),
        R"x({"errorMessage":"boom","stackTrace":null,"errorType":"Network","screen":null,"appVersion":"1.2.0 (45)",)x"
        R"("platform":"Linux","deviceInfo":"Unknown","osVersion":"Linux 6.1",)"
        R"("occurredAt":"2025-01-01T00:00:00.123456Z","additionalInfo":null})");

    // The extra fields become one string, not a nested object: 5 turns into "5", null into "", and
    // the note is masked like a message.
    report.additionalInfo = ordered_json::parse(R"({"attempts":5,"missing":null,"note":"token=abc"})");
    EXPECT_EQ(report.toJson()["additionalInfo"], R"({"attempts":"5","missing":"","note":"token=***"})");
}

} // namespace
