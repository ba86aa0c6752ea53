/*
 * Decides from the members of one index entry whether a cached article is evicted, expired,
 * finished or fresh. The time rules read their members through integerMember, so a missing or
 * unreadable value counts as absent, not as zero. The current time comes in as a parameter, which
 * keeps the rules free of state.
 */
#include "app/services/articles/article_cache_entry.h"

#include "app/models/articles/article_values.h"
#include "app/utils/text/content_text.h"

#include <algorithm>
#include <limits>

std::optional<qint64> ArticleCacheEntry::parseInt(const ordered_json &value)
{
    return articleValues::roundedInteger(value);
}

std::optional<qint64> ArticleCacheEntry::integerMember(const ordered_json &entry, const char *key)
{
    return parseInt(contentText::member(entry, key));
}

bool ArticleCacheEntry::entryHasContent(const ordered_json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_string())
        return contentText::trimmed(contentText::string(value)).toLower() == u"true";
    if (value.is_number())
        return value.get<double>() != 0;
    return false;
}

ordered_json ArticleCacheEntry::normalizeCacheEntry(const ordered_json &value)
{
    return value.is_object() ? value : ordered_json::object();
}

// Any readable eviction time marks a tombstone, even 0, whereas pruning asks for a time above 0.
bool ArticleCacheEntry::isTombstone(const ordered_json &entry)
{
    return integerMember(entry, "evictedAtUtcMs").has_value();
}

// The minimum is taken before adding, because signed overflow is undefined. A completion at 1,000
// gives 259,201,000; one at the largest integer gives that integer.
qint64 ArticleCacheEntry::expiryAfterCompletion(qint64 completedAtMs)
{
    return std::min(completedAtMs, std::numeric_limits<qint64>::max() - kFinishedLifetimeMs) + kFinishedLifetimeMs;
}

// A stored expiry above 0 wins; otherwise it is worked out from the completion time.
std::optional<qint64> ArticleCacheEntry::resolveEntryExpireAfterMs(const ordered_json &entry)
{
    const std::optional<qint64> expireAfter = integerMember(entry, "expireAfterUtcMs");
    if (expireAfter && *expireAfter > 0)
        return expireAfter;
    const std::optional<qint64> completedAt = integerMember(entry, "completedAtUtcMs");
    if (completedAt && *completedAt > 0)
        return expiryAfterCompletion(*completedAt);
    return std::nullopt; // a copy never finished never expires
}

bool ArticleCacheEntry::isEntryExpired(const ordered_json &entry, qint64 nowMs)
{
    // A tombstone has no copy left to expire, so it must not be evicted again; that would renew
    // its eviction time and put off its pruning.
    if (!entry.is_object() || entry.empty() || isTombstone(entry))
        return false;
    const std::optional<qint64> expireAfter = resolveEntryExpireAfterMs(entry);
    return expireAfter && nowMs >= *expireAfter;
}

bool ArticleCacheEntry::isTombstonePrunable(const ordered_json &entry, qint64 nowMs)
{
    const std::optional<qint64> evictedAt = integerMember(entry, "evictedAtUtcMs");
    return evictedAt && *evictedAt > 0 && nowMs - *evictedAt >= kTombstoneLifetimeMs;
}

bool ArticleCacheEntry::isCompletedEntry(const ordered_json &entry)
{
    const std::optional<qint64> completedAt = integerMember(entry, "completedAtUtcMs");
    const std::optional<qint64> percent = integerMember(entry, "lastReadPercent");
    return (completedAt && *completedAt >= 1) || (percent && *percent >= 95);
}

bool ArticleCacheEntry::isEntryFreshWithContent(const ordered_json &entry, qint64 nowMs)
{
    if (!entryHasContent(contentText::member(entry, "hasContent")))
        return false;
    const std::optional<qint64> cachedAt = integerMember(entry, "cachedAtUtcMs");
    if (!cachedAt || *cachedAt <= 0)
        return false;
    // A store time in the future gives a negative age and counts as not fresh, so a clock set back
    // cannot keep a copy fresh.
    const qint64 age = nowMs - *cachedAt;
    return age >= 0 && age <= kFreshWithContentMs;
}
