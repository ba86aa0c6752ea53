/*
 * Fills the home page's three article rows (general, stories, current affairs) from the server and
 * from the stored snapshot. Each load first refreshes the hidden ids, then fetches, orders the
 * result, writes it to the shared HomeRowsState and emits changed() on the page. Only then does it
 * save the snapshot and queue thumbnails and article bodies, since these work from the finished
 * rows. The page can go away during any wait, so after a co_await the code checks self and
 * isDisposed() before it touches the rows again.
 */
#include "app/controllers/home/home_article_feed.h"

#include "app/controllers/home/home_failure_text.h"
#include "app/controllers/home/home_page_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_article_lists.h"
#include "app/services/home/home_article_rows.h"
#include "app/utils/async/time_limit.h"

#include <QDebug>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Applies to fetchArticlesWithin() alone; the family fetches call the source directly.
constexpr std::chrono::seconds kGeneralFetchLimit {12};
const QString kAuthorsAndBooksSlug = u"authors-and-books"_s;

// Keeps the order of the lists and any duplicates. The pointers spare a copy of each list in the
// initializer list.
QList<ArticleModel> concatenated(std::initializer_list<const QList<ArticleModel> *> lists)
{
    QList<ArticleModel> all;
    for (const QList<ArticleModel> *list : lists)
        all.append(*list);
    return all;
}

// Gives the prefetch lambda, which is no coroutine itself, a task to return when there is nothing
// to do.
QCoro::Task<> nothingToPrefetch()
{
    co_return;
}

} // namespace

HomeArticleFeed::HomeArticleFeed(
    HomePageController &home, Clock &clock, const HomePageDependencies &deps, HomeRowsState &rows)
    : m_home(home)
    , m_clock(clock)
    , m_deps(deps)
    , m_rows(rows)
{
}

QStringList HomeArticleFeed::effectiveRecommendedArticleIds() const
{
    // Uses the rows as they are shown now. The loads call the other overload with their new
    // candidates, which are not in the rows yet.
    return effectiveRecommendedArticleIds(m_rows.recommendedArticleIds,
        concatenated({&m_rows.articles, &m_rows.storyArticles, &m_rows.currentAffairsArticles}));
}

QStringList HomeArticleFeed::effectiveRecommendedArticleIds(
    const QStringList &ids, const QList<ArticleModel> &articles) const
{
    // Without a local source the list is empty and only the given ids take part.
    const QStringList local = m_deps.rows.localRecommendedArticleIds
        ? m_deps.rows.localRecommendedArticleIds(articles, m_rows.books, m_rows.categories)
        : QStringList();
    return homeArticleRows::effectiveIds(ids, local);
}

QCoro::Task<QSet<QString>> HomeArticleFeed::loadHiddenHomeArticleIds()
{
    QPointer self = this;
    QSet<QString> hidden;
    if (m_deps.rows.loadHiddenArticleIds) {
        QCoro::Task<QSet<QString>> loading = m_deps.rows.loadHiddenArticleIds();
        hidden = co_await std::move(loading);
    }
    // Sends changed() only when the set differs. The ids are returned even if the page is gone, so
    // callers have to check for that themselves. Without a loader the set is empty, which also
    // clears the ids kept so far.
    if (self && !m_home.isDisposed() && hidden != m_rows.hiddenHomeArticleIds) {
        m_rows.hiddenHomeArticleIds = hidden;
        emit m_home.changed();
    }
    co_return hidden;
}

QCoro::Task<> HomeArticleFeed::refreshHomeArticleVisibilityFromLocalProgress()
{
    QPointer self = this;
    QCoro::Task<QSet<QString>> loading = loadHiddenHomeArticleIds();
    const QSet<QString> hidden = co_await std::move(loading);
    if (!self || m_home.isDisposed())
        co_return;
    m_rows.hiddenHomeArticleIds = hidden;
    // Filters the rows in memory without a fetch, so an article that is no longer hidden comes
    // back only with a later load.
    m_rows.articles = homeArticleRows::excludeHidden(m_rows.articles, hidden);
    m_rows.storyArticles = homeArticleRows::excludeHidden(m_rows.storyArticles, hidden);
    m_rows.currentAffairsArticles = homeArticleRows::excludeHidden(m_rows.currentAffairsArticles, hidden);
    emit m_home.changed();
}

