/*
 * Converts a saved article entry from and to its stored JSON object. Reading goes through the
 * shared articleValues rules, so missing members become empty texts, the epoch or none.
 */
#include "app/models/articles/saved_article_entry.h"

#include "app/models/articles/article_values.h"
#include "app/utils/text/content_text.h"

SavedArticleEntry SavedArticleEntry::fromJson(const ordered_json &object)
{
    std::optional<ordered_json> metadata = articleValues::metadataOf(object);
    const auto trimmedText = [&object](const char *key) {
        return contentText::trimmed(articleValues::textOf(contentText::member(object, key)).value_or(QString()));
    };
    // Initializers run in the order written, so readPercent can still consult the metadata before
    // the last line moves it into the entry.
    return SavedArticleEntry {
        .articleId = trimmedText("articleId"),
        .articleTitle = trimmedText("articleTitle"),
        .savedAtUtcMicros = articleValues::isoMicrosOrEpoch(contentText::member(object, "savedAtUtc")),
        .readPercent = articleValues::entryReadPercent(object, metadata),
        .metadata = std::move(metadata),
    };
}

ordered_json SavedArticleEntry::toJson() const
{
    ordered_json object = ordered_json::object();
    object["articleId"] = articleId;
    object["articleTitle"] = articleTitle;
    object["savedAtUtc"] = json::formatIsoUtc(savedAtUtcMicros);
    if (readPercent)
        object["readPercent"] = *readPercent;
    // An empty metadata object is left out, so it reads back as none.
    if (metadata && !metadata->empty())
        object["metadata"] = *metadata;
    return object;
}
