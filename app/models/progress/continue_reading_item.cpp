/*
 * Turns loosely typed JSON into a continue-reading card and writes the card back under one fixed
 * set of keys. Both reading helpers accept a null pointer, so the result of a key lookup that
 * found nothing can be passed straight to them.
 */
#include "app/models/progress/continue_reading_item.h"

#include <algorithm>
#include <cmath>

namespace {

// A percentage from an integer (clamped), a real (rounded, halves away from zero) or an integer text.
int percentFrom(const ordered_json *value)
{
    if (value == nullptr)
        return 0;
    // Capped while still 64 bits wide, before narrowing to int. This test precedes the integer one
    // because nlohmann reports unsigned values as integers too.
    if (value->is_number_unsigned())
        return int(std::min<quint64>(value->get<quint64>(), 100));
    if (value->is_number_integer())
        return int(std::clamp<qint64>(value->get<qint64>(), 0, 100));
    if (value->is_number_float()) {
        const double real = value->get<double>();
        // NaN is caught first because std::clamp would pass it on to the int conversion. 66.5
        // gives 67, and infinity gives 100.
        return std::isnan(real) ? 0 : int(std::clamp(std::round(real), 0.0, 100.0));
    }
    if (value->is_string()) {
        bool ok = false;
        const qint64 parsed = QString::fromStdString(value->get<std::string>()).trimmed().toLongLong(&ok);
        // A text of 250 gives 100, but 45.5 does not parse as an integer and gives 0.
        return ok ? int(std::clamp<qint64>(parsed, 0, 100)) : 0;
    }
    return 0;
}

std::optional<QString> textOf(const ordered_json *value)
{
    return value ? json::toString(*value) : std::nullopt;
}

} // namespace

ContinueReadingItem ContinueReadingItem::fromJson(const ordered_json &object)
{
    ContinueReadingItem item;
    item.id = textOf(json::findAny(object, {"id"})).value_or(QString());
    item.title = textOf(json::findAny(object, {"title"})).value_or(QString());
    item.thumbnailUrl = textOf(json::findAny(object, {"thumbnailUrl", "coverImageUrl", "thumbnail"}));
    item.author = textOf(json::findAny(object, {"author"}));
    item.progressPercent
        = percentFrom(json::findAny(object, {"progressPercent", "progress_percent", "readPercent", "percent"}));
    const std::optional<QString> type = textOf(json::findAny(object, {"type", "contentType"}));
    // The explicit flag is consulted last: an item typed as an article still counts as a book when
    // it has a bookId key, whatever that key holds.
    if (type && type->toLower() == u"book")
        item.isBook = true;
    else if (object.is_object() && object.contains("bookId"))
        item.isBook = true;
    else if (const ordered_json *flag = json::findAny(object, {"isBook"}))
        item.isBook = flag->is_boolean() && flag->get<bool>();
    return item;
}

ordered_json ContinueReadingItem::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = id;
    object["title"] = title;
    if (thumbnailUrl)
        object["thumbnailUrl"] = *thumbnailUrl;
    if (author)
        object["author"] = *author;
    object["progressPercent"] = progressPercent;
    object["isBook"] = isBook;
    return object;
}
