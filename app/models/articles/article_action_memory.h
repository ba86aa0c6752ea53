#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// One remembered action of the reader on an article (opened, liked, unliked, saved, unsaved, shared), with its
// reading progress in the metadata. Stored as JSON text by the reader journey and shown by the profile screen.
// Immutable, built with designated initializers.
struct ArticleActionMemory {
    QString articleId {};
    // "open", "like", "dislike", "save", "unsave" or "share".
    QString action {};
    QString articleTitle {};
    std::optional<QString> reason {};
    // UTC epoch microseconds; 0 is the epoch, which also stands for a missing or unreadable time.
    qint64 happenedAtUtcMicros = 0;
    // An object: "readPercent", "readSeconds", "readSegments", "totalSegments" and whatever else the caller adds.
    std::optional<ordered_json> metadata {};

    // Never fails: missing members give empty texts, no reason, the epoch and no metadata.
    static ArticleActionMemory fromJson(const ordered_json &object);
    // "articleId", "action", "articleTitle", "reason" (null when absent), "happenedAtUtc", and "metadata" when it
    // holds something.
    ordered_json toJson() const;

    // The progress members of the metadata, under their aliases; none when absent or unreadable.
    std::optional<qint64> readPercent() const; // clamped to 0..100
    std::optional<qint64> readSeconds() const;
    std::optional<qint64> readSegments() const;
    std::optional<qint64> totalSegments() const;
    // The Kazakh label of a known action (compared exactly), else the action itself.
    QString actionLabel() const;

    bool operator==(const ArticleActionMemory &) const = default;

private:
    static std::optional<qint64> parseInt(const ordered_json &value);
    std::optional<qint64> metadataInteger(std::initializer_list<const char *> keys) const;
};
