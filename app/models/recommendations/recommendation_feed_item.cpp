/*
 * Converts a feed entry from JSON to a record, back to JSON, and on to an article record. fromJson
 * reads through feedText and feedInteger, which turn unusable values into absent ones where they
 * can, so that one odd field does not cost the entry. toJson writes the camelCase keys that
 * fromJson looks for first. The kind tests compare contentType exactly and so depend on the
 * normalised form that fromJson stores.
 */
#include "app/models/recommendations/recommendation_feed_item.h"

#include "app/models/recommendations/recommendation_format_error.h"
#include "app/utils/text/content_text.h"

#include <cmath>

namespace {

// The keys are given in order of preference.
std::optional<QString> feedText(const ordered_json &object, std::initializer_list<std::string_view> keys)
{
    const ordered_json *value = json::findAny(object, keys);
    if (!value)
        return std::nullopt;
    return contentText::textForm(*value);
}

// An integer as is, a real truncated toward zero, a text holding an integer.
std::optional<qint64> feedInteger(const ordered_json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return contentText::integer(*value);
    if (value->is_number_float()) {
        const double real = value->get<double>();
        // Casting a real outside the 64-bit range is undefined, so the limit sits just under 2^63
        // (about 9.22e18); NaN and the infinities are refused too. Within it, 7.9 gives 7 and -7.9
        // gives -7.
        if (!std::isfinite(real) || std::fabs(real) >= 9.2e18)
            return std::nullopt;
        return qint64(std::trunc(real));
    }
    if (value->is_string()) {
        bool ok = false;
        // The whole text must be an integer: "12" is read, "12.5" gives none.
        const qint64 parsed = QString::fromStdString(value->get<std::string>()).toLongLong(&ok);
        return ok ? std::optional(parsed) : std::nullopt;
    }
    return std::nullopt;
}

// Keeps the key in the output with a null value instead of leaving it out.
ordered_json nullable(const std::optional<QString> &text)
{
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

// A blank text counts as missing.
bool hasText(const std::optional<QString> &text)
{
    return text && !contentText::isBlank(*text);
}

} // namespace

// " Songs " gives "song". No other plural is mapped, so "books" gives "".
QString RecommendationFeedItem::normalizeContentType(const QString &text)
{
    const QString type = contentText::trimmed(text).toLower();
    if (type == u"songs")
        return QStringLiteral("song");
    static const QStringList kinds {QStringLiteral("article"), QStringLiteral("book"), QStringLiteral("course"),
        QStringLiteral("video"), QStringLiteral("audio"), QStringLiteral("song"), QStringLiteral("media")};
    return kinds.contains(type) ? type : QString();
}

RecommendationFeedItem RecommendationFeedItem::fromJson(const ordered_json &object)
{
    QList<ArticleCategorySlimModel> categories;
    // A missing or null list means no categories; any other value that is not a list refuses the
    // entire entry.
    if (const auto list = object.find("categories"); list != object.end() && !list->is_null()) {
        if (!list->is_array())
            throw RecommendationFormatError(QStringLiteral("categories is not a list"));
        for (const ordered_json &category : *list) {
            // Elements that are not objects are skipped, so a list of one text and one object
            // yields one category.
            if (category.is_object())
                categories << ArticleCategorySlimModel::fromJson(category);
        }
    }
    // Missing kind, id and title become "" and do not refuse the entry, so callers must check
    // them. The category name falls back to the series keys when its own are absent. Designated
    // initialisers have to follow the order in which the struct declares its fields.
    return RecommendationFeedItem {
        .contentType = normalizeContentType(feedText(object, {"contentType", "ContentType"}).value_or(QString())),
        .contentId = feedText(object, {"contentId", "ContentId"}).value_or(QString()),
        .title = feedText(object, {"title", "Title"}).value_or(QString()),
        .summary = feedText(object, {"summary", "Summary"}),
        .imageUrl = feedText(object, {"imageUrl", "ImageUrl"}),
        .author = feedText(object, {"author", "Author"}),
        .categoryId = feedText(object, {"categoryId", "CategoryId"}),
        .categoryName = feedText(object, {"categoryName", "CategoryName", "series", "Series"}),
        .articleType = feedText(object, {"articleType", "ArticleType"}),
        .categories = std::move(categories),
        .language = feedText(object, {"language", "Language"}),
        .difficulty = feedText(object, {"difficulty", "Difficulty"}),
        .intent = feedText(object, {"intent", "Intent"}),
        .format = feedText(object, {"format", "Format"}),
        .readingTimeMin = feedInteger(json::findAny(object, {"readingTimeMin", "ReadingTimeMin"})),
    };
}

ordered_json RecommendationFeedItem::toJson() const
{
    ordered_json list = ordered_json::array();
    for (const ArticleCategorySlimModel &category : categories)
        list.push_back(category.toJson());
    // The JSON type keeps insertion order, so the order of these assignments is the order of the
    // output.
    ordered_json object = ordered_json::object();
    object["contentType"] = contentType;
    object["contentId"] = contentId;
    object["title"] = title;
    object["summary"] = nullable(summary);
    object["imageUrl"] = nullable(imageUrl);
    object["author"] = nullable(author);
    object["categoryId"] = nullable(categoryId);
    object["categoryName"] = nullable(categoryName);
    object["articleType"] = nullable(articleType);
    object["categories"] = std::move(list);
    object["language"] = nullable(language);
    object["difficulty"] = nullable(difficulty);
    object["intent"] = nullable(intent);
    object["format"] = nullable(format);
    object["readingTimeMin"] = readingTimeMin ? ordered_json(*readingTimeMin) : ordered_json(nullptr);
    return object;
}

// Everything but articles and books; a course counts as media here.
bool RecommendationFeedItem::isMedia() const
{
    return contentType == u"course" || contentType == u"video" || contentType == u"audio" || contentType == u"song"
        || contentType == u"media";
}

// One non-blank category field or article type is enough, or one entry in the category list.
// RecommendationFeedResult uses this to choose which articles to convert.
bool RecommendationFeedItem::hasArticleFamilySignals() const
{
    return hasText(categoryId) || hasText(categoryName) || hasText(articleType) || !categories.isEmpty();
}

// Does not look at contentType, so the caller has to pick article items first. Language,
// difficulty, intent, format and reading time are not carried over.
ArticleModel RecommendationFeedItem::toArticleModel() const
{
    return ArticleModel {.id = contentId,
        .title = title,
        .summary = summary,
        .thumbnailUrl = imageUrl,
        .coverImageUrl = imageUrl,
        .author = author,
        .categoryId = categoryId,
        .categoryName = categoryName,
        .articleType = articleType,
        .isFeatured = false,
        .isSpecial = false,
        .isActive = true,
        .viewCount = 0,
        .categories = categories};
}
