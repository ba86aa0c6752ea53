/*
 * Turns recommendation JSON into a feed and converts that feed to and from its stored form. A
 * reply body is decoded, its item list is found inside whatever envelope wraps it, and the usable
 * items are sorted into id lists by type. The stored form carries both the items and the id lists,
 * so reading it back can rebuild a list that is empty from the items. The functions share no
 * state, and the id lists keep first-seen order.
 */
#include "app/services/recommendations/recommendation_feed_reader.h"

#include "app/utils/text/content_text.h"

namespace recommendationFeedReader {

namespace {

void appendUnique(QStringList &ids, const QString &id)
{
    if (!id.isEmpty() && !ids.contains(id))
        ids << id;
}

ordered_json stringArray(const QStringList &texts)
{
    ordered_json list = ordered_json::array();
    for (const QString &text : texts)
        list.push_back(text);
    return list;
}

// A missing key gives a JSON null, which the callers' is_array checks treat like a value of the
// wrong type.
ordered_json memberOf(const ordered_json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? ordered_json() : *found;
}

} // namespace

std::optional<ordered_json> decodeJsonBody(const QByteArray &body)
{
    const QString text = contentText::trimmed(QString::fromUtf8(body));
    if (text.isEmpty())
        return std::nullopt;
    return json::parse(text.toStdString());
}

ordered_json extractListFromMap(const ordered_json &value, std::initializer_list<std::string_view> keys)
{
    if (!value.is_object())
        return ordered_json::array();
    for (const std::string_view key : keys) {
        const auto found = value.find(std::string(key));
        if (found == value.end())
            continue;
        // An empty list ends the search too: {"items": [], "data": [5]} gives the empty list, not
        // [5].
        if (found->is_array())
            return *found;
        if (found->is_object()) {
            // The same keys apply one level down, so {"data": {"items": [5]}} gives [5]. An empty
            // nested result is not final: the loop goes on to the next key.
            ordered_json nested = extractListFromMap(*found, keys);
            if (!nested.empty())
                return nested;
        }
    }
    return ordered_json::array();
}

QList<RecommendationFeedItem> extractFeedItems(const ordered_json &reply)
{
    const ordered_json found = extractListFromMap(reply, {"items", "data", "result"});
    // A reply that is itself an array always leaves found empty, since the search accepts only
    // objects.
    const bool bare = found.empty() && reply.is_array();
    QList<RecommendationFeedItem> items;
    for (const ordered_json &element : bare ? reply : found) {
        if (!element.is_object())
            continue;
        // Nothing is caught here, so one item that throws ends the whole read and the caller gets
        // no partial list.
        RecommendationFeedItem item = RecommendationFeedItem::fromJson(element);
        if (contentText::isBlank(item.contentId))
            continue;
        // An empty type marks one that was not recognised; only a bare list may keep such items.
        if (!bare && item.contentType.isEmpty())
            continue;
        items << std::move(item);
    }
    return items;
}

QStringList stringList(const ordered_json &value)
{
    QStringList texts;
    if (!value.is_array())
        return texts;
    // A null element becomes an empty text, which appendUnique drops. ["a", " a ", null] gives
    // just "a".
    for (const ordered_json &element : value)
        appendUnique(texts, element.is_null() ? QString() : contentText::trimmed(contentText::textForm(element)));
    return texts;
}

QStringList extractIds(const QList<RecommendationFeedItem> &items, const QString &contentType)
{
    QStringList ids;
    for (const RecommendationFeedItem &item : items) {
        if (item.contentType == contentType)
            appendUnique(ids, contentText::trimmed(item.contentId));
    }
    return ids;
}

QStringList extractMediaIds(const QList<RecommendationFeedItem> &items)
{
    QStringList ids;
    for (const RecommendationFeedItem &item : items) {
        if (item.isMedia())
            appendUnique(ids, contentText::trimmed(item.contentId));
    }
    return ids;
}

RecommendationFeedResult feedOf(QList<RecommendationFeedItem> items)
{
    RecommendationFeedResult feed;
    feed.recommendedArticleIds = extractIds(items, QStringLiteral("article"));
    feed.recommendedBookIds = extractIds(items, QStringLiteral("book"));
    feed.recommendedCourseIds = extractIds(items, QStringLiteral("course"));
    feed.recommendedMediaIds = extractMediaIds(items);
    // The move comes last because the id lists above are read from items.
    feed.items = std::move(items);
    return feed;
}

ordered_json cacheValue(const RecommendationFeedResult &feed, const QString &updatedAt)
{
    ordered_json items = ordered_json::array();
    for (const RecommendationFeedItem &item : feed.items)
        items.push_back(item.toJson());
    ordered_json value = ordered_json::object();
    value["updatedAt"] = updatedAt;
    value["recommendedArticleIds"] = stringArray(feed.recommendedArticleIds);
    value["recommendedBookIds"] = stringArray(feed.recommendedBookIds);
    value["recommendedCourseIds"] = stringArray(feed.recommendedCourseIds);
    value["recommendedMediaIds"] = stringArray(feed.recommendedMediaIds);
    value["items"] = std::move(items);
    return value;
}

std::optional<RecommendationFeedResult> readCacheValue(const ordered_json &value)
{
    if (!value.is_object())
        return std::nullopt;
    RecommendationFeedResult feed;
    const ordered_json stored = memberOf(value, "items");
    if (stored.is_array()) {
        for (const ordered_json &element : stored) {
            if (!element.is_object())
                continue;
            RecommendationFeedItem item = RecommendationFeedItem::fromJson(element);
            if (!contentText::isBlank(item.contentId))
                feed.items << std::move(item);
        }
    }
    // feedOf takes its own copy, so feed.items stays in place for the returned feed.
    const RecommendationFeedResult rebuilt = feedOf(feed.items);
    // The stored ids win when at least one is left after trimming; a key that is missing, blank or
    // no list falls back to the ids rebuilt from the items.
    const auto idsOr = [&value](const char *key, const QStringList &fallback) {
        const QStringList ids = stringList(memberOf(value, key));
        return ids.isEmpty() ? fallback : ids;
    };
    feed.recommendedArticleIds = idsOr("recommendedArticleIds", rebuilt.recommendedArticleIds);
    feed.recommendedBookIds = idsOr("recommendedBookIds", rebuilt.recommendedBookIds);
    feed.recommendedCourseIds = idsOr("recommendedCourseIds", rebuilt.recommendedCourseIds);
    feed.recommendedMediaIds = idsOr("recommendedMediaIds", rebuilt.recommendedMediaIds);
    return feed;
}

} // namespace recommendationFeedReader
