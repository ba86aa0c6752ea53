#pragma once

#include "app/models/articles/article_model.h"

#include <QList>
#include <QSet>
#include <QStringList>

// The home page's article rows as pure functions of their input: which articles a family row may show, the order
// and length of the general and family rows, and the recommendation ids that order them. Merging and date order
// are homeArticleLists'.
namespace homeArticleRows {

inline constexpr int kGeneralRowLimit = 24;
inline constexpr int kFamilyRowLimit = 12;
inline constexpr int kPinnedGeneralArticles = 2;

// The trimmed id is not empty and is in the hidden set.
bool isHidden(const ArticleModel &article, const QSet<QString> &hidden);
// A copy without the hidden articles.
QList<ArticleModel> excludeHidden(const QList<ArticleModel> &articles, const QSet<QString> &hidden);
// The family's articles (the key normalised first), hidden ones left out.
QList<ArticleModel> filterByFamily(
    const QList<ArticleModel> &articles, const QString &family, const QSet<QString> &hidden);
// The general row: newest first, one record per trimmed id, the two newest pinned, then the rest with the
// recommended ids first (in their order) and the others newest first; at most 24.
QList<ArticleModel> orderForHome(
    const QList<ArticleModel> &articles, const QStringList &ids, const QSet<QString> &hidden);
// A family row: the same without pinned articles; at most 12.
QList<ArticleModel> orderForFamily(
    const QList<ArticleModel> &articles, const QString &family, const QStringList &ids, const QSet<QString> &hidden);
// The ids followed by the local ones, trimmed, blanks dropped, each once at its first place; the ids as they are
// when there are no local ones.
QStringList effectiveIds(const QStringList &ids, const QStringList &localIds);

} // namespace homeArticleRows
