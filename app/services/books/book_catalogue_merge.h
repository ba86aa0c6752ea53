#pragma once

#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// How the server's catalogue is merged into the stored rows without losing what only the device knows (local
// files, cached covers, reading progress), and which rows are worth writing at all. Pure functions: the book
// repository reads the stored rows, asks for a plan and writes it.
class BookCatalogueMerge {
public:
    BookCatalogueMerge() = delete;

    struct BookPlan {
        QList<BookModel> writes;
        QStringList deletes;
    };
    struct CategoryPlan {
        QList<BookCategory> writes;
        QStringList deletes;
    };

    // supportDirectory decides which device paths a server may name (empty: none but packed covers).
    // deleteMissing marks every stored book the list does not name deleted, unless the list is empty.
    static BookPlan planBooks(const QList<BookModel> &incoming, const QMap<QString, BookModel> &stored,
        bool deleteMissing, const QString &supportDirectory);
    static CategoryPlan planCategories(const QList<BookCategory> &incoming, const QMap<QString, BookCategory> &stored);

    // The record to write for an incoming book over its stored row (null: none).
    static BookModel mergedBook(const BookModel &incoming, const BookModel *stored, const QString &supportDirectory);
    // True when the merged record differs from the stored row in a way worth a write.
    static bool bookNeedsWrite(const BookModel &incoming, const BookModel *stored, const BookModel &merged);
    static bool bookMetadataHasChanges(const BookModel &stored, const BookModel &incoming);
    // A cover packed with the application that the stored row's thumbnail or cover names ("assets/...").
    static std::optional<QString> bundledAssetCoverPath(const BookModel *stored);

    // A device path from the server counts only where the application keeps such files; else none.
    static std::optional<QString> acceptedCoverPath(
        const std::optional<QString> &path, const QString &supportDirectory);
    static std::optional<QString> acceptedBookFilePath(
        const std::optional<QString> &path, const QString &supportDirectory);
};