QCoro::Task<QList<ArticleModel>> HomeArticleFeed::fetchArticlesWithin(
    int take, std::optional<QString> categorySlug, std::optional<QString> type)
{
    // A missing source counts as an empty answer, not as a failure.
    if (!m_deps.rows.fetchArticles)
        co_return QList<ArticleModel>();
    QCoro::Task<QList<ArticleModel>> fetching = m_deps.rows.fetchArticles(take, categorySlug, type);
    QCoro::Task<QList<ArticleModel>> limited = withinTimeLimit(m_clock, kGeneralFetchLimit, std::move(fetching));
    QList<ArticleModel> articles = co_await std::move(limited);
    co_return articles;
}

QCoro::Task<> HomeArticleFeed::loadArticles()
{
    QPointer self = this;
    // The hidden ids have to be in place first: both the snapshot fill and the ordering below read
    // them from m_rows.
    QCoro::Task<QSet<QString>> hiding = loadHiddenHomeArticleIds();
    co_await std::move(hiding);
    if (!self || m_home.isDisposed())
        co_return;
    // Started without waiting, so the stored row can appear while the server is still being asked.
    // It gives way if the server's row arrives first.
    GlobalErrorHandler::startGuarded(hydrateArticlesFromSnapshotIfEmpty());
    QList<ArticleModel> fetched;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<ArticleModel>> fetching = fetchArticlesWithin(40, std::nullopt, std::nullopt);
        fetched = co_await std::move(fetching);
    } catch (...) {
        // Kept for later, so that one check for a vanished page covers success and failure before
        // anything is touched.
        failure = std::current_exception();
    }
    if (!self || m_home.isDisposed())
        co_return;
    if (failure) {
        // The shown row stays; only the loading state ends.
        qDebug().noquote() << u"[Home] articles failed: "_s + homeFailureText(failure);
        m_rows.loadingArticles = false;
        emit m_home.changed();
        m_home.resetSlowNetworkHintIfReady();
        co_return;
    }
    QList<ArticleModel> authors;
    try {
        QCoro::Task<QList<ArticleModel>> fetching = fetchArticlesWithin(8, kAuthorsAndBooksSlug, std::nullopt);
        authors = co_await std::move(fetching);
    } catch (...) {
        authors.clear(); // the author articles are extra: a failure counts as none
    }
    if (!self || m_home.isDisposed())
        co_return;
    const QList<ArticleModel> fresh = homeArticleLists::mergeArticleLists(fetched, authors);
    // The general articles already shown stay candidates, so one that is missing from the latest
    // 40 does not drop out for that reason alone.
    const QList<ArticleModel> combined = homeArticleLists::mergeArticleLists(
        homeArticleRows::filterByFamily(m_rows.articles, ArticleModel::kGeneralFamily, m_rows.hiddenHomeArticleIds),
        fresh);
    // The recommended ids are worked out from the combined list, because m_rows.articles still
    // holds the old row at this point.
    const QList<ArticleModel> row = homeArticleRows::orderForHome(
        combined, effectiveRecommendedArticleIds(m_rows.recommendedArticleIds, combined), m_rows.hiddenHomeArticleIds);
    m_rows.articles = row;
    m_rows.loadingArticles = false;
    emit m_home.changed();
    // The author articles were merged into the candidates of this row, so their own list is passed
    // empty.
    saveHomeSnapshotIfKept(m_deps.rows,
        HomeSnapshotUpdate {.articles = row,
            .authorArticles = QList<ArticleModel>(),
            .recommendedArticleIds = m_rows.recommendedArticleIds});
    cacheThumbnails(row);
    // Has to follow the assignment of the row: the task reads its seeds from m_rows when it runs.
    prefetchBodies(10, 100);
    m_home.resetSlowNetworkHintIfReady();
}

QCoro::Task<> HomeArticleFeed::loadStoryArticles()
{
    return applyFamilyRow(ArticleModel::kStoryFamily, u"story"_s);
}

QCoro::Task<> HomeArticleFeed::loadCurrentAffairsArticles()
{
    return applyFamilyRow(ArticleModel::kCurrentAffairsFamily, u"current_affairs"_s);
}

