#pragma once

#include <QString>
#include <optional>

// A book a translation can be started for. Its readers arrive with the book search.
struct AiBookSearchResult {
    QString id;
    QString title;
    std::optional<QString> author {};
    std::optional<QString> description {};
    std::optional<QString> coverUrl {};

    bool operator==(const AiBookSearchResult &) const = default;
};
