/*
 * Turns JSON values into Qt types with a default where a field is absent or mistyped. The keyed
 * readers look up the member and pass its pointer, null when absent, to the value readers. A
 * number held as a string is parsed from its text. A list member of the wrong kind throws instead.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_json.h"

#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"

#include <limits>

namespace videoDubJson {

std::optional<QString> text(const ordered_json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    if (const std::optional<QString> plain = json::toString(*value))
        return plain;
    // Reached when json::toString has no text for the value, which is then written out as JSON.
    return json::compactText(*value);
}

qint64 toInt(const ordered_json *value)
{
    if (value && value->is_number_integer()) {
        // An unsigned value above the qint64 maximum would turn negative in the conversion, so
        // 9223372036854775808 gives 0.
        if (value->is_number_unsigned()
            && value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return 0;
        return value->get<qint64>();
    }
    bool ok = false;
    // An absent value becomes an empty string here, which fails to parse and gives 0.
    const qint64 parsed = text(value).value_or(QString()).toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

double toDouble(const ordered_json *value)
{
    if (value && value->is_number())
        return value->get<double>();
    bool ok = false;
    const double parsed = text(value).value_or(QString()).toDouble(&ok);
    return ok ? parsed : 0.0;
}

bool toBool(const ordered_json *value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_string())
        return value->get<std::string>() == "true";
    if (value->is_number_unsigned())
        return value->get<std::uint64_t>() == 1;
    // A float is no integer type, so 1.0 reads as false.
    return value->is_number_integer() && value->get<qint64>() == 1;
}

const ordered_json *member(const ordered_json &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

qint64 intOf(const ordered_json &object, std::string_view key)
{
    return toInt(member(object, key));
}

bool boolOf(const ordered_json &object, std::string_view key)
{
    return toBool(member(object, key));
}

QString textOf(const ordered_json &object, std::string_view key, const QString &fallback)
{
    return text(member(object, key)).value_or(fallback);
}

QList<const ordered_json *> objectsOf(const ordered_json &object, std::string_view key)
{
    // The pointers lead into the caller's document, which must outlive the list and stay unchanged
    // meanwhile.
    QList<const ordered_json *> items;
    const ordered_json *list = member(object, key);
    if (!list || list->is_null())
        return items;
    if (!list->is_array())
        throw VideoDubUnavailableException();
    for (const ordered_json &item : *list) {
        if (item.is_object())
            items.append(&item);
    }
    return items;
}

} // namespace videoDubJson