QCoro::Task<> HomeArticleFeed::applyFamilyRow(QString family, QString type)
{
    QPointer self = this;
    if (m_home.isDisposed())
        co_return;
    QCoro::Task<QSet<QString>> hiding = loadHiddenHomeArticleIds();
    co_await std::move(hiding);
    if (!self || m_home.isDisposed())
        co_return;
    QList<ArticleModel> bucket;
    try {
        QCoro::Task<QList<ArticleModel>> loading = loadFamilyArticlesBucket(family, type);
        bucket = co_await std::move(loading);
    } catch (...) {
        co_return; // both fetches failed: the shown row stays
    }
    if (!self || m_home.isDisposed())
        co_return;
    // Unlike the general row, the shown articles are not merged in: the new bucket replaces the
    // row.
    const QList<ArticleModel> row = homeArticleRows::orderForFamily(bucket, family,
        effectiveRecommendedArticleIds(m_rows.recommendedArticleIds, bucket), m_rows.hiddenHomeArticleIds);
    // Any family other than stories would land in the current affairs row; the two callers pass
    // just these two.
    const bool stories = family == ArticleModel::kStoryFamily;
    (stories ? m_rows.storyArticles : m_rows.currentAffairsArticles) = row;
    emit m_home.changed();
    // Only the field of this family is set, so the update carries nothing for the other rows.
    HomeSnapshotUpdate update;
    (stories ? update.storyArticles : update.currentAffairsArticles) = row;
    saveHomeSnapshotIfKept(m_deps.rows, std::move(update));
    cacheThumbnails(row);
    prefetchBodies(8, 100);
}

QCoro::Task<QList<ArticleModel>> HomeArticleFeed::loadFamilyArticlesBucket(QString family, QString type)
{
    QPointer self = this;
    std::exception_ptr recentFailure;
    // Tells an empty answer from a failure. If the typed fetch succeeds with no articles and the
    // recent one fails, the bucket is empty and nothing is thrown.
    bool anySucceeded = false;
    QList<ArticleModel> typed;
    QList<ArticleModel> recent;
    if (m_deps.rows.fetchArticles) {
        try {
            QCoro::Task<QList<ArticleModel>> fetching = m_deps.rows.fetchArticles(8, std::nullopt, type);
            typed = co_await std::move(fetching);
            anySucceeded = true;
        } catch (...) {
            typed.clear();
        }
        // The empty list has no meaning here; applyFamilyRow() checks for the vanished page itself
        // and drops it.
        if (!self || m_home.isDisposed())
            co_return QList<ArticleModel>();
        try {
            // Asks for recent articles of every type and keeps those of the family below, so the
            // row can be filled even when the typed fetch fails or finds little.
            QCoro::Task<QList<ArticleModel>> fetching = m_deps.rows.fetchArticles(40, std::nullopt, std::nullopt);
            recent = co_await std::move(fetching);
            anySucceeded = true;
        } catch (...) {
            recentFailure = std::current_exception();
        }
        if (!self || m_home.isDisposed())
            co_return QList<ArticleModel>();
    }
    QList<ArticleModel> bucket = homeArticleLists::mergeArticleLists(
        typed, homeArticleRows::filterByFamily(recent, family, m_rows.hiddenHomeArticleIds));
    // Throws only when both fetches failed, which lets the caller keep the shown row.
    if (bucket.isEmpty() && !anySucceeded && recentFailure)
        std::rethrow_exception(recentFailure);
    co_return bucket;
}

