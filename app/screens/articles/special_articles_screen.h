#pragma once

#include "app/controllers/articles/special_articles_state.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class ArticleThumbnailCacheService;
class PictureSourceLoader;
class PullToRefresh;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class ZazeText;

// Every article of one family as a two-column grid of cards under a glass title bar; pulled down it reloads the
// first page, and a tapped card opens the reader, whose closing reloads it quietly. It draws what its state holds.
class SpecialArticlesScreen : public QWidget {
    Q_OBJECT

public:
    // Opens the reader for the article; completes when it closes.
    using ArticleOpener = std::function<QCoro::Task<>(QWidget *context, ArticleModel article)>;

    SpecialArticlesScreen(SpecialArticlesState::Sources sources, QList<ArticleModel> initialArticles, QString family,
        ArticleOpener openArticle, QWidget *parent = nullptr);
    ~SpecialArticlesScreen() override;

    SpecialArticlesState &state() const { return *m_state; }
    void start();
    // Set before the first cards are made; the process's when not given.
    void setPictureServices(ArticleThumbnailCacheService *cache, PictureSourceLoader *loader);
    QScrollArea *list() const { return m_scroll; }
    PullToRefresh *pullToRefresh() const { return m_pull; }
    QCoro::Task<> openArticle(ArticleModel article);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuildList();
    void placeCards();
    QWidget *buildMessage(bool failed);
    bool isDarkMode() const;

    SpecialArticlesState *m_state;
    ArticleOpener m_openArticle;
    ArticleThumbnailCacheService *m_cache = nullptr;
    PictureSourceLoader *m_loader = nullptr;
    ZazeText *m_title;
    QStackedLayout *m_stack;
    QWidget *m_loading;
    QScrollArea *m_scroll;
    PullToRefresh *m_pull;
    QWidget *m_canvas = nullptr;
    QList<QWidget *> m_cards;
    QWidget *m_moreRing = nullptr;
    QStringList m_shownIds;
    bool m_shownError = false;
    bool m_started = false;
};
