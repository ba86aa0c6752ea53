#pragma once

#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"

#include <QList>
#include <QString>
#include <QStringList>

// Which books belong to the home page's three book shelves, and which of them make a short preview. Static
// operations only; the alias tables are built once on first use and may be read from any thread.
class HomeDiscoverySelection {
public:
    HomeDiscoverySelection() = delete;

    static inline const QString kPersonalGrowthShelf = QStringLiteral("Тұлғалық даму");
    static inline const QString kKazakhLiteratureShelf = QStringLiteral("Қазақ әдебиеті");
    static inline const QString kWorldLiteratureShelf = QStringLiteral("Әлем әдебиеті");

    // The three shelves by their display names, in their fixed order.
    static const QStringList &shelfNames();

    // True when the category name (in either script) names the shelf.
    static bool matchesCategory(const QString &shelf, const QString &categoryName);
    // The shelf's categories in input order, then stand-ins for its fixed identifiers that the list lacks.
    static QList<BookCategory> categoriesFor(const QString &shelf, const QList<BookCategory> &categories);
    // The shelf's active, not deleted books in input order.
    static QList<BookModel> poolFor(
        const QString &shelf, const QList<BookModel> &books, const QList<BookCategory> &categories);
    // At most `limit` books: up to max(1, min(12, limit / 3)) from each shelf's pool in shelf order, then further
    // active, not deleted books in input order; each identifier once.
    static QList<BookModel> previewBooks(
        const QList<BookModel> &books, const QList<BookCategory> &categories, int limit);

private:
    static QString normalize(const QString &text);
};
