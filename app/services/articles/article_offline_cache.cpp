/*
 * Keeps article copies for offline reading in a key-value store: each copy as JSON under its own
 * key, and one index object with dates, reading progress and eviction marks. A change reads the
 * index, alters it and starts the save with no wait between, so that calls interleaved at their
 * waits do not overwrite each other's entries. Loading evicts an expired copy, leaving a
 * tombstone, and falls back to the snapshots when no copy can be used. The cleanup evicts the
 * other expired copies and prunes old tombstones. Loads that meet a copy or tombstone, and
 * progress reports, start it in the background.
 */
#include "app/services/articles/article_offline_cache.h"

#include "app/services/articles/article_cache_entry.h"
#include "app/services/articles/article_snapshot_source.h"
#include "app/services/articles/article_thumbnail_eraser.h"
#include "app/storage/prefs_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/text/content_text.h"

#include <QDebug>
#include <algorithm>

namespace {

// One cleanup at a time in the whole process, whichever service starts it.
bool articleCleanupRunning = false;

// Clears the running flag on every way out of the cleanup.
struct CleanupFlag {
    CleanupFlag() { articleCleanupRunning = true; }
    ~CleanupFlag() { articleCleanupRunning = false; }
    // A copy's destructor would clear the flag while the cleanup still runs, so copying is ruled
    // out.
    CleanupFlag(const CleanupFlag &) = delete;
    CleanupFlag &operator=(const CleanupFlag &) = delete;
};

QString cacheFailureText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The index entry of an article, normalised (an empty object when there is none).
ordered_json indexEntry(const ordered_json &index, const QString &id)
{
    const auto found = index.find(id.toStdString());
    return ArticleCacheEntry::normalizeCacheEntry(found == index.end() ? ordered_json() : *found);
}

} // namespace

// The store may be null and is then opened on first use. The snapshot source and the thumbnail
// eraser may be null too; the steps that need them are skipped.
ArticleOfflineCache::ArticleOfflineCache(const Clock &clock, std::shared_ptr<KvStore> preferences,
    ArticleSnapshotSource *snapshots, ArticleThumbnailEraser *thumbnails)
    : m_clock(clock)
    , m_preferences(std::move(preferences))
    , m_snapshots(snapshots)
    , m_thumbnails(thumbnails)
{
}

qint64 ArticleOfflineCache::nowMs() const
{
    return m_clock.nowUtcMs();
}

QCoro::Task<KvStore *> ArticleOfflineCache::store()
{
    if (!m_preferences) {
        QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
        const PrefsStore prefs = co_await std::move(opening);
        // Checked again after the wait, since another call may have set the store meanwhile. The
        // first one stays, so pointers already handed out remain valid.
        if (!m_preferences)
            m_preferences = prefs.sharedStore();
    }
    co_return m_preferences.get();
}

ordered_json ArticleOfflineCache::readIndex(const KvStore &store)
{
    const std::optional<QString> text = store.getString(kIndexKey);
    if (!text || contentText::isBlank(*text))
        return ordered_json::object();
    std::optional<ordered_json> index = json::parse(text->toStdString());
    if (!index || !index->is_object())
        return ordered_json::object(); // a damaged index reads as empty; the next write replaces it
    return std::move(*index);
}

QCoro::Task<> ArticleOfflineCache::saveIndex(KvStore &store, const ordered_json &index)
{
    // The store takes the new value before its first wait: a reader that runs while the write completes already
    // sees it.
    QCoro::Task<bool> writing = store.setString(kIndexKey, json::compactText(index));
    co_await std::move(writing);
}

QCoro::Task<ordered_json> ArticleOfflineCache::readArticleCacheIndex()
{
    QCoro::Task<KvStore *> opening = store();
    KvStore *kv = co_await std::move(opening);
    co_return readIndex(*kv);
}

