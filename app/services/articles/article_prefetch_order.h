#pragma once

#include "app/models/articles/article_model.h"

#include <QList>
#include <QStringList>

// Which articles a background prefetch fetches in full, and in what order.
class ArticlePrefetchOrder {
public:
    // Articles with a non-blank identifier, the seeds first: an identifier keeps the place where it first appears
    // and the record of its last appearance.
    static QList<ArticleModel> mergePrefetchPool(
        const QList<ArticleModel> &seeds, const QList<ArticleModel> &discovered);
    // The first article of each identifier: the recommended ones first in the order recommended, then the rest
    // newest first.
    static QList<ArticleModel> orderPrefetchArticles(
        const QList<ArticleModel> &pool, const QStringList &recommendedIds);
    // The publication time, else (only when absent) the creation time, as UTC epoch microseconds; the epoch when
    // missing or unreadable.
    static qint64 articleDate(const ArticleModel &article);
};
