/*
 * Joins a state object, which works out the list of picture sources, to an image widget that shows
 * them. setArticle passes the article to the state, and its sourcesChanged signal carries the new
 * list to the image, so this widget keeps no copy of either.
 */
#include "app/widgets/articles/article_thumbnail.h"

#include "app/controllers/articles/article_thumbnail_state.h"
#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/services/images/picture_source_loader.h"

#include <QVBoxLayout>

ArticleThumbnail::ArticleThumbnail(ArticleModel article, QStringList urls, QWidget *placeholder, Look look,
    QWidget *parent, ArticleThumbnailCacheService *cache, PictureSourceLoader *loader)
    : QWidget(parent)
    , m_state(new ArticleThumbnailState(cache ? *cache : ArticleThumbnailCacheService::instance(), this))
    , m_image(new ResilientNetworkImage(loader ? *loader : PictureSourceLoader::shared(), this))
{
    setObjectName(QStringLiteral("articleThumbnail"));
    m_image->setObjectName(QStringLiteral("articleThumbnailImage"));
    m_image->setFit(look.fit);
    m_image->setPictureAlignment(look.alignment);
    m_image->setPlaceholder(placeholder);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_image);
    // Connected before the first setArticle below, so that a list announced during that call
    // already reaches the image.
    connect(m_state, &ArticleThumbnailState::sourcesChanged, this, [this] { m_image->setSources(m_state->sources()); });
    m_state->setArticle(std::move(article), std::move(urls));
}

// Nothing is released by hand: the state and the image are children of this widget and are deleted
// with it.
ArticleThumbnail::~ArticleThumbnail() = default;

void ArticleThumbnail::setArticle(ArticleModel article, QStringList urls)
{
    m_state->setArticle(std::move(article), std::move(urls));
}

// The reference points into the state object, so copy the list if it must outlive this widget.
const QStringList &ArticleThumbnail::sources() const
{
    return m_state->sources();
}
