#pragma once

#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"

#include <QList>
#include <QStringList>
#include <optional>

// The parts of the bookshelf snapshot one save replaces; a part left empty keeps its stored value.
struct BookshelfSnapshotUpdate {
    std::optional<QList<BookModel>> books {};
    std::optional<QList<BookCategory>> categories {};
    std::optional<QStringList> recommendedBookIds {};
};
