#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// One entry of the saved article list that the reader journey keeps on the device. Immutable, built with
// designated initializers.
struct SavedArticleEntry {
    // Both trimmed.
    QString articleId {};
    QString articleTitle {};
    // UTC epoch microseconds; 0 (the epoch) when the stored time is missing or unreadable.
    qint64 savedAtUtcMicros = 0;
    // 0..100, the reading progress known at that moment.
    std::optional<qint64> readPercent {};
    std::optional<ordered_json> metadata {};

    // Never fails on missing members.
    static SavedArticleEntry fromJson(const ordered_json &object);
    // "articleId", "articleTitle", "savedAtUtc", then "readPercent" and "metadata" when they hold something.
    ordered_json toJson() const;

    bool operator==(const SavedArticleEntry &) const = default;
};
