#pragma once

#include "app/models/articles/article_model.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Where the offline article cache finds an article it holds no copy of: the home page's offline snapshot.
class ArticleSnapshotSource {
public:
    virtual ~ArticleSnapshotSource() = default;

    // The article with this trimmed identifier, or none when the identifier is blank, the article is absent or
    // reading fails. Never throws.
    virtual QCoro::Task<std::optional<ArticleModel>> findHomeArticleById(QString articleId) = 0;
};
