/*
 * Lookup helpers that try alias keys in the order given, so the caller's list sets the priority. A
 * non-object has no fields and yields none or null.
 */
#include "app/models/ai_hub/ai_book_fields.h"

#include "app/config/installed_sanitizers.h"

namespace aiBookFields {

std::optional<QString> firstNonEmptyText(const ordered_json &object, std::initializer_list<std::string_view> keys)
{
    if (!object.is_object())
        return std::nullopt;
    for (const std::string_view key : keys) {
        const auto found = object.find(std::string(key));
        if (found == object.end() || found->is_null() || found->is_structured())
            continue;
        const QString text = json::toString(*found).value_or(QString()).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

// Unlike firstNonEmptyText, an empty text, list or object ends the search here. The pointer refers
// into object and is valid only while that object lives unchanged.
const ordered_json *firstPresent(const ordered_json &object, std::initializer_list<std::string_view> keys)
{
    if (!object.is_object())
        return nullptr;
    for (const std::string_view key : keys) {
        const auto found = object.find(std::string(key));
        if (found != object.end() && !found->is_null())
            return &*found;
    }
    return nullptr;
}

std::optional<QString> cleanUrl(const std::optional<QString> &value, const QString &siteOrigin)
{
    if (!value)
        return std::nullopt;
    return sanitizeNetworkUrl(*value, siteOrigin, RelativeUrl::PrependBase);
}

} // namespace aiBookFields
