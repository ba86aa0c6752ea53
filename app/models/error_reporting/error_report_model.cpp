/*
 * Builds the JSON body of an error report and masks sensitive text. sanitizeMessage runs the
 * shared diagnostic sanitizer first and then a fixed list of patterns, each on the result of the
 * one before. toJson applies it to the values of additionalInfo itself but writes the other fields
 * as they stand, so whoever fills the report has to pass those through sanitizeMessage beforehand.
 */
#include "app/models/error_reporting/error_report_model.h"

#include "app/config/installed_sanitizers.h"
#include "app/utils/text/ecma_regex.h"

using namespace Qt::StringLiterals;

namespace {

struct Mask {
    EcmaRegex pattern;
    QString replacement;
};

// Built on the first call and reused, so the patterns are compiled once. List order is the order
// of application.
const std::vector<Mask> &masks()
{
    static const std::vector<Mask> list = [] {
        std::vector<Mask> m;
        // Takes everything up to the next white space and normalises the separator: "Password:
        // abc" becomes "password=***".
        m.push_back({EcmaRegex(uR"(password[=:]\s*\S+)", u"gi"), u"password=***"_s});
        m.push_back({EcmaRegex(uR"(token[=:]\s*\S+)", u"gi"), u"token=***"_s});
        m.push_back({EcmaRegex(uR"(\d{16})", u"g"), u"****"_s});
        // Secrets in the forms the two rules above miss: header values, bare JWTs and quoted JSON fields.
        m.push_back({EcmaRegex(uR"(\bbearer\s+[A-Za-z0-9\-._~+/]+=*)", u"gi"), u"Bearer ***"_s});
        // The third part is optional, so a token cut off after its second part is matched too.
        m.push_back({EcmaRegex(uR"(\beyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]*)?)", u"g"), u"***"_s});
        // Groups 1 and 4 remember which quote opened the name and the value, 2 is the name and 3
        // the separator, so only the value changes: "access_token": "abc" becomes "access_token":
        // "***". An escaped quote inside the value is consumed as a pair and does not end the
        // match.
        m.push_back(
            {EcmaRegex(
                 uR"((["'])([A-Za-z0-9_-]*(?:token|password|secret|jwt)[A-Za-z0-9_-]*)\1(\s*[:=]\s*)(["'])(?:\\.|(?!\4)[^\\])*\4)",
                 u"gi"),
                u"$1$2$1$3$4***$4"_s});
        return m;
    }();
    return list;
}

// Null becomes an empty text and a string loses its JSON quotes; 42 becomes "42", and a nested
// object its compact JSON.
QString textForm(const ordered_json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return json::compactText(value);
}

ordered_json orNull(const std::optional<QString> &text)
{
    return text ? ordered_json(*text) : ordered_json();
}

} // namespace

QString ErrorReport::sanitizeMessage(const QString &text)
{
    QString sanitized = sanitizeDiagnosticText(text);
    for (const Mask &mask : masks())
        sanitized = mask.pattern.replaceAll(sanitized, mask.replacement);
    return sanitized;
}

ordered_json ErrorReport::toJson() const
{
    ordered_json body = ordered_json::object();
    body["errorMessage"] = errorMessage;
    body["stackTrace"] = orNull(stackTrace);
    body["errorType"] = errorType;
    body["screen"] = orNull(screen);
    body["appVersion"] = appVersion;
    body["platform"] = platform;
    body["deviceInfo"] = deviceInfo;
    body["osVersion"] = osVersion;
    body["occurredAt"] = json::formatIsoUtc(occurredAtUtcMicros);
    if (additionalInfo.is_object()) {
        ordered_json fields = ordered_json::object();
        // Values are masked one by one before the whole is serialised, so a replacement cannot
        // damage the syntax of the resulting JSON text.
        for (const auto &[key, value] : additionalInfo.items())
            fields[key] = sanitizeMessage(textForm(value));
        body["additionalInfo"] = json::compactText(fields);
    } else {
        body["additionalInfo"] = nullptr;
    }
    return body;
}
