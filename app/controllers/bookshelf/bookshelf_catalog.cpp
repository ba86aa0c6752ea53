/*
 * Turns raw lists of books and categories into what a shelf shows, in functions that hand back new
 * values and leave their input as it is. Books are restricted, then ranked, and the chip filter
 * runs over the ranked list, so the order survives it. Restriction and filter both read a book's
 * category through effectiveCategoryId, while chips and filter share categoryLabelKey, so a change
 * to either helper shifts its users together.
 */
#include "app/controllers/bookshelf/bookshelf_catalog.h"

#include "app/services/recommendations/recommendation_service.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace bookshelfCatalog {

namespace {

QString trimmedOrEmpty(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

// The fallback is worked out once, for the first undated book, and reused. Undated books thus
// share one date and rank above books with a positive date before 2000.
qint64 rankingDate(const BookModel &book)
{
    const qint64 created = book.createdDateMillis();
    if (created > 0)
        return created;
    static const qint64 kFallback = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    return kFallback;
}

} // namespace

std::optional<QString> effectiveCategoryId(const BookModel &book)
{
    // A categoryId of blanks alone counts as missing, so the embedded category still gets its
    // turn.
    const QString own = trimmedOrEmpty(book.categoryId);
    if (!own.isEmpty())
        return own;
    if (book.category) {
        const QString embedded = book.category->id.trimmed();
        if (!embedded.isEmpty())
            return embedded;
    }
    return std::nullopt;
}

QString categoryLabelKey(const QString &name)
{
    return name.simplified().toLower();
}

QSet<QString> trimmedCategoryIds(const QSet<QString> &ids)
{
    QSet<QString> trimmed;
    for (const QString &id : ids) {
        if (!id.trimmed().isEmpty())
            trimmed.insert(id.trimmed());
    }
    return trimmed;
}

QList<BookModel> restrictBooks(
    const QList<BookModel> &books, const std::optional<QSet<QString>> &categoryIds, bool myBooksOnly)
{
    // No set and an empty set differ: without a set no book is turned away for its category, while
    // a set of blank members trims down to nothing and lets no book through.
    const std::optional<QSet<QString>> allowed
        = categoryIds ? std::optional(trimmedCategoryIds(*categoryIds)) : std::nullopt;
    QList<BookModel> kept;
    for (const BookModel &book : books) {
        if (myBooksOnly && !book.isDownloaded && !(book.readingProgress > 0))
            continue;
        if (allowed) {
            const std::optional<QString> category = effectiveCategoryId(book);
            if (!category || !allowed->contains(*category))
                continue;
        }
        kept.append(book);
    }
    return kept;
}

QList<BookModel> rankBooks(const QList<BookModel> &books, const QStringList &recommendationIds,
    const std::function<QStringList(const QList<BookModel> &)> &localIds)
{
    if (books.isEmpty())
        return {};
    // Each date is read once: parsing it inside the comparison would repeat it log n times per book.
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(size_t(books.size()));
    for (qsizetype i = 0; i < books.size(); ++i)
        order.emplace_back(rankingDate(books.at(i)), i);
    // Dates alone are compared, so the stable sort is what keeps books of equal date, such as the
    // undated ones, in their incoming order.
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<BookModel> kept;
    QSet<QString> seen;
    for (const auto &[date, index] : order) {
        const BookModel &book = books.at(index);
        const QString id = book.id.trimmed();
        // Coming after the sort, this keeps the newest of several books with one id; a book with a
        // blank id is dropped.
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        kept.append(book);
    }
    // The given ids go first and keep their order; a local id can extend the list but not move an
    // id already in it.
    QStringList ids = recommendationIds;
    if (localIds) {
        for (const QString &id : localIds(kept)) {
            if (!ids.contains(id))
                ids.append(id);
        }
    }
    // With 100 kept books the pieces are indexes 0 to 5, 6 to 59 and 60 to 99, so a recommended
    // book at index 70 can rise to 60 at best. With 4 books both limits shrink to 4 and the last
    // two pieces are empty.
    const qsizetype window = std::min<qsizetype>(kRankWindow, kept.size());
    const qsizetype pinned = std::min<qsizetype>(kPinnedBooks, window);
    QList<BookModel> ranked = kept.mid(0, pinned);
    ranked += RecommendationService::rankBooksByRecommendationIds(kept.mid(pinned, window - pinned), ids);
    ranked += RecommendationService::rankBooksByRecommendationIds(kept.mid(window), ids);
    return ranked;
}

QList<BookCategory> catalogCategories(const QList<BookCategory> &categories)
{
    QList<BookCategory> kept;
    QSet<QString> ids;
    for (const BookCategory &category : categories) {
        const QString id = category.id.trimmed();
        // A row skipped as deleted or nameless leaves no id behind, so a later live category with
        // the same id is still taken.
        if (category.deleted || id.isEmpty() || category.name.trimmed().isEmpty() || ids.contains(id))
            continue;
        ids.insert(id);
        kept.append(category);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const BookCategory &a, const BookCategory &b) {
        if (a.displayOrder != b.displayOrder)
            return a.displayOrder < b.displayOrder;
        return a.name < b.name;
    });
    // Names are merged after the sort: of "Fairy Tales" with order 1 and "fairy tales" with order
    // 4, the first keeps the chip.
    QList<BookCategory> distinct;
    QSet<QString> keys;
    for (const BookCategory &category : kept) {
        const QString key = categoryLabelKey(category.name);
        if (keys.contains(key))
            continue;
        keys.insert(key);
        distinct.append(category);
    }
    return distinct;
}

