/*
 * Builds a category from back-end JSON or from a database row, and writes it in both forms. The
 * JSON reader accepts alternative keys and loosely typed numbers, and logs a record before passing
 * its exception on. The row reader takes one name per column and applies the rules for stored
 * values. The row writer starts from the JSON form, so both share their member names.
 */
#include "app/models/books/book_category_model.h"

#include "app/config/installed_sanitizers.h"
#include "app/models/books/book_value_rules.h"
#include "app/utils/text/content_text.h"

#include <QDebug>
#include <exception>

using contentText::member;

namespace {

// Both defaults repeat the member initializers of BookCategory. The readers assign icon and color
// in every case, so the two places must stay equal for a record without these members to match a
// default-built category.
const QString kDefaultIcon = QStringLiteral("fas fa-book");
const QString kDefaultColor = QStringLiteral("#0d6efd");

// An address cleaned without a base: relative paths stay relative.
std::optional<QString> cleanedUrl(const ordered_json &value)
{
    const std::optional<QString> text = bookValues::textOf(value);
    return text ? sanitizeNetworkUrl(*text) : std::nullopt;
}

QDateTime createdTime(const ordered_json &value, const QDateTime &readTime)
{
    // Three sources in order: the parsed text, the caller's readTime, the clock. Without a valid
    // readTime, reading the same undated record twice can give different times, and the two
    // results then compare unequal.
    const std::optional<QString> text = bookValues::textOf(value);
    const QDateTime parsed = text ? bookValues::parseDateTime(*text) : QDateTime();
    if (parsed.isValid())
        return parsed;
    return readTime.isValid() ? readTime : QDateTime::currentDateTime();
}

// An integer as written, else the text form parsed as one.
std::optional<qint64> looseInteger(const ordered_json &value)
{
    if (const std::optional<qint64> integer = contentText::integer(value))
        return integer;
    // The result may still be none, and the caller decides what that means: displayOrder becomes
    // 0, bookCount stays none.
    return bookValues::parseInteger(contentText::textForm(value));
}

BookCategory read(const ordered_json &object, const QDateTime &readTime)
{
    BookCategory category;
    category.id = bookValues::textOf(member(object, "id")).value_or(QString());
    category.name = bookValues::textOf(member(object, "name")).value_or(QString());
    category.description = bookValues::textOf(member(object, "description"));
    category.icon = bookValues::textOf(member(object, "icon")).value_or(kDefaultIcon);
    category.iconUrl = cleanedUrl(member(object, "iconUrl"));
    // Either address can stand in for the other: a record with only thumbnailUrl uses it as cover
    // too, and one with only coverUrl gets its picture from the fallback below, which needs
    // coverUrl to be set first.
    const ordered_json *cover = json::findAny(object, {"coverUrl", "thumbnailUrl"});
    category.coverUrl = cover ? cleanedUrl(*cover) : std::nullopt;
    category.thumbnailUrl = cleanedUrl(member(object, "thumbnailUrl"));
    if (!category.thumbnailUrl)
        category.thumbnailUrl = category.coverUrl;
    category.localCoverPath = bookValues::textOf(member(object, "localCoverPath"));
    category.color = bookValues::textOf(member(object, "color")).value_or(kDefaultColor);
    const ordered_json &order = member(object, "displayOrder");
    category.displayOrder = order.is_null() ? 0 : looseInteger(order).value_or(0);
    const ordered_json &active = member(object, "isActive");
    category.isActive = active.is_null() || bookValues::categoryActiveFlag(active);
    category.createdAt = createdTime(member(object, "createdAt"), readTime);
    const ordered_json &count = member(object, "bookCount");
    // Null means zero books, while a value that cannot be read as an integer gives none, which
    // toJson writes as null.
    category.bookCount = count.is_null() ? std::optional<qint64>(0) : looseInteger(count);
    const ordered_json *updated = json::findAny(object, {"updatedAt", "updatedAtUtc", "version"});
    // Only the key found is read: if its value gives no time, the result is 0 and the remaining
    // keys are not tried.
    category.updatedAt = updated ? bookValues::categoryMillis(*updated).value_or(0) : 0;
    category.deleted = bookValues::deletedFlag(object);
    return category;
}

} // namespace

BookCategory BookCategory::fromJson(const ordered_json &object, const QDateTime &readTime)
{
    try {
        return read(object, readTime);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("解析BookCategory JSON错误: ") + QString::fromUtf8(error.what());
        qDebug().noquote() << QStringLiteral("JSON内容: ") + json::compactText(object);
        // Rethrows the same exception object, so callers can still catch it by its own type.
        throw;
    }
}

ordered_json BookCategory::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = id;
    object["name"] = name;
    object["description"] = bookValues::optionalText(description);
    object["icon"] = icon;
    object["iconUrl"] = bookValues::optionalText(iconUrl);
    object["thumbnailUrl"] = bookValues::optionalText(thumbnailUrl);
    object["coverUrl"] = bookValues::optionalText(coverUrl);
    object["localCoverPath"] = bookValues::optionalText(localCoverPath);
    object["color"] = color;
    object["displayOrder"] = displayOrder;
    object["isActive"] = isActive;
    // An invalid time is written as null, which the readers replace with readTime or the current
    // time.
    object["createdAt"] = createdAt.isValid() ? ordered_json(bookValues::formatDateTime(createdAt)) : ordered_json();
    object["bookCount"] = bookCount ? ordered_json(*bookCount) : ordered_json();
    object["updatedAt"] = updatedAt;
    object["deleted"] = deleted;
    return object;
}

BookCategory BookCategory::fromDbMap(const ordered_json &row, const QDateTime &readTime)
{
    BookCategory category;
    category.id = bookValues::textOf(member(row, "id")).value_or(QString());
    category.name = bookValues::textOf(member(row, "name")).value_or(QString());
    category.description = bookValues::textOf(member(row, "description"));
    category.icon = bookValues::textOf(member(row, "icon")).value_or(kDefaultIcon);
    category.iconUrl = cleanedUrl(member(row, "iconUrl"));
    category.thumbnailUrl = cleanedUrl(member(row, "thumbnailUrl"));
    category.coverUrl = cleanedUrl(member(row, "coverUrl"));
    category.localCoverPath = bookValues::textOf(member(row, "localCoverPath"));
    category.color = bookValues::textOf(member(row, "color")).value_or(kDefaultColor);
    category.displayOrder = bookValues::storedInteger(member(row, "displayOrder")).value_or(0);
    category.isActive = bookValues::storedFlag(member(row, "isActive"), false);
    category.createdAt = createdTime(member(row, "createdAt"), readTime);
    const ordered_json &count = member(row, "bookCount");
    category.bookCount = count.is_null() ? std::optional<qint64>(0) : bookValues::storedInteger(count);
    category.updatedAt = bookValues::storedInteger(member(row, "updatedAt")).value_or(0);
    category.deleted = bookValues::storedFlag(member(row, "deleted"), false);
    return category;
}

ordered_json BookCategory::toDbMap() const
{
    // A member added to toJson reaches the row as well; only the two flags change their form.
    ordered_json row = toJson();
    row["isActive"] = isActive ? 1 : 0;
    row["deleted"] = deleted ? 1 : 0;
    return row;
}
