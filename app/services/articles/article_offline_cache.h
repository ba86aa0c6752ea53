#pragma once

#include "app/models/articles/article_model.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ArticleSnapshotSource;
class ArticleThumbnailEraser;
class Clock;
class KvStore;

// Whether a cleanup honours the six-hour spacing between runs.
enum class ArticleCacheCleanup { IfDue, Forced };

// The offline copies of articles in the key-value store: one key per article holding its stored JSON, and one index
// that records for each article when its copy was stored, how far it was read, when it expires and when it was
// evicted. Every index update reads the index, changes it and starts writing it in one step, with no wait in
// between, so callers that run side by side (fetch caching, progress, cleanup, prefetch) lose no entry. Nothing
// fails towards the caller: failures are logged and swallowed. Held by shared pointer so that the work started
// without waiting outlives the service that started it.
class ArticleOfflineCache : public std::enable_shared_from_this<ArticleOfflineCache> {
public:
    static inline const QString kArticleKeyPrefix = QStringLiteral("article.cache.v1.");
    static inline const QString kIndexKey = QStringLiteral("article.cache.index.v1");
    static inline const QString kCleanupLastRunKey = QStringLiteral("article.cache.cleanup.last_utc_ms.v1");
    static inline const QString kPrefetchLastRunKey = QStringLiteral("article.cache.prefetch.last_utc_ms.v1");
    static constexpr qint64 kCleanupIntervalMs = 21'600'000;
    static constexpr qint64 kPrefetchIntervalMs = 480'000;

    // preferences null: the process's store. snapshots and thumbnails may be null: no fallback, no files.
    ArticleOfflineCache(const Clock &clock, std::shared_ptr<KvStore> preferences, ArticleSnapshotSource *snapshots,
        ArticleThumbnailEraser *thumbnails);

    QCoro::Task<> cacheArticle(ArticleModel article);
    // The cached copy, else the home snapshot's article, else none; never throws.
    QCoro::Task<std::optional<ArticleModel>> loadCachedArticle(QString articleId);
    QCoro::Task<> updateOfflineReadProgress(QString articleId, int percent);
    // The number of expired copies evicted; 0 at once while another cleanup of the process runs.
    QCoro::Task<int> cleanupExpiredOfflineArticles(ArticleCacheCleanup mode);

    // The same, started without waiting.
    void startCacheArticle(ArticleModel article);
    void startCleanup();

    // The index as stored now: identifiers to entries (an empty object when missing or unreadable).
    QCoro::Task<ordered_json> readArticleCacheIndex();
    // Evicts the copy: tombstones its entry, removes its key and its picture files.
    QCoro::Task<> removeCachedArticleById(QString articleId);
    // True, after noting now as the last start, when no prefetch started within the last eight minutes (a stored
    // time in the future counts as recent).
    QCoro::Task<bool> claimPrefetchRun();

    qint64 nowMs() const;

private:
    QCoro::Task<KvStore *> store();
    static ordered_json readIndex(const KvStore &store);
    static QCoro::Task<> saveIndex(KvStore &store, const ordered_json &index);
    QCoro::Task<int> runCleanup(ArticleCacheCleanup mode);
    static QCoro::Task<> cacheDetached(std::shared_ptr<ArticleOfflineCache> self, ArticleModel article);
    static QCoro::Task<> cleanupDetached(std::shared_ptr<ArticleOfflineCache> self);

    const Clock &m_clock;
    std::shared_ptr<KvStore> m_preferences;
    ArticleSnapshotSource *m_snapshots;
    ArticleThumbnailEraser *m_thumbnails;
};
