#pragma once

#include "app/models/books/book_model.h"

#include <QList>
#include <QString>
#include <optional>

// What a tapped author circle hands to the author profile.
struct AuthorProfileOpening {
    QString authorName;
    // The circle's own portrait address, not one its tile looked up.
    std::optional<QString> initialAvatarUrl {};
    std::optional<QString> categoryScope {};
    QList<BookModel> books {};
};
