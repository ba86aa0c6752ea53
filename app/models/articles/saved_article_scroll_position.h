#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Where the reader stood in an article: the offset as a share of the scroll range and in logical pixels, either
// of which may be missing. The stored text is a small JSON object; parse also reads the bare numbers that older
// writers left.
struct SavedArticleScrollPosition {
    std::optional<double> ratio {};
    std::optional<double> offset {};

    // {"ratio": .., "offset": .., "savedAtUtc": ISO-8601}, the first two only when present.
    QString toJsonString(const QDateTime &savedAtUtc) const;
    // None for a blank, damaged or unknown text; the ratio is clamped into 0..1 and a negative offset becomes 0.
    static std::optional<SavedArticleScrollPosition> parse(const QString &text);

    bool operator==(const SavedArticleScrollPosition &) const = default;
};
