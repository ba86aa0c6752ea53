/*
 * Converts a remembered reader action to and from JSON and reads progress numbers out of its
 * free-form metadata. The progress getters share one path: metadataInteger looks for a value under
 * the given aliases and parseInt turns it into an integer, with no result when either step finds
 * nothing usable.
 */
#include "app/models/articles/article_action_memory.h"

#include "app/models/articles/article_texts.h"
#include "app/models/articles/article_values.h"
#include "app/utils/text/content_text.h"

using contentText::member;

std::optional<qint64> ArticleActionMemory::parseInt(const ordered_json &value)
{
    return articleValues::roundedInteger(value);
}

ArticleActionMemory ArticleActionMemory::fromJson(const ordered_json &object)
{
    // Designated initializers must follow the order in which the members are declared, so a
    // reordering in the header has to be repeated here.
    return ArticleActionMemory {
        .articleId = articleValues::textOf(member(object, "articleId")).value_or(QString()),
        .action = articleValues::textOf(member(object, "action")).value_or(QString()),
        .articleTitle = articleValues::textOf(member(object, "articleTitle")).value_or(QString()),
        .reason = articleValues::textOf(member(object, "reason")),
        .happenedAtUtcMicros = articleValues::isoMicrosOrEpoch(member(object, "happenedAtUtc")),
        .metadata = articleValues::metadataOf(object),
    };
}

ordered_json ArticleActionMemory::toJson() const
{
    ordered_json object = ordered_json::object();
    object["articleId"] = articleId;
    object["action"] = action;
    object["articleTitle"] = articleTitle;
    object["reason"] = reason ? ordered_json(*reason) : ordered_json();
    object["happenedAtUtc"] = json::formatIsoUtc(happenedAtUtcMicros);
    // Empty metadata is not written, so an empty object and no metadata look the same in the
    // stored text.
    if (metadata && !metadata->empty())
        object["metadata"] = *metadata;
    return object;
}

std::optional<qint64> ArticleActionMemory::metadataInteger(std::initializer_list<const char *> keys) const
{
    // The guard comes first because reading through an empty optional is undefined.
    if (!metadata)
        return std::nullopt;
    return parseInt(articleValues::firstPresent(*metadata, keys));
}

std::optional<qint64> ArticleActionMemory::readPercent() const
{
    const std::optional<qint64> percent
        = metadataInteger({"readPercent", "percent", "progressPercent", "progress_percentage"});
    // The clamp applies to a number that was found: 140 becomes 100 and -3 becomes 0, while a
    // missing percent stays unset and is not reported as 0.
    return percent ? std::optional<qint64>(articleValues::clampPercent(*percent)) : std::nullopt;
}

std::optional<qint64> ArticleActionMemory::readSeconds() const
{
    return metadataInteger({"readSeconds", "seconds", "read_seconds"});
}

std::optional<qint64> ArticleActionMemory::readSegments() const
{
    return metadataInteger({"readSegments", "read_segments"});
}

std::optional<qint64> ArticleActionMemory::totalSegments() const
{
    return metadataInteger({"totalSegments", "total_segments"});
}

QString ArticleActionMemory::actionLabel() const
{
    if (action == u"open")
        return ArticleTexts::actionOpened;
    if (action == u"like")
        return ArticleTexts::actionLiked;
    if (action == u"dislike")
        return ArticleTexts::actionUnliked;
    if (action == u"save")
        return ArticleTexts::actionSaved;
    if (action == u"unsave")
        return ArticleTexts::actionUnsaved;
    if (action == u"share")
        return ArticleTexts::actionShared;
    // An unknown action, or a known one in other casing such as "Open", is shown as it is stored.
    return action;
}
