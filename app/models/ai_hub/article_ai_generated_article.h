#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// One article a generation job has written so far; at least one member is set.
struct ArticleAiGeneratedArticle {
    std::optional<QString> id {};
    std::optional<QString> title {};
    std::optional<QString> url {};

    // The key that tells articles apart: "id:", else "url:", else "title:" and the lower-cased title.
    QString key() const;

    bool operator==(const ArticleAiGeneratedArticle &) const = default;
};
