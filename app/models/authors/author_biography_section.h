#pragma once

#include "app/utils/json/json.h"

#include <QString>

// One headed part of an author's biography.
struct AuthorBiographySection {
    QString heading {};
    QString content {};

    // "heading", else "Heading", else "title" ("Өмірбаяны" when none); "content", else "Content"; both trimmed.
    static AuthorBiographySection fromJson(const ordered_json &object);

    bool operator==(const AuthorBiographySection &) const = default;
};
