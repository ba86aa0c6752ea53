#pragma once

#include "app/services/articles/related_articles.h"
#include "app/widgets/articles/related_article_card.h"

#include <QList>
#include <QWidget>
#include <functional>

class ArticleThumbnailCacheService;
class PictureSourceLoader;
class QVBoxLayout;
class ZazeText;

// The reader's "Қарайлас мақалалар" under the article: a progress ring while searching, the message when nothing
// is shown, or a card for each of the first three related articles. It shows the state it is given.
class RelatedArticlesSection : public QWidget {
    Q_OBJECT

public:
    using OpenArticle = std::function<void(const ArticleModel &)>;

    // cache and loader: the process's when not given.
    explicit RelatedArticlesSection(OpenArticle onOpen, RelatedArticlesLook look = {}, QWidget *parent = nullptr,
        ArticleThumbnailCacheService *cache = nullptr, PictureSourceLoader *loader = nullptr);

    void setState(const RelatedArticlesState &state);
    void setLook(RelatedArticlesLook look);

    QList<RelatedArticleCard *> cards() const { return m_cards; }
    // None unless a message is shown.
    ZazeText *messageText() const { return m_message; }
    // None unless a search runs.
    QWidget *progress() const { return m_progress; }

private:
    void rebuild();

    OpenArticle m_onOpen;
    RelatedArticlesLook m_look;
    ArticleThumbnailCacheService *m_cache;
    PictureSourceLoader *m_loader;
    RelatedArticlesState m_state;
    QVBoxLayout *m_column;
    ZazeText *m_heading;
    QWidget *m_body = nullptr;
    QList<RelatedArticleCard *> m_cards;
    ZazeText *m_message = nullptr;
    QWidget *m_progress = nullptr;
};
