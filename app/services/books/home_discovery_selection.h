#pragma once

#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>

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

    // The candidates that can be shown with a cover: inactive or deleted ones are skipped; one that fails the test
    // borrows the cover fields of the fallback book with its id when that one passes.
    static QList<BookModel> coverReadyBooks(const QList<BookModel> &candidates,
        const std::function<bool(const BookModel &)> &presentable, const QList<BookModel> &fallback);
    // The first shelf the category belongs to: each shelf is tried by name, then by id, before the next one.
    static std::optional<QString> sectionFor(const QList<BookCategory> &categories,
        const std::optional<QString> &categoryId, const std::optional<QString> &categoryName);

    // "2025-3-5" for 5 March 2025 in the time's own zone; never padded.
    static QString dayKey(const QDateTime &time);
    // The day key, "-" and the three-hour slot of the day (0 to 7).
    static QString slotKey(const QDateTime &time);

    // At most `count` items: preferred ids first in their order, the rest in an order stable for the day; both
    // advance by the count every three hours and with each rotation; previously shown ids go last, never dropped.
    template<typename T>
    static QList<T> selectById(const QList<T> &items, const QDateTime &time, int count,
        const std::function<QString(const T &)> &idOf, const QStringList &previousIds, const QStringList &preferredIds,
        int rotation);
    static QList<BookModel> select(const QList<BookModel> &books, const QDateTime &time, int count,
        const QStringList &preferredIds, const QStringList &previousIds = {}, int rotation = 0);

    static quint32 _stableHash(const QString &text);

private:
    static QString normalize(const QString &text);
    // The offset `rotateList` starts from: the step (count, at least 1) times the slot plus rotation, modulo length.
    static qsizetype rotationOffset(qsizetype length, int count, const QDateTime &time, int rotation);
    template<typename T>
    static QList<T> rotateList(const QList<T> &list, int count, const QDateTime &time, int rotation)
    {
        const qsizetype length = list.size();
        if (length == 0)
            return list;
        const qsizetype offset = rotationOffset(length, count, time, rotation);
        QList<T> out;
        out.reserve(length);
        for (qsizetype i = 0; i < length; ++i)
            out += list[(offset + i) % length];
        return out;
    }
};

template<typename T>
QList<T> HomeDiscoverySelection::selectById(const QList<T> &items, const QDateTime &time, int count,
    const std::function<QString(const T &)> &idOf, const QStringList &previousIds, const QStringList &preferredIds,
    int rotation)
{
    // Insertion-ordered by id: a later item with the same id replaces the value but keeps the first position.
    QStringList order;
    QHash<QString, T> byId;
    for (const T &item : items) {
        const QString id = idOf(item);
        if (id.isEmpty())
            continue;
        if (!byId.contains(id))
            order += id;
        byId.insert(id, item);
    }
    if (order.isEmpty())
        return {};
    QHash<QString, qsizetype> rank;
    for (qsizetype i = 0; i < preferredIds.size(); ++i)
        rank.insert(preferredIds[i], i);
    QStringList ranked;
    QList<std::pair<quint32, QString>> rest;
    const QString day = dayKey(time);
    for (const QString &id : order) {
        if (rank.contains(id))
            ranked += id;
        else
            rest.append({_stableHash(day + u':' + id), id});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
        [&](const QString &a, const QString &b) { return rank.value(a) < rank.value(b); });
    std::sort(rest.begin(), rest.end());
    QStringList restIds;
    for (const auto &entry : rest)
        restIds += entry.second;
    const QStringList rotatedRanked = rotateList(ranked, count, time, rotation);
    const QStringList rotatedRest = rotateList(restIds, count, time, rotation);
    const QSet<QString> previous(previousIds.begin(), previousIds.end());
    QStringList chosen;
    for (const bool wantPrevious : {false, true}) {
        for (const QStringList *list : {&rotatedRanked, &rotatedRest}) {
            for (const QString &id : *list) {
                if (previous.contains(id) == wantPrevious)
                    chosen += id;
            }
        }
    }
    const qsizetype take = std::clamp<qsizetype>(count, 0, chosen.size());
    QList<T> result;
    result.reserve(take);
    for (qsizetype i = 0; i < take; ++i)
        result += byId.value(chosen[i]);
    return result;
}
