/*
 * Turns a pool of articles into the rows shown on the home page. A row is built in a fixed
 * sequence: filter by family and hidden ids, sort by date and drop repeats, set the pinned
 * articles aside, rank the rest by recommendation ids, then cut to the row's limit. The functions
 * hold no state, so the same input gives the same filtering and date order. The id list used for
 * ranking can be combined beforehand from two sources.
 */
#include "app/services/home/home_article_rows.h"

#include "app/services/home/home_article_lists.h"
#include "app/services/recommendations/recommendation_service.h"

namespace homeArticleRows {

namespace {

// Newest first, the first record of each trimmed id kept.
QList<ArticleModel> newestUnique(QList<ArticleModel> articles)
{
    // Sorting before the duplicate check is what makes the surviving record of an id the newest
    // one.
    homeArticleLists::sortArticlesByDate(articles);
    QList<ArticleModel> unique;
    QSet<QString> seen;
    for (ArticleModel &article : articles) {
        const QString id = article.id.trimmed();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        unique.append(std::move(article));
    }
    return unique;
}

// Expects `unique` sorted and free of repeats. With 2 pinned and a limit of 24, the two newest
// stay in front and at most 22 ranked articles follow; with pinned 0 the ranking decides the whole
// row.
QList<ArticleModel> rankedRow(QList<ArticleModel> unique, const QStringList &ids, int pinned, int limit)
{
    QList<ArticleModel> row = unique.mid(0, pinned);
    // Skips row.size() and not `pinned`, because a list shorter than `pinned` gives a shorter
    // head.
    const QList<ArticleModel> ranked
        = RecommendationService::rankArticlesByRecommendationIds(unique.mid(row.size()), ids);
    for (const ArticleModel &article : ranked) {
        if (row.size() >= limit)
            break;
        row.append(article);
    }
    return row;
}

} // namespace

bool isHidden(const ArticleModel &article, const QSet<QString> &hidden)
{
    const QString id = article.id.trimmed();
    // An article with a blank id cannot be hidden, even if the set contains an empty string.
    return !id.isEmpty() && hidden.contains(id);
}

QList<ArticleModel> excludeHidden(const QList<ArticleModel> &articles, const QSet<QString> &hidden)
{
    if (hidden.isEmpty())
        return articles;
    QList<ArticleModel> kept;
    for (const ArticleModel &article : articles) {
        if (!isHidden(article, hidden))
            kept.append(article);
    }
    return kept;
}

QList<ArticleModel> filterByFamily(
    const QList<ArticleModel> &articles, const QString &family, const QSet<QString> &hidden)
{
    const QString key = ArticleModel::normalizeArticleFamilyKey(family);
    QList<ArticleModel> kept;
    for (const ArticleModel &article : articles) {
        if (!isHidden(article, hidden) && article.belongsToArticleFamily(key))
            kept.append(article);
    }
    return kept;
}

QList<ArticleModel> orderForHome(
    const QList<ArticleModel> &articles, const QStringList &ids, const QSet<QString> &hidden)
{
    QList<ArticleModel> general = filterByFamily(articles, ArticleModel::kGeneralFamily, hidden);
    if (general.isEmpty())
        return {};
    return rankedRow(newestUnique(std::move(general)), ids, kPinnedGeneralArticles, kGeneralRowLimit);
}

QList<ArticleModel> orderForFamily(
    const QList<ArticleModel> &articles, const QString &family, const QStringList &ids, const QSet<QString> &hidden)
{
    QList<ArticleModel> members = filterByFamily(articles, family, hidden);
    if (members.isEmpty())
        return {};
    return rankedRow(newestUnique(std::move(members)), ids, 0, kFamilyRowLimit);
}

QStringList effectiveIds(const QStringList &ids, const QStringList &localIds)
{
    // This early return hands the ids back untouched; trimming and removal of repeats happen only
    // when there is something to merge.
    if (localIds.isEmpty())
        return ids;
    QStringList merged;
    QSet<QString> seen;
    // `ids` is walked first, so an id in both lists keeps its rank from `ids`: [a, b] with [b, c]
    // gives [a, b, c].
    for (const QStringList *list : {&ids, &localIds}) {
        for (const QString &id : *list) {
            const QString trimmed = id.trimmed();
            if (trimmed.isEmpty() || seen.contains(trimmed))
                continue;
            seen.insert(trimmed);
            merged.append(trimmed);
        }
    }
    return merged;
}

} // namespace homeArticleRows
