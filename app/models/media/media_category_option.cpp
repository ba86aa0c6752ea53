/*
 * Reads one category from JSON, trimming its texts, and gives none only when the value is not an
 * object.
 */
#include "app/models/media/media_category_option.h"

std::optional<MediaCategoryOption> MediaCategoryOption::fromJson(const ordered_json &object)
{
    if (!object.is_object())
        return std::nullopt;
    MediaCategoryOption option;
    option.id = int(json::integer(object, "id"));
    option.name = json::string(object, "name").trimmed();
    // Trimmed before the emptiness test, so a blank type becomes "video" too.
    const QString type = json::string(object, "mediaType").trimmed().toLower();
    option.mediaType = type.isEmpty() ? QStringLiteral("video") : type;
    option.slug = json::string(object, "slug").trimmed();
    option.sortOrder = int(json::integer(object, "sortOrder"));
    return option;
}
