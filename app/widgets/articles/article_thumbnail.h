#pragma once

#include "app/models/articles/article_model.h"
#include "app/widgets/images/resilient_network_image.h"

#include <QStringList>
#include <QWidget>

class ArticleThumbnailCacheService;
class ArticleThumbnailState;
class PictureSourceLoader;

// How an article's picture sits in its box; the cards cover the box and centre the picture.
struct ArticleThumbnailLook {
    PictureFit fit = PictureFit::Cover;
    Qt::Alignment alignment = Qt::AlignCenter;
};

// One article's picture in a card: its local copy first, then pictures shipped with the application, then the
// given addresses (callers pass the article's thumbnail candidates). It starts the download of the local copy
// itself and shows the new file as soon as it is written. Nothing is drawn while a picture loads; the
// placeholder shows when there is nothing to try or every source failed.
class ArticleThumbnail : public QWidget {
    Q_OBJECT

public:
    using Look = ArticleThumbnailLook;

    // placeholder: owned. cache and loader: the process's when not given.
    ArticleThumbnail(ArticleModel article, QStringList urls, QWidget *placeholder, Look look = {},
        QWidget *parent = nullptr, ArticleThumbnailCacheService *cache = nullptr,
        PictureSourceLoader *loader = nullptr);
    ~ArticleThumbnail() override;

    // New settings from the owner: the same article keeps its picture, another one starts afresh.
    void setArticle(ArticleModel article, QStringList urls);

    const QStringList &sources() const;
    ResilientNetworkImage *image() const { return m_image; }

private:
    ArticleThumbnailState *m_state;
    ResilientNetworkImage *m_image;
};
