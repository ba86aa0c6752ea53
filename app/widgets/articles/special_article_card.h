#pragma once

#include "app/models/articles/article_model.h"
#include "app/widgets/kit/pressable.h"

class ArticleThumbnailCacheService;
class PictureSourceLoader;

// One cell of the special articles grid: a white panel with the article's picture in a 16:9 frame, its title on
// at most two lines and, when it has one, its summary on at most two more.
class SpecialArticleCard : public Pressable {
    Q_OBJECT
public:
    // cache and loader: the process's when not given.
    SpecialArticleCard(const ArticleModel &article, bool darkMode, std::function<void()> onPressed,
        ArticleThumbnailCacheService *cache = nullptr, PictureSourceLoader *loader = nullptr,
        QWidget *parent = nullptr);

    const QString &articleId() const { return m_id; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_id;
    bool m_dark;
    QWidget *m_thumbnail;
    QWidget *m_texts;
};
