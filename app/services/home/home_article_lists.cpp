/*
 * Merges two article lists into one ordered newest first, and computes the date that order uses.
 * The merge tracks each trimmed id by its position in the result, so sorting has to come last
 * because it makes those positions stale. Nothing is kept between calls except the fallback date.
 */
#include "app/services/home/home_article_lists.h"

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>

namespace homeArticleLists {

qint64 articleSortDate(const ArticleModel &article)
{
    static const qint64 fallback = QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() * 1000;
    // The first time that is present decides, even if it does not parse: an empty createdAt yields
    // the fallback although publishedAt may hold a good date.
    for (const std::optional<QString> *time : {&article.createdAt, &article.publishedAt, &article.updatedAt}) {
        if (*time)
            return json::parseIsoTimeMicros((*time)->trimmed()).value_or(fallback);
    }
    return fallback;
}

void sortArticlesByDate(QList<ArticleModel> &articles)
{
    // Dates are parsed once per article here instead of at every comparison, and the index lets
    // each article be moved exactly once afterwards.
    QList<std::pair<qint64, qsizetype>> keys;
    keys.reserve(articles.size());
    for (qsizetype i = 0; i < articles.size(); ++i)
        keys.append({articleSortDate(articles[i]), i});
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<ArticleModel> sorted;
    sorted.reserve(articles.size());
    for (const auto &[date, index] : keys)
        sorted.append(std::move(articles[index]));
    articles = std::move(sorted);
}

QList<ArticleModel> mergeArticleLists(const QList<ArticleModel> &first, const QList<ArticleModel> &second)
{
    QList<ArticleModel> merged;
    QHash<QString, qsizetype> indexById;
    for (const ArticleModel &article : first) {
        const QString id = article.id.trimmed();
        if (id.isEmpty())
            continue;
        if (const auto found = indexById.constFind(id); found != indexById.cend()) {
            // Replacing in place keeps the positions in indexById valid.
            merged[*found] = article;
        } else {
            indexById.insert(id, merged.size());
            merged.append(article);
        }
    }
    for (const ArticleModel &article : second) {
        const QString id = article.id.trimmed();
        if (id.isEmpty())
            continue;
        if (const auto found = indexById.constFind(id); found != indexById.cend()) {
            merged[*found] = ArticleModel::mergeDuplicates(merged[*found], article);
        } else {
            indexById.insert(id, merged.size());
            merged.append(article);
        }
    }
    sortArticlesByDate(merged);
    return merged;
}

} // namespace homeArticleLists
