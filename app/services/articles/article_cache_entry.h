#pragma once

#include "app/utils/json/json.h"

#include <optional>

// The rules over one entry of the offline article index: a JSON object whose members are all optional and read
// leniently (integers as numbers or numeric texts, "hasContent" as a boolean, text or number).
class ArticleCacheEntry {
public:
    // The copy of a finished article expires three days after completion.
    static constexpr qint64 kFinishedLifetimeMs = 259'200'000;
    // A tombstone is pruned thirty days after eviction.
    static constexpr qint64 kTombstoneLifetimeMs = 2'592'000'000;
    // A copy with content counts as fresh for eighteen hours after it was stored.
    static constexpr qint64 kFreshWithContentMs = 64'800'000;

    // An integer member: integers unchanged, reals to the nearest integer, trimmed decimal texts; else none.
    static std::optional<qint64> parseInt(const ordered_json &value);
    static std::optional<qint64> integerMember(const ordered_json &entry, const char *key);
    static bool entryHasContent(const ordered_json &value);
    // A mutable copy of an index value: the object, or an empty object for anything else.
    static ordered_json normalizeCacheEntry(const ordered_json &value);

    // Completion plus three days, kept inside the integer range.
    static qint64 expiryAfterCompletion(qint64 completedAtMs);
    static bool isTombstone(const ordered_json &entry);
    static std::optional<qint64> resolveEntryExpireAfterMs(const ordered_json &entry);
    static bool isEntryExpired(const ordered_json &entry, qint64 nowMs);
    static bool isTombstonePrunable(const ordered_json &entry, qint64 nowMs);
    static bool isCompletedEntry(const ordered_json &entry);
    static bool isEntryFreshWithContent(const ordered_json &entry, qint64 nowMs);
};
