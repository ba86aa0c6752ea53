#pragma once

#include "app/models/authors/author_circle_item.h"

#include <QList>
#include <QString>

// One set of author circles for a category: the section's title and subtitle, the size of the pool the set was
// drawn from and the seed it was drawn with.
struct AuthorCirclesResponse {
    static inline const QString kDefaultTitle = QStringLiteral("Танымал авторлар");

    QString category {};
    QString displayTitle = kDefaultTitle;
    QString subtitle {};
    qint64 totalAuthorsInPool = 0;
    qint64 visibleCount = 0;
    qint64 rotationSeed = 1;
    QList<AuthorCircleItem> authors {};

    // Keys in camelCase, else PascalCase; authors without a name are dropped, and both counts default to the
    // number of authors read.
    static AuthorCirclesResponse fromJson(const ordered_json &object);
    // No circles: what a region that must not see data built on the device gets when the server fails.
    static AuthorCirclesResponse empty() { return {}; }

    bool operator==(const AuthorCirclesResponse &) const = default;
};
