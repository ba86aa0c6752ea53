#pragma once

#include "app/models/recommendations/recommendation_feed_result.h"
#include "app/utils/json/json.h"

#include <QByteArray>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <string_view>

// Reading recommendation replies and the stored feed. Item readers pass on RecommendationFormatError.
namespace recommendationFeedReader {

// The body as UTF-8, trimmed: none when empty or not JSON.
std::optional<ordered_json> decodeJsonBody(const QByteArray &body);
// The first list under the keys (an empty one counts), searching nested objects under the same keys where they
// give a non-empty list; empty when the value is no object or nothing is found.
ordered_json extractListFromMap(const ordered_json &value, std::initializer_list<std::string_view> keys);
// The items of a reply: an enveloped list keeps items with an id and a known type; a bare list keeps every item
// with an id, its unknown types read as "".
QList<RecommendationFeedItem> extractFeedItems(const ordered_json &reply);
// Each element's text, trimmed, without blanks and repeats; empty when the value is no list.
QStringList stringList(const ordered_json &value);
// The trimmed ids of the items of the type, without blanks and repeats, in item order.
QStringList extractIds(const QList<RecommendationFeedItem> &items, const QString &contentType);
QStringList extractMediaIds(const QList<RecommendationFeedItem> &items);
// The feed of the items, with each id list built from them.
RecommendationFeedResult feedOf(QList<RecommendationFeedItem> items);
// The stored form: updatedAt, the four id lists, the items.
ordered_json cacheValue(const RecommendationFeedResult &feed, const QString &updatedAt);
// A stored feed; none when it is no object. Empty id lists are rebuilt from the items.
std::optional<RecommendationFeedResult> readCacheValue(const ordered_json &value);

} // namespace recommendationFeedReader