QCoro::Task<> HomeArticleFeed::hydrateArticlesFromSnapshotIfEmpty()
{
    QPointer self = this;
    // Only an empty row is filled, and the same test is repeated after the waits, since a server
    // answer may have come in between.
    if (!m_rows.articles.isEmpty() || !m_deps.rows.readHomePreview)
        co_return;
    try {
        QCoro::Task<QSet<QString>> hiding = loadHiddenHomeArticleIds();
        co_await std::move(hiding);
        if (!self || m_home.isDisposed())
            co_return;
        QCoro::Task<HomeSnapshotData> reading = m_deps.rows.readHomePreview();
        const HomeSnapshotData snapshot = co_await std::move(reading);
        if (!self || m_home.isDisposed() || !m_rows.articles.isEmpty())
            co_return; // the server's row came first
        const QList<ArticleModel> all = snapshot.allArticles();
        QList<ArticleModel> general
            = homeArticleRows::filterByFamily(all, ArticleModel::kGeneralFamily, m_rows.hiddenHomeArticleIds);
        // Without general articles the loading state stays on, and the running server load ends
        // it.
        if (all.isEmpty() || general.isEmpty())
            co_return;
        homeArticleLists::sortArticlesByDate(general);
        const QStringList ids
            = snapshot.recommendedArticleIds.isEmpty() ? m_rows.recommendedArticleIds : snapshot.recommendedArticleIds;
        const QList<ArticleModel> row = homeArticleRows::orderForHome(general, ids, m_rows.hiddenHomeArticleIds);
        // The page's own ids win here; the snapshot only fills a gap.
        // applyUpdatedArticleRowsFromSnapshot() does it the other way round and takes the
        // snapshot's ids whenever it has some.
        if (m_rows.recommendedArticleIds.isEmpty() && !snapshot.recommendedArticleIds.isEmpty())
            m_rows.recommendedArticleIds = snapshot.recommendedArticleIds;
        m_rows.articles = row;
        // Ends the loading state with the stored row, even though the server may not have answered
        // yet.
        m_rows.loadingArticles = false;
        emit m_home.changed();
        m_home.resetSlowNetworkHintIfReady();
    } catch (...) {
        qDebug().noquote() << u"[Home] article snapshot fill failed: "_s + homeFailureText(std::current_exception());
    }
}

QCoro::Task<> HomeArticleFeed::applyUpdatedArticleRowsFromSnapshot()
{
    QPointer self = this;
    if (!m_deps.rows.readHomePreview)
        co_return;
    QCoro::Task<QSet<QString>> hiding = loadHiddenHomeArticleIds();
    co_await std::move(hiding);
    if (!self || m_home.isDisposed())
        co_return;
    QCoro::Task<HomeSnapshotData> reading = m_deps.rows.readHomePreview();
    const HomeSnapshotData snapshot = co_await std::move(reading);
    if (!self || m_home.isDisposed())
        co_return;
    // Skips only when both times are known: with a snapshot from 10:00 applied, another one from
    // 10:00 is left out and one from 10:01 is used. A snapshot without a time is always applied.
    if (snapshot.generatedAt && m_rows.lastAppliedSnapshotAt && *snapshot.generatedAt <= *m_rows.lastAppliedSnapshotAt)
        co_return; // nothing newer than what the page shows
    const QStringList ids
        = snapshot.recommendedArticleIds.isEmpty() ? m_rows.recommendedArticleIds : snapshot.recommendedArticleIds;
    // A reference is enough, because no co_await follows and the rows are ordered before changed()
    // is sent.
    const QSet<QString> &hidden = m_rows.hiddenHomeArticleIds;
    QList<ArticleModel> generalPart
        = homeArticleRows::filterByFamily(snapshot.allArticles(), ArticleModel::kGeneralFamily, hidden);
    homeArticleLists::sortArticlesByDate(generalPart);
    const QList<ArticleModel> general = homeArticleRows::orderForHome(generalPart, ids, hidden);
    const QList<ArticleModel> stories
        = homeArticleRows::orderForFamily(snapshot.storyArticles, ArticleModel::kStoryFamily, ids, hidden);
    const QList<ArticleModel> currentAffairs = homeArticleRows::orderForFamily(
        snapshot.currentAffairsArticles, ArticleModel::kCurrentAffairsFamily, ids, hidden);
    // Recorded before the test for empty content, so a snapshot with nothing to show is not worked
    // through again.
    m_rows.lastAppliedSnapshotAt = snapshot.generatedAt;
    if (general.isEmpty() && stories.isEmpty() && currentAffairs.isEmpty() && snapshot.recommendedArticleIds.isEmpty())
        co_return;
    if (!snapshot.recommendedArticleIds.isEmpty())
        m_rows.recommendedArticleIds = snapshot.recommendedArticleIds;
    // Each row is replaced only if the snapshot has something for it; an empty part leaves the
    // shown articles in place.
    if (!general.isEmpty()) {
        m_rows.articles = general;
        m_rows.loadingArticles = false;
    }
    if (!stories.isEmpty())
        m_rows.storyArticles = stories;
    if (!currentAffairs.isEmpty())
        m_rows.currentAffairsArticles = currentAffairs;
    emit m_home.changed();
    // Joined into one list, so that a single call covers the thumbnails of all three rows.
    const QList<ArticleModel> merged
        = homeArticleLists::mergeArticleLists(homeArticleLists::mergeArticleLists(general, stories), currentAffairs);
    if (!merged.isEmpty())
        cacheThumbnails(merged);
    m_home.resetSlowNetworkHintIfReady();
}

