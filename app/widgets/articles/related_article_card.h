#pragma once

#include "app/models/articles/article_model.h"
#include "app/widgets/kit/pressable.h"

#include <QColor>
#include <functional>

class ArticleThumbnail;
class ArticleThumbnailCacheService;
class PictureSourceLoader;
class ZazeText;

// The colours of the related articles section, from the reader's look.
struct RelatedArticlesLook {
    QColor text = QColor::fromRgba(0xFF485F52);
    QColor muted = QColor::fromRgba(0xFF7A8A80);
    QColor panel = QColor::fromRgba(0xEBFFFFFF);
    QColor border = QColor::fromRgba(0x1A2F654B);

    static RelatedArticlesLook forDarkMode(bool dark);
};

// One related article under the reader's content: its picture on the left, its title (at most four lines) and
// its meta line on the right. The whole card is the tap.
class RelatedArticleCard : public Pressable {
public:
    static constexpr int kThumbnailWidth = 104;
    static constexpr int kThumbnailHeight = 72;

    // cache and loader: the process's when not given.
    RelatedArticleCard(ArticleModel article, std::function<void()> onTap, RelatedArticlesLook look = {},
        QWidget *parent = nullptr, ArticleThumbnailCacheService *cache = nullptr,
        PictureSourceLoader *loader = nullptr);

    // The preview text of the title, or "Мақала" when nothing is left of it.
    static QString shownTitle(const ArticleModel &article);

    const ArticleModel &article() const { return m_article; }
    ArticleThumbnail *thumbnail() const { return m_thumbnail; }
    ZazeText *titleText() const { return m_title; }
    // None when the article has no meta line.
    ZazeText *metaText() const { return m_meta; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ArticleModel m_article;
    RelatedArticlesLook m_look;
    ArticleThumbnail *m_thumbnail = nullptr;
    ZazeText *m_title = nullptr;
    ZazeText *m_meta = nullptr;
};
