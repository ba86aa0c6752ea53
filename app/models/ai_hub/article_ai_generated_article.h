#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// One article a generation job has written so far.
struct ArticleAiGeneratedArticle {
    std::optional<QString> id {};
    std::optional<QString> title {};
    std::optional<QString> url {};

    // Never fails: each member under its usual spellings, absent when missing or blank.
    static ArticleAiGeneratedArticle fromJson(const ordered_json &object);

    bool operator==(const ArticleAiGeneratedArticle &) const = default;
};