QSet<QString> equivalentCategoryIds(const QList<BookCategory> &categories, const QString &selectedId)
{
    const QString selected = selectedId.trimmed();
    // The selected id stays in the result even when no category carries it.
    QSet<QString> ids {selected};
    // Deleted categories are searched too, so a selection deleted in the meantime still leads to
    // live categories of the same name.
    const auto found = std::find_if(categories.begin(), categories.end(),
        [&](const BookCategory &category) { return category.id.trimmed() == selected; });
    if (found == categories.end())
        return ids;
    const QString key = categoryLabelKey(found->name);
    // Going on without a name would join the selection with other nameless categories.
    if (key.isEmpty())
        return ids;
    for (const BookCategory &category : categories) {
        if (!category.deleted && categoryLabelKey(category.name) == key && !category.id.trimmed().isEmpty())
            ids.insert(category.id.trimmed());
    }
    return ids;
}

QList<BookModel> visibleBooks(
    const QList<BookModel> &books, const QList<BookCategory> &categories, const std::optional<QString> &selectedId)
{
    if (!selectedId || selectedId->trimmed().isEmpty())
        return books;
    const QSet<QString> ids = equivalentCategoryIds(categories, *selectedId);
    // The label catches books whose category id is not in the list: if chip 3 is named "Poetry", a
    // book with id 9 and an embedded category "poetry" is shown too.
    std::optional<QString> labelKey;
    for (const BookCategory &category : categories) {
        if (ids.contains(category.id.trimmed()) && !category.name.trimmed().isEmpty()) {
            labelKey = categoryLabelKey(category.name);
            break;
        }
    }
    QList<BookModel> visible;
    for (const BookModel &book : books) {
        const std::optional<QString> category = effectiveCategoryId(book);
        bool shown = category && ids.contains(*category);
        if (!shown && labelKey && book.category && !book.category->name.trimmed().isEmpty())
            shown = categoryLabelKey(book.category->name) == *labelKey;
        if (shown)
            visible.append(book);
    }
    return visible;
}

// Yields a name where it can: the given category name with nothing selected, otherwise the
// selected category's name, or the bare id when no named category matches. The result is unset
// when there is neither a selection nor a name.
std::optional<QString> authorCategoryScope(const QList<BookCategory> &categories,
    const std::optional<QString> &selectedId, const std::optional<QString> &categoryName)
{
    if (!selectedId || selectedId->isEmpty()) {
        const QString name = trimmedOrEmpty(categoryName);
        return name.isEmpty() ? std::nullopt : std::optional(name);
    }
    for (const BookCategory &category : categories) {
        if (category.id == *selectedId && !category.name.trimmed().isEmpty())
            return category.name.trimmed();
    }
    return *selectedId;
}

bool hasReadyPreviewSource(const BookModel &book)
{
    if (!trimmedOrEmpty(book.localCoverPath).isEmpty())
        return true;
    // One local address among the three is enough; a web address alone counts as not ready.
    for (const QString &source :
        {trimmedOrEmpty(book.thumbnailUrl), trimmedOrEmpty(book.coverUrl), book.getValidThumbnailUrl().trimmed()}) {
        if (source.startsWith(u"assets/"_s) || source.startsWith(u"file://"_s))
            return true;
    }
    return false;
}

bool visibleBooksAppearReady(const QList<BookModel> &books)
{
    const qsizetype count = std::min<qsizetype>(kReadyPreviewBooks, books.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (!hasReadyPreviewSource(books.at(i)))
            return false;
    }
    return true;
}

} // namespace bookshelfCatalog