// Writes the copy first and its index entry second: if writing the copy throws, the index does not
// announce an article that was not stored. Failures are logged and end here, which the detached
// start relies on.
QCoro::Task<> ArticleOfflineCache::cacheArticle(ArticleModel article)
{
    try {
        const QString id = contentText::trimmed(article.id);
        if (id.isEmpty())
            co_return;
        QCoro::Task<KvStore *> opening = store();
        KvStore *kv = co_await std::move(opening);
        QCoro::Task<bool> writingCopy = kv->setString(kArticleKeyPrefix + id, json::compactText(article.toJson()));
        co_await std::move(writingCopy);

        // Read only after the copy is written. An index read before that wait could be out of
        // date, and saving it would undo what other calls wrote meanwhile.
        ordered_json index = readIndex(*kv);
        ordered_json entry = indexEntry(index, id);
        if (ArticleCacheEntry::isTombstone(entry)) {
            // Stored again after an eviction: the reading of the evicted copy starts over.
            for (const char *key : {"evictedAtUtcMs", "completedAtUtcMs", "expireAfterUtcMs", "lastReadPercent"})
                entry.erase(key);
        } else {
            // Reached when the eviction time is absent or cannot be read as an integer; the erase
            // removes such an unreadable leftover and does nothing otherwise.
            entry.erase("evictedAtUtcMs");
        }
        const bool hadContent = ArticleCacheEntry::entryHasContent(contentText::member(entry, "hasContent"));
        entry["id"] = id;
        entry["cachedAtUtcMs"] = nowMs();
        entry["hasContent"] = article.hasContent() || hadContent;
        entry["title"] = contentText::trimmed(article.displayTitle());
        for (const auto &[key, value] :
            {std::pair {"publishedAt", &article.publishedAt}, std::pair {"updatedAt", &article.updatedAt}}) {
            // An article without the date leaves the value already in the index as it is.
            if (*value && !contentText::isBlank(**value))
                entry[key] = contentText::trimmed(**value);
        }
        index[id.toStdString()] = std::move(entry);
        QCoro::Task<> saving = saveIndex(*kv, index);
        co_await std::move(saving);
    } catch (const std::exception &error) {
        qWarning().noquote() << "cacheArticle error: " + cacheFailureText(error);
    }
}

// Deletes the copy but keeps the entry as a tombstone, so that a later load knows the article was
// evicted and does not store it again from a snapshot. The completion and progress members stay
// until the article is cached again. Exceptions pass to the caller.
QCoro::Task<> ArticleOfflineCache::removeCachedArticleById(QString articleId)
{
    QCoro::Task<KvStore *> opening = store();
    KvStore *kv = co_await std::move(opening);
    QCoro::Task<bool> removing = kv->remove(kArticleKeyPrefix + articleId);
    co_await std::move(removing);

    ordered_json index = readIndex(*kv);
    ordered_json entry = indexEntry(index, articleId);
    entry["id"] = articleId;
    entry["hasContent"] = false;
    entry["evictedAtUtcMs"] = nowMs();
    entry.erase("cachedAtUtcMs");
    index[articleId.toStdString()] = std::move(entry);
    QCoro::Task<> saving = saveIndex(*kv, index);
    co_await std::move(saving);

    // The thumbnail goes last: if deleting it throws, the tombstone has already been saved.
    if (m_thumbnails) {
        QCoro::Task<bool> deleting = m_thumbnails->deleteThumbnailForArticle(articleId);
        co_await std::move(deleting);
    }
}

