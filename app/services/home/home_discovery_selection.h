#pragma once

#include "app/models/books/book_category_model.h"

#include <QList>
#include <QString>
#include <QStringList>

// Decides which books belong to the three book shelves of the home page. Static operations over tables built once
// on first use; the home page, the offline snapshot and the book repository share this one contract.
class HomeDiscoverySelection {
public:
    HomeDiscoverySelection() = delete;

    static inline const QString kPersonalGrowthShelf = QStringLiteral("Тұлғалық даму");
    static inline const QString kKazakhLiteratureShelf = QStringLiteral("Қазақ әдебиеті");
    static inline const QString kWorldLiteratureShelf = QStringLiteral("Әлем әдебиеті");

    // The three shelf names in display order.
    static const QStringList &shelfNames();

    // True when the category name belongs to the shelf, in Cyrillic or Zaze script.
    static bool matchesCategory(const QString &shelfName, const QString &categoryName);
    // The shelf's categories in input order, then stand-ins for its fixed ids that no category carries; empty for
    // a name that is not a shelf.
    static QList<BookCategory> categoriesFor(const QString &shelfName, const QList<BookCategory> &categories);

private:
    static QString normalize(const QString &text);
};
