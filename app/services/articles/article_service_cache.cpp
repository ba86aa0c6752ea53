// The offline side of ArticleService: its copies, progress, cleanup and the background prefetch.
#include "app/services/articles/article_cache_entry.h"
#include "app/services/articles/article_prefetch_order.h"
#include "app/services/articles/article_service.h"
#include "app/utils/async/clock.h"
#include "app/utils/text/content_text.h"

#include <QDebug>
#include <algorithm>

namespace {

// One prefetch at a time in the whole process, whichever service starts it.
bool articlePrefetchRunning = false;

// Clears the running flag on every way out of the prefetch.
struct PrefetchFlag {
    PrefetchFlag() { articlePrefetchRunning = true; }
    ~PrefetchFlag() { articlePrefetchRunning = false; }
    // A copy's destructor would clear the flag while the first guard's run is still going, so
    // copying is ruled out.
    PrefetchFlag(const PrefetchFlag &) = delete;
    PrefetchFlag &operator=(const PrefetchFlag &) = delete;
};

} // namespace

QCoro::Task<> ArticleService::cacheArticleLocally(ArticleModel article)
{
    QCoro::Task<> caching = m_cache->cacheArticle(std::move(article));
    co_await std::move(caching);
}

QCoro::Task<std::optional<ArticleModel>> ArticleService::loadCachedArticle(QString articleId)
{
    QCoro::Task<std::optional<ArticleModel>> loading = m_cache->loadCachedArticle(std::move(articleId));
    const std::optional<ArticleModel> article = co_await std::move(loading);
    co_return article;
}

QCoro::Task<> ArticleService::updateOfflineReadProgress(QString articleId, int percent)
{
    QCoro::Task<> recording = m_cache->updateOfflineReadProgress(std::move(articleId), percent);
    co_await std::move(recording);
}

QCoro::Task<int> ArticleService::cleanupExpiredOfflineArticles(ArticleCacheCleanup mode)
{
    QCoro::Task<int> cleaning = m_cache->cleanupExpiredOfflineArticles(mode);
    const int evicted = co_await std::move(cleaning);
    co_return evicted;
}

QCoro::Task<int> ArticleService::prefetchNewArticlesInBackground(
    int detailLimit, QList<ArticleModel> seedArticles, int poolSize, PrefetchOptions options)
{
    // Nothing suspends between this test and the guard below, so on one thread a second caller
    // cannot slip in between. It gets 0 at once and does not wait for the running prefetch. The
    // flag is a plain bool, so this relies on callers sharing a thread.
    if (articlePrefetchRunning)
        co_return 0;
    const PrefetchFlag running; // set before the first wait
    // Out-of-range numbers are pulled to the nearest bound: a detailLimit of 0 becomes 1 and 80
    // becomes 50, while a poolSize of 5 becomes 20.
    QCoro::Task<int> prefetching = runPrefetch(
        std::clamp(detailLimit, 1, 50), std::move(seedArticles), std::clamp(poolSize, 20, 200), std::move(options));
    const int fetched = co_await std::move(prefetching);
    co_return fetched;
}

QCoro::Task<int> ArticleService::runPrefetch(
    int detailLimit, QList<ArticleModel> seedArticles, int poolSize, PrefetchOptions options)
{
    // The claim comes before any cleanup or request, so a refused run costs nothing more. A
    // granted claim is not given back here when the run then finds nothing to fetch.
    QCoro::Task<bool> claiming = m_cache->claimPrefetchRun();
    if (!co_await std::move(claiming))
        co_return 0;
    // Cleaning before the index is read below means the loop judges the entries left after
    // eviction.
    QCoro::Task<int> cleaning = m_cache->cleanupExpiredOfflineArticles(ArticleCacheCleanup::IfDue);
    co_await std::move(cleaning);

    QList<ArticleModel> discovered;
    if (options.discoverAdditional) {
        // A failed list request leaves discovered empty, and the seeds alone can still make up the
        // pool.
        try {
            QCoro::Task<QList<ArticleModel>> fetching = fetchArticles(poolSize);
            discovered = co_await std::move(fetching);
        } catch (const std::exception &error) {
            qWarning().noquote() << "prefetch discovery failed:" << error.what();
        }
    }
    const QList<ArticleModel> pool = ArticlePrefetchOrder::mergePrefetchPool(seedArticles, discovered);
    if (pool.isEmpty())
        co_return 0;
    const QList<ArticleModel> ordered
        = ArticlePrefetchOrder::orderPrefetchArticles(pool, options.recommendedArticleIds);

    // The index is read once. Evictions and fetches inside the loop do not change this copy, so
    // each article is judged by its entry as it stood here.
    QCoro::Task<ordered_json> reading = m_cache->readArticleCacheIndex();
    const ordered_json index = co_await std::move(reading);
    int fetched = 0;
    for (const ArticleModel &article : ordered) {
        // Only successful fetches with content count. With a limit of 2, if A fails and B and C
        // succeed, the loop stops before D after three attempts.
        if (fetched >= detailLimit)
            break;
        const QString id = contentText::trimmed(article.id);
        if (id.isEmpty())
            continue;
        try {
            // An article without an index record is normalised from a null value. The empty() test
            // below lets an empty entry go straight to the fetch.
            const auto found = index.find(id.toStdString());
            const ordered_json entry
                = ArticleCacheEntry::normalizeCacheEntry(found == index.end() ? ordered_json() : *found);
            if (ArticleCacheEntry::isEntryExpired(entry, m_cache->nowMs())) {
                QCoro::Task<> evicting = m_cache->removeCachedArticleById(id);
                co_await std::move(evicting);
            }
            // A finished copy stays finished after its eviction: it is not fetched again.
            if (!entry.empty()
                && (ArticleCacheEntry::isCompletedEntry(entry)
                    || ArticleCacheEntry::isEntryFreshWithContent(entry, m_cache->nowMs())))
                continue;
            QCoro::Task<bool> fetching = prefetchOne(id, options.detailTimeout);
            if (co_await std::move(fetching))
                ++fetched;
        } catch (const std::exception &error) {
            // One article's failure is logged and the loop moves on, leaving the count as it was.
            qWarning().noquote() << "prefetch detail failed: id=" + id << error.what();
        }
    }
    // The second number is the size of the whole merged pool, including articles that were skipped
    // or not reached.
    if (fetched > 0)
        qInfo().noquote() << QStringLiteral("Prefetched %1 of %2 articles").arg(fetched).arg(pool.size());
    co_return fetched;
}

QCoro::Task<bool> ArticleService::prefetchOne(QString articleId, std::optional<std::chrono::milliseconds> timeout)
{
    // The timer callback holds a copy of this token and the fetch receives another, so the time
    // limit depends on copies sharing one cancelled state.
    CancellationToken cancellation;
    // Declared outside the if so that the timer handle lives until the fetch has ended. Without a
    // timeout it stays unset and nothing here cancels the token.
    ClockTimer limit;
    if (timeout)
        limit = m_context.routing.clock.singleShot(*timeout, [cancellation]() mutable { cancellation.cancel(); });
    QCoro::Task<std::optional<ArticleModel>> fetching = fetchArticleWithin(std::move(articleId), cancellation);
    const std::optional<ArticleModel> article = co_await std::move(fetching);
    // An article that arrives with missing or blank content gives false, so it does not use up the
    // caller's limit.
    co_return article && article->contentJson && !contentText::isBlank(*article->contentJson);
}
