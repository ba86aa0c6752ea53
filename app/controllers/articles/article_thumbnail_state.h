#pragma once

#include "app/models/articles/article_model.h"

#include <QObject>
#include <QStringList>
#include <list>
#include <optional>
#include <qcoro/qcorotask.h>

class ArticleThumbnailCacheService;

// What an article thumbnail shows, without the widget: the ordered picture sources (the local copy, shipped
// pictures, then the given addresses) and the download of the local copy, started once per article version. When
// that download writes a new copy the local file becomes the first source without the owner doing anything.
class ArticleThumbnailState : public QObject {
    Q_OBJECT

public:
    // cache must outlive the downloads this state starts.
    explicit ArticleThumbnailState(ArticleThumbnailCacheService &cache, QObject *parent = nullptr);
    ~ArticleThumbnailState() override;

    // The first call sets the article up; later calls take new settings.
    void setArticle(ArticleModel article, QStringList urls);

    const ArticleModel &article() const { return m_article; }
    const QStringList &sources() const { return m_sources; }
    const std::optional<QString> &localPath() const { return m_localPath; }

signals:
    void sourcesChanged();

private:
    void rebuildSources();
    void addSource(const QString &entry);
    void resolveLocalPath();
    void primeLocalCache();
    QCoro::Task<> cacheThumbnailLocallyAndRefresh(ArticleModel article);
    static bool looksLikeAbsoluteLocalPath(const QString &path);

    ArticleThumbnailCacheService &m_cache;
    ArticleModel m_article;
    QStringList m_urls;
    bool m_configured = false;
    std::optional<QString> m_localPath;
    QStringList m_sources;
    std::optional<QString> m_lastPrimeKey;
    std::list<QCoro::Task<>> m_downloads;
};
