#pragma once

#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The bookshelf's list rules without state: which books a shelf takes, their ranking, the category chips and the
// category filter. Category names that differ only in case or spacing count as one category.
namespace bookshelfCatalog {

inline constexpr int kRankWindow = 60;
inline constexpr int kPinnedBooks = 6;
inline constexpr int kReadyPreviewBooks = 10;

// The book's trimmed categoryId, else its embedded category's trimmed id; none when both are blank.
std::optional<QString> effectiveCategoryId(const BookModel &book);
// Trimmed, lower-cased, every run of white space one space.
QString categoryLabelKey(const QString &name);
// The opener's category restriction with members trimmed and blank ones dropped.
QSet<QString> trimmedCategoryIds(const QSet<QString> &ids);
// The books a shelf takes: inside the category restriction when there is one, and with myBooksOnly only those
// downloaded or started.
QList<BookModel> restrictBooks(
    const QList<BookModel> &books, const std::optional<QSet<QString>> &categoryIds, bool myBooksOnly);

// Newest first (a creation time that is not positive counts as 1 January 2000, local time), one book per trimmed
// id; the 6 newest stay on top in date order, the rest of the 60 newest and then the tail are each re-ordered by
// the recommendation ids followed by the local interest ids not among them. `localIds` is asked with the kept books.
QList<BookModel> rankBooks(const QList<BookModel> &books, const QStringList &recommendationIds,
    const std::function<QStringList(const QList<BookModel> &)> &localIds);

// The chips: categories not deleted with a non-blank id and name, first of each id, by display order then name,
// first of each label key.
QList<BookCategory> catalogCategories(const QList<BookCategory> &categories);
QSet<QString> equivalentCategoryIds(const QList<BookCategory> &categories, const QString &selectedId);
// The shelf under the selected chip, in shelf order; all of it with no selection.
QList<BookModel> visibleBooks(
    const QList<BookModel> &books, const QList<BookCategory> &categories, const std::optional<QString> &selectedId);
// The scope handed to the author circles.
std::optional<QString> authorCategoryScope(const QList<BookCategory> &categories,
    const std::optional<QString> &selectedId, const std::optional<QString> &categoryName);

// A local or packed cover (or one in a file) shows at once.
bool hasReadyPreviewSource(const BookModel &book);
// True when the first 10 books (or none) all have a ready preview source.
bool visibleBooksAppearReady(const QList<BookModel> &books);

} // namespace bookshelfCatalog
