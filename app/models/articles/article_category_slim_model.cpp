/*
 * Reads a short category leniently from JSON and writes it back without the optional members that
 * are unset.
 */
#include "app/models/articles/article_category_slim_model.h"

#include "app/models/articles/article_values.h"
#include "app/utils/text/content_text.h"

using contentText::member;

ArticleCategorySlimModel ArticleCategorySlimModel::fromJson(const ordered_json &object)
{
    const ordered_json &id = member(object, "id");
    // The integer reading is tried first, then the value's text form is parsed as a decimal. A
    // null skips the second attempt, and the identifier becomes 0.
    std::optional<qint64> number = contentText::integer(id);
    if (!number && !id.is_null())
        number = articleValues::parseDecimal(contentText::textForm(id));
    return ArticleCategorySlimModel {.id = number.value_or(0),
        .name = articleValues::textOf(member(object, "name")).value_or(QString()),
        .slug = articleValues::textOf(member(object, "slug")),
        .icon = articleValues::textOf(member(object, "icon")),
        .color = articleValues::textOf(member(object, "color"))};
}

ordered_json ArticleCategorySlimModel::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = id;
    object["name"] = name;
    // Unset members get no key at all, not a null.
    if (slug)
        object["slug"] = *slug;
    if (icon)
        object["icon"] = *icon;
    if (color)
        object["color"] = *color;
    return object;
}