// Tries the stored copy, then the snapshots. A missing, damaged or unreadable copy, or a failing
// store, is not the end: control falls through to the snapshot search. A stored copy without an
// index entry is still served, because an empty entry is neither expired nor a tombstone.
QCoro::Task<std::optional<ArticleModel>> ArticleOfflineCache::loadCachedArticle(QString articleId)
{
    const QString id = contentText::trimmed(articleId);
    if (id.isEmpty())
        co_return std::nullopt;
    // Declared outside the try block because the snapshot part needs it to decide whether the
    // article may be stored again.
    bool tombstone = false;
    try {
        QCoro::Task<KvStore *> opening = store();
        KvStore *kv = co_await std::move(opening);
        ordered_json entry = indexEntry(readIndex(*kv), id);
        if (ArticleCacheEntry::isEntryExpired(entry, nowMs())) {
            QCoro::Task<> evicting = removeCachedArticleById(id);
            co_await std::move(evicting);
            // The eviction has rewritten the index, so the entry is read again; the old one would
            // not show the tombstone and the snapshot would be stored anew.
            entry = indexEntry(readIndex(*kv), id);
        }
        tombstone = ArticleCacheEntry::isTombstone(entry);
        if (tombstone) {
            startCleanup();
        } else if (const std::optional<QString> stored = kv->getString(kArticleKeyPrefix + id)) {
            const std::optional<ordered_json> copy = json::parse(stored->toStdString());
            if (copy && copy->is_object()) {
                startCleanup();
                co_return ArticleModel::fromJson(*copy);
            }
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "loadCachedArticle error: " + cacheFailureText(error);
    }

    if (!m_snapshots)
        co_return std::nullopt;
    try {
        QCoro::Task<std::optional<ArticleModel>> finding = m_snapshots->findHomeArticleById(id);
        std::optional<ArticleModel> fromSnapshot = co_await std::move(finding);
        // An evicted copy stays evicted: the snapshot answers without being stored again.
        if (fromSnapshot && !tombstone)
            startCacheArticle(*fromSnapshot);
        co_return fromSnapshot;
    } catch (const std::exception &error) {
        qWarning().noquote() << "loadCachedArticle error: " + cacheFailureText(error);
    }
    co_return std::nullopt;
}

// Records the progress even for an article without a stored copy, creating its index entry if
// needed. Percentages are clamped, so 120 becomes 100 and -5 becomes 0. A later, lower report
// replaces the percentage but leaves the completion time and the expiry.
QCoro::Task<> ArticleOfflineCache::updateOfflineReadProgress(QString articleId, int percent)
{
    try {
        const QString id = contentText::trimmed(articleId);
        if (id.isEmpty())
            co_return;
        const int clamped = std::clamp(percent, 0, 100);
        QCoro::Task<KvStore *> opening = store();
        KvStore *kv = co_await std::move(opening);
        ordered_json index = readIndex(*kv);
        ordered_json entry = indexEntry(index, id);
        const qint64 now = nowMs();
        entry["id"] = id;
        entry["lastReadAtUtcMs"] = now;
        entry["lastReadPercent"] = clamped;
        // The same bound as in ArticleCacheEntry::isCompletedEntry; the two must change together.
        // A first report of 96 at time 1,000 sets the expiry to 259,201,000.
        if (clamped >= 95) {
            // The first completion stays: a later report of 100 % does not push the expiry back.
            const qint64 completedAt = ArticleCacheEntry::integerMember(entry, "completedAtUtcMs").value_or(now);
            entry["completedAtUtcMs"] = completedAt;
            entry["expireAfterUtcMs"] = ArticleCacheEntry::expiryAfterCompletion(completedAt);
        }
        index[id.toStdString()] = std::move(entry);
        QCoro::Task<> saving = saveIndex(*kv, index);
        co_await std::move(saving);
        startCleanup();
    } catch (const std::exception &error) {
        qWarning().noquote() << "updateOfflineReadProgress error: " + cacheFailureText(error);
    }
}

// Returns the number of copies evicted, without the pruned tombstones. A call made while a cleanup
// runs returns 0 at once and is not queued. There is no wait between testing the flag and setting
// it, so two calls on one thread cannot both pass.
QCoro::Task<int> ArticleOfflineCache::cleanupExpiredOfflineArticles(ArticleCacheCleanup mode)
{
    if (articleCleanupRunning)
        co_return 0;
    const CleanupFlag running; // set before the first wait
    try {
        QCoro::Task<int> cleaning = runCleanup(mode);
        const int evicted = co_await std::move(cleaning);
        co_return evicted;
    } catch (const std::exception &error) {
        qWarning().noquote() << "cleanupExpiredOfflineArticles error: " + cacheFailureText(error);
    }
    co_return 0;
}

QCoro::Task<int> ArticleOfflineCache::runCleanup(ArticleCacheCleanup mode)
{
    QCoro::Task<KvStore *> opening = store();
    KvStore *kv = co_await std::move(opening);
    if (mode != ArticleCacheCleanup::Forced) {
        // A missing or zero time means no run has been noted, so the cleanup goes ahead. A forced
        // run skips this test but still notes its time at the end.
        const qint64 lastRun = kv->getInt(kCleanupLastRunKey).value_or(0);
        if (lastRun >= 1 && nowMs() - lastRun < kCleanupIntervalMs)
            co_return 0; // a time in the future counts as recent
    }
    const ordered_json index = readIndex(*kv);
    const qint64 now = nowMs();
    QStringList expired;
    QList<std::string> prunable;
    // This pass only sorts the keys of a private copy of the index; the writing comes afterwards.
    // A tombstone too young to prune lands in neither list, since isEntryExpired is false for
    // tombstones.
    for (const auto &[key, value] : index.items()) {
        if (contentText::isBlank(QString::fromStdString(key)))
            continue;
        const ordered_json entry = ArticleCacheEntry::normalizeCacheEntry(value);
        if (!entry.empty() && ArticleCacheEntry::isTombstonePrunable(entry, now))
            prunable.append(key);
        else if (ArticleCacheEntry::isEntryExpired(entry, now))
            expired.append(QString::fromStdString(key));
    }
    for (const QString &id : expired) {
        QCoro::Task<> evicting = removeCachedArticleById(id);
        co_await std::move(evicting);
    }
    if (!prunable.isEmpty()) {
        // Read afresh: the evictions above and any caller meanwhile have written the index.
        ordered_json current = readIndex(*kv);
        for (const std::string &key : prunable) {
            const auto found = current.find(key);
            // The test is repeated on the fresh entry: an article cached again during the
            // evictions has lost its eviction mark and must keep its entry.
            if (found != current.end()
                && ArticleCacheEntry::isTombstonePrunable(ArticleCacheEntry::normalizeCacheEntry(*found), now))
                current.erase(found);
        }
        QCoro::Task<> saving = saveIndex(*kv, current);
        co_await std::move(saving);
    }
    // Noted only after the work is done. If an eviction or a save throws, the time stays as it
    // was, so the failed run does not hold back the next one.
    QCoro::Task<bool> noting = kv->setInt(kCleanupLastRunKey, nowMs());
    co_await std::move(noting);
    if (!expired.isEmpty() || !prunable.isEmpty()) {
        qInfo().noquote() << QStringLiteral("Offline article cleanup: %1 expired copies evicted, %2 tombstones pruned")
                                 .arg(expired.size())
                                 .arg(prunable.size());
    }
    co_return int(expired.size());
}

// The time is noted when the run is granted, not when the prefetch ends, so a prefetch that fails
// still uses up its interval. Store failures are not caught here and reach the caller.
QCoro::Task<bool> ArticleOfflineCache::claimPrefetchRun()
{
    QCoro::Task<KvStore *> opening = store();
    KvStore *kv = co_await std::move(opening);
    const qint64 lastRun = kv->getInt(kPrefetchLastRunKey).value_or(0);
    if (lastRun > 0 && nowMs() - lastRun < kPrefetchIntervalMs)
        co_return false; // a time in the future counts as recent
    QCoro::Task<bool> noting = kv->setInt(kPrefetchLastRunKey, nowMs());
    co_await std::move(noting);
    co_return true;
}

// A static coroutine that takes the cache as a shared pointer: its frame holds the pointer, so the
// object lives until the write ends even if every other owner lets go.
QCoro::Task<> ArticleOfflineCache::cacheDetached(std::shared_ptr<ArticleOfflineCache> self, ArticleModel article)
{
    QCoro::Task<> caching = self->cacheArticle(std::move(article));
    co_await std::move(caching);
}

// Holds the cache alive in the same way. The number of evicted copies is dropped, as nobody waits
// for this run.
QCoro::Task<> ArticleOfflineCache::cleanupDetached(std::shared_ptr<ArticleOfflineCache> self)
{
    QCoro::Task<int> cleaning = self->cleanupExpiredOfflineArticles(ArticleCacheCleanup::IfDue);
    co_await std::move(cleaning);
}

void ArticleOfflineCache::startCacheArticle(ArticleModel article)
{
    // Never throws: cacheArticle logs and swallows its failures. The task frame ends on its own.
    cacheDetached(shared_from_this(), std::move(article));
}

void ArticleOfflineCache::startCleanup()
{
    // The cache must be owned by a shared_ptr, because shared_from_this throws otherwise. A QCoro
    // task starts at once, so the cleanup runs on the caller's stack up to its first real wait.
    cleanupDetached(shared_from_this());
}
