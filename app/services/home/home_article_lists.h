#pragma once

#include "app/models/articles/article_model.h"

#include <QList>

// The article lists of the home page and of the background sync: one merge and one order for both.
namespace homeArticleLists {

// The first of createdAt, publishedAt and updatedAt that is present (even empty), as UTC epoch microseconds;
// local midnight of 1 January 2000 when none is present or it does not parse.
qint64 articleSortDate(const ArticleModel &article);

// Newest sort date first; equal dates keep their order.
void sortArticlesByDate(QList<ArticleModel> &articles);

// Both lists by trimmed id (blank ids dropped): a repeat within the first replaces its earlier record in place, an
// id of the second already present becomes ArticleModel::mergeDuplicates(stored, incoming); newest first.
QList<ArticleModel> mergeArticleLists(const QList<ArticleModel> &first, const QList<ArticleModel> &second);

} // namespace homeArticleLists
