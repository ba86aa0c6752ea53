/*
 * Builds the list of articles a prefetch works through. The merge joins seeds and discovered
 * articles into a pool with one record per identifier, and the ordering turns such a pool into the
 * final sequence, recommended articles ahead of dated ones. Both compare identifiers trimmed, so
 * "7" and " 7 " are one article, and neither keeps state between calls.
 */
#include "app/services/articles/article_prefetch_order.h"

#include "app/utils/text/content_text.h"

#include <QHash>
#include <QSet>
#include <algorithm>

QList<ArticleModel> ArticlePrefetchOrder::mergePrefetchPool(
    const QList<ArticleModel> &seeds, const QList<ArticleModel> &discovered)
{
    QList<ArticleModel> pool;
    // Index of each identifier in the pool. The pool grows only at its end, so a stored index
    // stays right.
    QHash<QString, qsizetype> positions;
    for (const QList<ArticleModel> *source : {&seeds, &discovered}) {
        for (const ArticleModel &article : *source) {
            const QString id = contentText::trimmed(article.id);
            if (id.isEmpty())
                continue;
            const auto known = positions.constFind(id);
            if (known != positions.constEnd()) {
                // Seeds [A, B] and discovered [B2, C] give [A, B2, C]: the later record in the
                // earlier place.
                pool[*known] = article;
            } else {
                positions.insert(id, pool.size());
                pool.append(article);
            }
        }
    }
    return pool;
}

QList<ArticleModel> ArticlePrefetchOrder::orderPrefetchArticles(
    const QList<ArticleModel> &pool, const QStringList &recommendedIds)
{
    // The pointers refer into the caller's pool, which must stay unchanged until the result has
    // been copied out.
    QHash<QString, const ArticleModel *> byId;
    QList<const ArticleModel *> unique;
    for (const ArticleModel &article : pool) {
        const QString id = contentText::trimmed(article.id);
        if (id.isEmpty() || byId.contains(id))
            continue;
        byId.insert(id, &article);
        unique.append(&article);
    }
    QList<ArticleModel> ordered;
    QSet<QString> placed;
    for (const QString &recommended : recommendedIds) {
        const QString id = contentText::trimmed(recommended);
        if (id.isEmpty() || placed.contains(id) || !byId.contains(id))
            continue;
        placed.insert(id);
        ordered.append(*byId.value(id));
    }
    QList<std::pair<qint64, const ArticleModel *>> rest;
    for (const ArticleModel *article : unique) {
        if (!placed.contains(contentText::trimmed(article->id)))
            rest.append({articleDate(*article), article});
    }
    // Stable, so equal dates keep their pool order: dates 5, 0, 9, 5 come out as 9, 5, 5, 0, the
    // undated article (0) last.
    std::stable_sort(rest.begin(), rest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[date, article] : rest)
        ordered.append(*article);
    return ordered;
}

qint64 ArticlePrefetchOrder::articleDate(const ArticleModel &article)
{
    // A present but empty publication time does not fall back to the creation time.
    const std::optional<QString> &text = article.publishedAt ? article.publishedAt : article.createdAt;
    if (!text)
        return 0;
    return json::parseIsoTimeMicros(contentText::trimmed(*text)).value_or(0);
}
