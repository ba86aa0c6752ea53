#pragma once

#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"

#include <QList>
#include <QStringList>

// The offline bookshelf snapshot as the bookshelf reads it; the empty record has three empty lists.
struct BookshelfSnapshotData {
    QList<BookCategory> categories {};
    QList<BookModel> books {};
    QStringList recommendedBookIds {};
};
