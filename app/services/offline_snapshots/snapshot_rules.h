#pragma once

#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/offline_snapshots/bookshelf_snapshot_data.h"
#include "app/models/offline_snapshots/home_snapshot_data.h"
#include "app/models/offline_snapshots/home_snapshot_update.h"
#include "app/utils/json/json.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

// How the offline snapshots read and merge their JSON documents: no state, no stores, no threads.
class SnapshotRules {
public:
    using Builder = std::function<void(const ordered_json &)>;

    // The home document's article lists.
    static constexpr std::array<const char *, 4> kHomeArticleFields {
        "articles", "authorArticles", "storyArticles", "currentAffairsArticles"};
    static constexpr int kMaxPreviewArticles = 60;

    // Builds each object of the list; a record that cannot be built is skipped.
    static void parseList(const ordered_json *raw, const Builder &build);
    static QStringList parseStringList(const ordered_json *raw);
    static QStringList dedupeStringList(const QStringList &texts);
    static std::optional<QDateTime> parseGeneratedAt(const ordered_json *raw);
    static qint64 parseSortDate(const ordered_json *value);
    static qint64 rawSortDate(const ordered_json &object);
    static QString rawArticleId(const ordered_json &object);
    static bool rawArticleHasContent(const ordered_json &object);
    static bool isBlankField(const ordered_json &object, const char *key);
    static QString rawArticleFamily(const ordered_json &object);
    static HomeSnapshotData parseHomeSnapshot(const ordered_json &document);
    static BookshelfSnapshotData parseBookshelfSnapshot(const ordered_json &document);
    static QList<BookModel> parseBooks(const ordered_json *raw);
    static QList<BookCategory> parseCategories(const ordered_json *raw);
    static ordered_json jsonList(const QList<BookModel> &books);
    static ordered_json jsonList(const QList<BookCategory> &categories);
    static ordered_json stringList(const QStringList &texts);
    // The newest `limit` books with an identifier, one per trimmed identifier; books of one date keep their order.
    static QList<BookModel> limitBooksForPreview(const QList<BookModel> &books, int limit);
    static qint64 bookSortDate(const BookModel &book);

    // The article lists and identifiers of a save, applied to the loaded document.
    static void applyHomeLists(ordered_json &document, const HomeSnapshotUpdate &update);
    static ordered_json mergeHomeArticles(const QSet<QString> &excluded, const ordered_json *stored,
        const QString &family, const QList<ArticleModel> &given);
    static ordered_json evictRawArticlesByIdOrFamily(
        const QSet<QString> &excluded, const ordered_json *stored, const QString &family);
    static ordered_json limitRawArticlesForPreview(const ordered_json &articles);
};