void HomeArticleFeed::cacheThumbnails(const QList<ArticleModel> &articles, std::optional<int> limit)
{
    if (!m_deps.rows.cacheThumbnailForArticle || articles.isEmpty() || m_home.isDisposed())
        return;
    // Shared by the tasks and the coroutine that awaits them, and therefore alive until the last
    // of them is done.
    auto stored = std::make_shared<bool>(false);
    std::vector<QCoro::Task<>> tasks;
    // No limit means all articles, a negative one none, and a limit of 5 for 3 articles gives 3.
    const qsizetype count = limit ? std::min<qsizetype>(std::max(0, *limit), articles.size()) : articles.size();
    for (qsizetype index = 0; index < count; ++index) {
        const ArticleModel &article = articles[index];
        // The lambda holds its own copy of the article, since the caller's list may be gone when
        // the task runs. It only calls cacheThumbnailOf(), whose parameters are by value, so the
        // running coroutine does not depend on the lambda's captures.
        tasks.push_back(m_home.queueHomeTask(
            u"article-cover:"_s + article.id,
            [this, article, stored]() -> QCoro::Task<> { return cacheThumbnailOf(article, stored); }, 2));
    }
    GlobalErrorHandler::startGuarded(awaitThumbnailTasks(std::move(tasks), stored));
}

QCoro::Task<> HomeArticleFeed::cacheThumbnailOf(ArticleModel article, std::shared_ptr<bool> stored)
{
    QCoro::Task<bool> caching = m_deps.rows.cacheThumbnailForArticle(std::move(article));
    // Only ever sets the flag, so one new thumbnail is enough and a later false does not undo it.
    if (co_await std::move(caching))
        *stored = true;
}

QCoro::Task<> HomeArticleFeed::awaitThumbnailTasks(std::vector<QCoro::Task<>> tasks, std::shared_ptr<bool> stored)
{
    QPointer self = this;
    // Works on the coroutine's own parameters alone, so this is not touched until self has been
    // checked. Waiting for the whole batch means one changed() instead of one for each cover.
    for (QCoro::Task<> &task : tasks)
        co_await std::move(task);
    // The rows show the local thumbnails once a new one is on the device.
    if (self && !m_home.isDisposed() && *stored)
        emit m_home.changed();
}

QList<ArticleModel> HomeArticleFeed::visibleHomeArticleSeeds() const
{
    // Puts the general row first, then stories, then current affairs.
    return homeArticleLists::mergeArticleLists(
        m_rows.articles, homeArticleLists::mergeArticleLists(m_rows.storyArticles, m_rows.currentAffairsArticles));
}

void HomeArticleFeed::prefetchBodies(int details, int pool)
{
    if (!m_deps.rows.prefetchArticleBodies || m_home.isDisposed())
        return;
    // The seeds are read when the task runs; a pending task takes the latest limits.
    GlobalErrorHandler::startGuarded(m_home.queueHomeTask(
        u"article-bodies"_s,
        [this, details, pool]() -> QCoro::Task<> {
            // Read at run time, so rows that arrived after the task was queued are included; if
            // they are all empty, nothing is fetched.
            const QList<ArticleModel> seeds = visibleHomeArticleSeeds();
            if (seeds.isEmpty())
                return nothingToPrefetch();
            return m_deps.rows.prefetchArticleBodies(seeds, details, pool, m_rows.recommendedArticleIds);
        },
        3));
}
