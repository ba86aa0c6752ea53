#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// Removes the picture files kept for an article when the offline cache evicts its copy.
class ArticleThumbnailEraser {
public:
    virtual ~ArticleThumbnailEraser() = default;

    // True when a file was deleted.
    virtual QCoro::Task<bool> deleteThumbnailForArticle(QString articleId) = 0;
};
