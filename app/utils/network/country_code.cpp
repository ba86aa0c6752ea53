/*
 * Both entry points end in normalize(), which alone decides whether a text counts as a country.
 * JSON goes through a depth-first search that tries the country keys of an object before it
 * descends into the nested ones, while headers are tried name by name. The first text that
 * normalizes wins, and unusable ones are passed over. Nothing is kept between calls.
 */
#include "app/utils/network/country_code.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace {

// The outermost value has depth 0 and a list takes up a level too, so {"data": [{"country":
// "KZ"}]} is found at depth 2 and values at depth 3 are still read.
constexpr int kMaxDepth = 3;
constexpr size_t kListEntriesSearched = 5;

const char *const kCountryKeys[]
    = {"countryCode", "country_code", "country", "countryIso", "country_iso", "isoCountryCode", "iso_country_code"};
const char *const kNestedKeys[] = {"data", "result", "location", "geo", "client", "region"};
const char *const kCountryHeaders[] = {"cf-ipcountry", "x-country-code", "x-country", "cloudfront-viewer-country",
    "x-vercel-ip-country", "x-appengine-country", "x-geo-country"};

// The member whose key equals the name without regard to case; the first such member in order.
const json *member(const json &object, std::string_view name)
{
    const QString wanted = QString::fromLatin1(name.data(), qsizetype(name.size()));
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (QString::fromStdString(it.key()).compare(wanted, Qt::CaseInsensitive) == 0)
            return &it.value();
    }
    return nullptr;
}

QString textOf(const json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    // Numbers, objects and lists become their JSON text, which normalize() then turns down: 86
    // gives "86", which has no letters.
    return QString::fromStdString(value.dump());
}

std::optional<QString> search(const json &value, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    if (value.is_object()) {
        const json *success = member(value, "success");
        const json *error = member(value, "error");
        // Only the JSON booleans count here; "success": 0 or "false" as a string does not stop the
        // search. A refused nested object ends only its own branch, and the caller goes on to its
        // next key.
        if ((success && *success == false) || (error && *error == true))
            return std::nullopt;
        for (const char *key : kCountryKeys) {
            if (const json *found = member(value, key)) {
                // A member that holds no usable code, such as "country": "XX", does not end the
                // loop, so a later "countryIso" can still answer.
                if (std::optional<QString> code = countryCode::normalize(textOf(*found)))
                    return code;
            }
        }
        for (const char *key : kNestedKeys) {
            if (const json *found = member(value, key)) {
                if (std::optional<QString> code = search(*found, depth + 1))
                    return code;
            }
        }
        return std::nullopt;
    }
    if (value.is_array()) {
        for (size_t index = 0; index < value.size() && index < kListEntriesSearched; ++index) {
            if (std::optional<QString> code = search(value[index], depth + 1))
                return code;
        }
    }
    return std::nullopt;
}

} // namespace

namespace countryCode {

std::optional<QString> normalize(QStringView text)
{
    const QString value = text.trimmed().toString().toUpper();
    if (value.isEmpty())
        return std::nullopt;
    if (value == u"CHN" || value == u"CHINA" || value == u"PRC" || value == u"PEOPLE'S REPUBLIC OF CHINA"
        || value == u"中国" || value == u"中國")
        return u"CN"_s;
    if (value == u"KAZ" || value == u"KAZAKHSTAN")
        return u"KZ"_s;
    if (value.size() != 2 || value == u"XX" || value == u"ZZ" || value == u"EU" || value == u"UN")
        return std::nullopt;
    for (const QChar letter : value) {
        if (letter < u'A' || letter > u'Z')
            return std::nullopt;
    }
    return value;
}

std::optional<QString> fromJson(const json &value)
{
    return search(value, 0);
}

std::optional<QString> fromHeaders(const HttpHeaders &headers)
{
    // The order of kCountryHeaders decides between different headers, not the order in which they
    // arrived.
    for (const char *name : kCountryHeaders) {
        for (const QByteArray &value : headers.values(name)) {
            if (std::optional<QString> code = normalize(QString::fromUtf8(value)))
                return code;
        }
    }
    return std::nullopt;
}

} // namespace countryCode
