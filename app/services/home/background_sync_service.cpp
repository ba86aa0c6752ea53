/*
 * Turns timer ticks into at most one foreground sync at a time and carries out the sync's steps in
 * a fixed order. A tick goes through triggerForegroundSyncIfStale to runSharedSync, which reads
 * the last completion stamp, stops when it is too recent, and otherwise makes a set of services,
 * hands it to runSteps and disposes of it. runSteps starts the article and banner loads first,
 * saves the snapshots up to three times as fuller data arrives, and stamps completion last, so a
 * run that throws stays due. Failures climb back to the tick, which logs them and may report them.
 */
#include "app/services/home/background_sync_service.h"

#include "app/platform/system/system_clock.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/background_sync_articles.h"
#include "app/services/home/background_sync_sources.h"
#include "app/services/home/home_article_lists.h"
#include "app/storage/kv_store.h"
#include "app/storage/prefs_store.h"
#include "app/utils/async/clock.h"

#include <QDebug>
#include <exception>

namespace {

// An empty list becomes none, and none keeps the stored part of a snapshot. A read that came back
// empty therefore does not wipe books, categories or recommendation ids saved earlier.
template<typename T>
std::optional<T> syncPartUnlessEmpty(const T &values)
{
    return values.isEmpty() ? std::nullopt : std::optional<T>(values);
}

// Rethrows the failure to find its type, as an exception_ptr cannot be examined directly. The
// pointer must not be null; the tick calls this inside its catch block, where current_exception is
// set.
QString describeSyncFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace

BackgroundSyncService::BackgroundSyncService(Context context)
    : m_context(std::move(context))
{
}

// Writes through the shared flag instead of just dropping it: a tick still waiting holds its own
// pointer to the same bool and reads false afterwards.
BackgroundSyncService::~BackgroundSyncService()
{
    *m_alive = false;
}

QCoro::Task<> BackgroundSyncService::initialize()
{
    if (m_initialized)
        co_return;
    try {
        startForegroundLoopIfNeeded();
        m_initialized = true;
    } catch (const std::exception &error) {
        // Left uninitialised, so the next call tries again.
        qDebug().noquote() << "Background sync loop did not start:" << error.what();
    }
}

void BackgroundSyncService::startForegroundLoopIfNeeded()
{
    // Cancelled before a new timer is made, so that a repeated start cannot leave two loops
    // ticking.
    m_foregroundTimer.cancel();
    // The loop never syncs at once: the first tick comes one interval after the start.
    m_foregroundTimer = m_context.clock.periodic(
        kForegroundInterval, [this]() { GlobalErrorHandler::startGuarded(runForegroundTick()); });
}

QCoro::Task<> BackgroundSyncService::runForegroundTick()
{
    // The service may be destroyed while the sync is awaited, so the flag and the callback are
    // copied into the coroutine first. Code after that wait must use these copies and no member.
    const std::shared_ptr<bool> alive = m_alive;
    const std::function<QCoro::Task<>(QString)> report = m_context.reportFailure;
    // A tick that finds a sync running joins it; the tick that started it reports its failure.
    const bool joining = m_foregroundSync.isRunning();
    // A catch block cannot contain co_await, so the failure is kept as text here and reported
    // after the block. An empty text means the sync went through.
    QString failure;
    try {
        QCoro::Task<> syncing = triggerForegroundSyncIfStale();
        co_await std::move(syncing);
    } catch (...) {
        // A failed sync is a network matter, not a crash: it is reported once here and the next tick tries again.
        failure = QStringLiteral("Background sync failed: ") + describeSyncFailure(std::current_exception());
    }
    if (failure.isEmpty())
        co_return;
    qDebug().noquote() << failure;
    if (*alive && report && !joining) {
        QCoro::Task<> reporting = report(failure);
        co_await std::move(reporting);
    }
}

QCoro::Task<> BackgroundSyncService::triggerForegroundSyncIfStale()
{
    return m_foregroundSync.run([this]() { return runSharedSync(kForegroundMinimumAge, kForegroundReason); });
}

// A store given in the context wins; otherwise the process's PrefsStore is opened and its
// underlying store is shared.
QCoro::Task<std::shared_ptr<KvStore>> BackgroundSyncService::preferences()
{
    if (m_context.preferences) {
        std::shared_ptr<KvStore> store = m_context.preferences; // co_return moves from what it is given
        co_return store;
    }
    QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
    const PrefsStore store = co_await std::move(opening);
    co_return store.sharedStore();
}

QCoro::Task<> BackgroundSyncService::runSharedSync(std::chrono::milliseconds minimumInterval, QString reason)
{
    QCoro::Task<std::shared_ptr<KvStore>> opening = preferences();
    const std::shared_ptr<KvStore> store = co_await std::move(opening);
    const qint64 now = m_context.clock.nowUtcMs();
    const qint64 last = store->getInt(kLastCompletedKey).value_or(0);
    // A missing stamp reads as 0 and counts as never completed. With the 600 s minimum, a run
    // completed 599,999 ms ago stops here and one completed 600,000 ms ago does not. The stamp is
    // taken at the end of a run: if a run took 400 s, the tick 900 s after its start finds an age
    // of 500 s and returns, and the next tick syncs.
    if (minimumInterval.count() > 0 && last >= 1 && now - last < minimumInterval.count())
        co_return;
    // The start stamp and the reason are written before any work, so a failed run leaves them
    // behind. They do not affect the age test above, which reads the completion stamp alone.
    QCoro::Task<bool> stampingStart = store->setInt(kLastStartedKey, now);
    co_await std::move(stampingStart);
    QCoro::Task<bool> stampingReason = store->setString(kLastReasonKey, reason);
    co_await std::move(stampingReason);

    // Held by shared pointer because the article and banner loads keep the services too, and a
    // load may still be going when this run has ended.
    const std::shared_ptr<BackgroundSyncServices> services = m_context.makeServices();
    // The failure is held back so that the services are disposed of on both paths, and is rethrown
    // only after that.
    std::exception_ptr failure;
    try {
        QCoro::Task<> steps = runSteps(services, store);
        co_await std::move(steps);
    } catch (...) {
        failure = std::current_exception();
    }
    services->dispose();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> BackgroundSyncService::runSteps(
    std::shared_ptr<BackgroundSyncServices> services, std::shared_ptr<KvStore> store)
{
    using namespace backgroundSyncArticles;
    Clock &clock = m_context.clock;
    BackgroundSyncCatalogue &catalogue = m_context.catalogue;

    // The five loads run while the catalogue steps below do; none of them fails the run.
    QCoro::Task<std::optional<QList<BannerItem>>> bannerLoad = loadBannersForSnapshot(services);
    QCoro::Task<std::optional<QList<ArticleModel>>> generalLoad
        = tryFetchArticles(clock, services, services->fetchArticles(kArticleTake, {}));
    QCoro::Task<std::optional<QList<ArticleModel>>> authorLoad = loadAuthorArticlesForSnapshot(clock, services);
    QCoro::Task<std::optional<QList<ArticleModel>>> storyLoad
        = loadFamilyArticlesForSnapshot(clock, services, ArticleModel::kStoryFamily);
    QCoro::Task<std::optional<QList<ArticleModel>>> currentAffairsLoad
        = loadFamilyArticlesForSnapshot(clock, services, ArticleModel::kCurrentAffairsFamily);

    // The quick catalogue first, so the snapshots hold the newest books soon.
    QCoro::Task<RefreshResult> previewing = catalogue.refreshPreview(kPreviewTimeout);
    const RefreshResult preview = co_await std::move(previewing);
    // Without a connection the early save is skipped and the snapshots keep their contents until
    // the full refresh has been tried.
    if (preview.online) {
        QCoro::Task<QList<BookModel>> readingBooks = catalogue.readBooks();
        const QList<BookModel> books = co_await std::move(readingBooks);
        QCoro::Task<QList<BookCategory>> readingCategories = catalogue.readCategories();
        const QList<BookCategory> categories = co_await std::move(readingCategories);
        QCoro::Task<> warming = catalogue.warmCoverCache(books, kItemLimit);
        co_await std::move(warming);
        // Read again after the warming, so that the snapshots are built from what the catalogue
        // holds now and not from the list fetched before it.
        QCoro::Task<QList<BookModel>> rereading = catalogue.readBooks();
        const QList<BookModel> warmed = co_await std::move(rereading);
        QCoro::Task<> savingHome = catalogue.saveHomeSnapshot(
            HomeSnapshotUpdate {.categories = syncPartUnlessEmpty(categories), .books = syncPartUnlessEmpty(warmed)});
        co_await std::move(savingHome);
        QCoro::Task<> savingShelf = catalogue.saveBookshelfSnapshot(BookshelfSnapshotUpdate {
            .books = syncPartUnlessEmpty(warmed), .categories = syncPartUnlessEmpty(categories)});
        co_await std::move(savingShelf);
    }

    // The result is not looked at: an offline refresh lets the run go on with the books already in
    // the catalogue, and only an exception ends it.
    QCoro::Task<RefreshResult> refreshing = catalogue.refreshAll(kFullRefreshTimeout);
    co_await std::move(refreshing);

    QCoro::Task<std::optional<RecommendationFeedResult>> feeding = services->fetchFeed(kFeedTake);
    const std::optional<RecommendationFeedResult> feed = co_await std::move(feeding);
    // A feed that answered none gives empty id lists, which syncPartUnlessEmpty later turns into
    // none, so the stored recommendations stay.
    const QStringList recommendedBookIds = feed ? feed->recommendedBookIds : QStringList();
    const QStringList recommendedArticleIds = feed ? feed->recommendedArticleIds : QStringList();

    QCoro::Task<QList<BookModel>> readingBooks = catalogue.readBooks();
    const QList<BookModel> fullBooks = co_await std::move(readingBooks);
    QCoro::Task<QList<BookCategory>> readingCategories = catalogue.readCategories();
    const QList<BookCategory> categories = co_await std::move(readingCategories);
    QCoro::Task<> warming = catalogue.warmCoverCache(fullBooks, kItemLimit);
    co_await std::move(warming);
    QCoro::Task<QList<BookModel>> rereading = catalogue.readBooks();
    const QList<BookModel> library = co_await std::move(rereading);
    QCoro::Task<> queueingCovers = catalogue.cacheMissingCovers(library, kItemLimit);
    co_await std::move(queueingCovers);

    // Saved before the article loads are awaited, so that the full library and the new
    // recommendations do not wait for slow article fetches.
    QCoro::Task<> savingHome
        = catalogue.saveHomeSnapshot(HomeSnapshotUpdate {.categories = syncPartUnlessEmpty(categories),
            .books = syncPartUnlessEmpty(library),
            .recommendedBookIds = syncPartUnlessEmpty(recommendedBookIds),
            .recommendedArticleIds = syncPartUnlessEmpty(recommendedArticleIds)});
    co_await std::move(savingHome);
    QCoro::Task<> savingShelf
        = catalogue.saveBookshelfSnapshot(BookshelfSnapshotUpdate {.books = syncPartUnlessEmpty(library),
            .categories = syncPartUnlessEmpty(categories),
            .recommendedBookIds = syncPartUnlessEmpty(recommendedBookIds)});
    co_await std::move(savingShelf);

    // All five loads have been running since the top of the method, so awaiting them one after
    // another costs about as long as the slowest, not the sum.
    const std::optional<QList<BannerItem>> banners = co_await std::move(bannerLoad);
    const std::optional<QList<ArticleModel>> general = co_await std::move(generalLoad);
    const std::optional<QList<ArticleModel>> authors = co_await std::move(authorLoad);
    const std::optional<QList<ArticleModel>> stories = co_await std::move(storyLoad);
    const std::optional<QList<ArticleModel>> currentAffairs = co_await std::move(currentAffairsLoad);

    // Expired articles are cleared before the prefetch below adds new ones.
    QCoro::Task<> cleaning = services->cleanupExpiredOfflineArticles();
    co_await std::move(cleaning);

    const QList<ArticleModel> none;
    // A failed load adds nothing to the pool, while the separate optionals are kept for the final
    // save, where none and an empty list mean different things. The pool serves both the article
    // prefetch and the thumbnails.
    const QList<ArticleModel> pool = homeArticleLists::mergeArticleLists(general.value_or(none),
        homeArticleLists::mergeArticleLists(authors.value_or(none),
            homeArticleLists::mergeArticleLists(stories.value_or(none), currentAffairs.value_or(none))));
    // More bodies when the feed named articles: those are the ones the reader is likely to open next.
    const int detailLimit = recommendedArticleIds.isEmpty() ? 4 : 8;
    QCoro::Task<> prefetching = services->prefetchNewArticlesInBackground(detailLimit, pool, kItemLimit,
        ArticlePrefetchOptions {.recommendedArticleIds = recommendedArticleIds,
            .discoverAdditional = false,
            .detailTimeout = kPrefetchDetailTimeout});
    co_await std::move(prefetching);

    QCoro::Task<> rewarming = catalogue.warmCoverCache(library, kItemLimit);
    co_await std::move(rewarming);
    QCoro::Task<> thumbnails = catalogue.cacheMissingThumbnails(pool, kItemLimit);
    co_await std::move(thumbnails);

    // The last read comes after the covers have been warmed again, so the final snapshots hold the
    // latest state of the books.
    QCoro::Task<QList<BookModel>> readingFinal = catalogue.readBooks();
    const QList<BookModel> finalBooks = co_await std::move(readingFinal);
    // The banners and article lists go in as loaded: none keeps the stored part, an empty list empties it.
    QCoro::Task<> savingFinalHome = catalogue.saveHomeSnapshot(HomeSnapshotUpdate {.banners = banners,
        .categories = syncPartUnlessEmpty(categories),
        .books = syncPartUnlessEmpty(finalBooks),
        .articles = general,
        .authorArticles = authors,
        .storyArticles = stories,
        .currentAffairsArticles = currentAffairs,
        .recommendedBookIds = syncPartUnlessEmpty(recommendedBookIds),
        .recommendedArticleIds = syncPartUnlessEmpty(recommendedArticleIds)});
    co_await std::move(savingFinalHome);
    QCoro::Task<> savingFinalShelf
        = catalogue.saveBookshelfSnapshot(BookshelfSnapshotUpdate {.books = syncPartUnlessEmpty(finalBooks),
            .categories = syncPartUnlessEmpty(categories),
            .recommendedBookIds = syncPartUnlessEmpty(recommendedBookIds)});
    co_await std::move(savingFinalShelf);

    // The overview is an extra: an ordinary exception from it is logged and the run still counts
    // as completed.
    try {
        QCoro::Task<> overview = services->fetchProfileOverview();
        co_await std::move(overview);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Background sync profile overview failed:" << error.what();
    }

    // Must stay the last step, since an exception in an earlier one has to leave the old stamp for
    // the next tick to try again. The clock is read afresh, so the age counts from the end of the
    // run and not from its start.
    QCoro::Task<bool> stamping = store->setInt(kLastCompletedKey, clock.nowUtcMs());
    co_await std::move(stamping);
}
