/*
 * Reads single members out of a JSON record for the release and installed-model types. Each reader
 * first goes through memberOf, which folds a non-object record, an absent key and a null into one
 * "no value" answer. The readers then only decide what a value of the wrong kind means: strictText
 * throws, the others return empty or none. isHex stands apart as a plain check on text.
 */
#include "app/models/speech_models/model_record_fields.h"

#include "app/models/speech_models/model_record_type_error.h"

#include <algorithm>
#include <limits>

namespace modelRecordFields {

namespace {

// The pointer reaches into map, so it is good only while map lives unchanged.
const ordered_json *memberOf(const ordered_json &map, std::string_view key)
{
    if (!map.is_object())
        return nullptr;
    const auto found = map.find(key);
    if (found == map.end() || found->is_null())
        return nullptr;
    return &*found;
}

} // namespace

QString strictText(const ordered_json &map, std::string_view key)
{
    const ordered_json *value = memberOf(map, key);
    if (!value)
        return {};
    if (!value->is_string())
        throw ModelRecordTypeError("model record member \"" + std::string(key) + "\" is not a string");
    return QString::fromStdString(value->get<std::string>());
}

QString looseText(const ordered_json &map, std::string_view key)
{
    const ordered_json *value = memberOf(map, key);
    if (!value || value->is_structured() || value->is_binary())
        return {};
    return json::toString(*value).value_or(QString()).trimmed();
}

std::optional<qint64> integer(const ordered_json &map, std::string_view key)
{
    const ordered_json *value = memberOf(map, key);
    if (!value)
        return std::nullopt;
    // The unsigned case comes first because is_number_integer is also true for unsigned values;
    // one above 9223372036854775807 gives none instead of wrapping to a negative number.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    return std::nullopt;
}

std::optional<qint64> truncatedNumber(const ordered_json &map, std::string_view key)
{
    const ordered_json *value = memberOf(map, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return json::toNumber(*value).value().toInt();
}

bool isHex(QStringView text, qsizetype length, bool anyCase)
{
    return text.size() == length && std::all_of(text.begin(), text.end(), [anyCase](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (anyCase && c >= u'A' && c <= u'F');
    });
}

} // namespace modelRecordFields
