/*
 * Reads a home banner from loosely typed JSON, writes it back and makes changed copies. Reading is
 * forgiving inside the object: values go through the text or integer helpers and fall back to a
 * default, and only a banner that is not an object throws. imageTypeName is the single source of
 * the type words, used both to write them and to recognise them.
 */
#include "app/models/home/banner_item.h"

#include "app/utils/text/content_text.h"

#include <stdexcept>

namespace {

// Treats JSON null like a missing key, so callers have one null pointer to test for.
const ordered_json *bannerMember(const ordered_json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// An integer as given, else the value's text parsed as one.
std::optional<qint64> bannerInteger(const ordered_json *value)
{
    if (value == nullptr)
        return std::nullopt;
    if (const std::optional<qint64> direct = contentText::integer(*value))
        return direct;
    // Lets a number sent as text count: "7" gives 7, while "abc" gives none.
    bool ok = false;
    const qint64 parsed = contentText::textForm(*value).toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

// The fallback is for a missing value only; an empty string that is present is kept.
QString bannerText(const ordered_json *value, const QString &fallback)
{
    return value ? contentText::textForm(*value) : fallback;
}

} // namespace

BannerItem BannerItem::fromJson(const ordered_json &object)
{
    // std::invalid_argument is a logic error, so a handler for std::runtime_error, which the
    // course records throw, does not catch it.
    if (!object.is_object())
        throw std::invalid_argument("a banner is not an object");
    BannerItem banner;
    const QString typeName = bannerText(bannerMember(object, "imageType"), {});
    // The comparison is exact, so "network" matches and "Network" does not; a word that matches
    // none leaves the record's default type. A new type has to be added to this list as well as to
    // imageTypeName, or it will be written but not recognised.
    for (const BannerImageType type : {BannerImageType::Asset, BannerImageType::Memory, BannerImageType::Network}) {
        if (typeName == imageTypeName(type))
            banner.imageType = type;
    }
    banner.id = bannerInteger(bannerMember(object, "id"));
    banner.title = bannerText(bannerMember(object, "title"), {});
    banner.subtitle = bannerText(bannerMember(object, "subtitle"), {});
    banner.imageData = bannerText(bannerMember(object, "imageData"), {});
    // The fallback is the colour the new record starts with.
    banner.color = bannerText(bannerMember(object, "color"), banner.color);
    banner.order = bannerInteger(bannerMember(object, "order")).value_or(0);
    // Only a missing value, true or the number 1 mean active.
    const ordered_json *active = bannerMember(object, "isActive");
    // The number may be written 1 or 1.0. The texts "true" and "1" are neither boolean nor number,
    // so they mean inactive.
    banner.isActive = active == nullptr || (active->is_boolean() && active->get<bool>())
        || (active->is_number() && !active->is_boolean() && active->get<double>() == 1.0);
    return banner;
}

ordered_json BannerItem::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = id ? ordered_json(*id) : ordered_json(nullptr);
    object["title"] = title;
    object["subtitle"] = subtitle;
    object["imageData"] = imageData;
    object["imageType"] = imageTypeName(imageType);
    object["color"] = color;
    object["order"] = order;
    object["isActive"] = isActive;
    return object;
}

// A field set in the changes replaces this banner's value and an unset one keeps it; the banner
// itself is not modified.
BannerItem BannerItem::copyWith(const Changes &changes) const
{
    BannerItem copy = *this;
    copy.id = changes.id.value_or(id);
    copy.title = changes.title.value_or(title);
    copy.subtitle = changes.subtitle.value_or(subtitle);
    copy.imageData = changes.imageData.value_or(imageData);
    copy.imageType = changes.imageType.value_or(imageType);
    copy.color = changes.color.value_or(color);
    copy.order = changes.order.value_or(order);
    copy.isActive = changes.isActive.value_or(isActive);
    return copy;
}

QString BannerItem::imageTypeName(BannerImageType type)
{
    switch (type) {
    case BannerImageType::Memory:
        return QStringLiteral("memory");
    case BannerImageType::Network:
        return QStringLiteral("network");
    // Asset shares the final return, which also answers for a value outside the enumerators.
    case BannerImageType::Asset:
        break;
    }
    return QStringLiteral("asset");
}
