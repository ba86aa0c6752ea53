/*
 * Serves the home page when the network is poor or absent. `hydrateFromOfflineSnapshot` fills
 * empty rows from the stored preview, and `maybeEnableChinaDefaultOffline` looks up the country
 * once and may start the bundle by itself. `prepareOfflineBundle` guards and reports a run, while
 * `runOfflineBundle` does the steps: refresh, book covers, article thumbnails, pictures, then the
 * offer to download the books. The heavy steps go through the controller's queue and read the
 * shared rows when they run, so they work on what the refresh has left there.
 */
#include "app/controllers/home/home_offline_bundle.h"

#include "app/config/installed_sanitizers.h"
#include "app/controllers/home/home_article_feed.h"
#include "app/controllers/home/home_book_feed.h"
#include "app/controllers/home/home_failure_text.h"
#include "app/controllers/home/home_page_controller.h"
#include "app/controllers/navigation/destinations.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_article_lists.h"
#include "app/services/home/home_article_rows.h"
#include "app/services/home/home_book_rows.h"
#include "app/services/home/home_texts.h"
#include "app/utils/async/clock.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The pause between the end of the bundle's refresh and its first cover step.
constexpr std::chrono::milliseconds kBundleSettle {250};
const QString kChinaCountry = u"CN"_s;

bool isWebUrl(const QString &url)
{
    return url.startsWith(u"http://"_s) || url.startsWith(u"https://"_s);
}

// Keeps the order of first appearance: adding a, b and a again leaves a, b.
void appendOnce(QStringList &urls, const QString &url)
{
    if (!urls.contains(url))
        urls.append(url);
}

} // namespace

HomeOfflineBundle::HomeOfflineBundle(
    HomePageController &home, Clock &clock, const HomePageDependencies &deps, HomeRowsState &rows)
    : m_home(home)
    , m_clock(clock)
    , m_deps(deps)
    , m_rows(rows)
{
}

QCoro::Task<> HomeOfflineBundle::hydrateFromOfflineSnapshot()
{
    QPointer self = this;
    const HomePageRows &rows = m_deps.rows;
    QCoro::Task<QSet<QString>> hiding = m_home.articleFeed().loadHiddenHomeArticleIds();
    // The article rows below are filtered with the hidden ids, so these are loaded before the
    // preview is read.
    co_await std::move(hiding);
    if (!self || m_home.isDisposed())
        co_return;
    if (rows.ensureInterestLoaded) {
        QCoro::Task<> interests = rows.ensureInterestLoaded();
        co_await std::move(interests);
        if (!self || m_home.isDisposed())
            co_return;
    }
    // Without a preview reader this stays empty: no row gets data, but the loading flags below
    // still end.
    HomeSnapshotData snapshot;
    if (rows.readHomePreview) {
        QCoro::Task<HomeSnapshotData> reading = rows.readHomePreview();
        snapshot = co_await std::move(reading);
    }
    if (!self || m_home.isDisposed())
        co_return;
    // A reference into the live rows; no wait lies between here and its last use, so no other task
    // can change the set in between.
    const QSet<QString> &hidden = m_rows.hiddenHomeArticleIds;
    const QList<ArticleModel> all = snapshot.allArticles();
    // For the order of the articles the preview's ids come first, and the page's own are used only
    // when the preview has none.
    const QStringList ids
        = snapshot.recommendedArticleIds.isEmpty() ? m_rows.recommendedArticleIds : snapshot.recommendedArticleIds;
    const QStringList effective = m_home.articleFeed().effectiveRecommendedArticleIds(ids, all);
    QList<BookModel> presentable;
    for (const BookModel &book : snapshot.books) {
        // Books whose cover cannot be shown are dropped before ordering, so the preview follows
        // the same cover rule as the controller's book watch does by default.
        if (m_home.bookFeed().bookCoverIsPresentable(book))
            presentable.append(book);
    }
    const QList<BookModel> books = homeBookRows::orderForHome(presentable);
    QList<ArticleModel> generalPart = homeArticleRows::filterByFamily(all, ArticleModel::kGeneralFamily, hidden);
    // Sorts in place; `orderForHome` then starts from a list already ordered by date.
    homeArticleLists::sortArticlesByDate(generalPart);
    const QList<ArticleModel> general = homeArticleRows::orderForHome(generalPart, effective, hidden);
    const QList<ArticleModel> stories
        = homeArticleRows::orderForFamily(all, ArticleModel::kStoryFamily, effective, hidden);
    const QList<ArticleModel> currentAffairs
        = homeArticleRows::orderForFamily(all, ArticleModel::kCurrentAffairsFamily, effective, hidden);

    m_rows.loadingBooks = m_rows.loadingCategories = m_rows.loadingArticles = false;
    m_rows.lastAppliedSnapshotAt = snapshot.generatedAt;
    // The ids follow the rule of the rows: values already on the page are kept, and the preview
    // fills only what is empty.
    if (m_rows.recommendedBookIds.isEmpty() && !snapshot.recommendedBookIds.isEmpty())
        m_rows.recommendedBookIds = snapshot.recommendedBookIds;
    if (m_rows.recommendedArticleIds.isEmpty() && !snapshot.recommendedArticleIds.isEmpty())
        m_rows.recommendedArticleIds = snapshot.recommendedArticleIds;
    // A row that already holds data (a watcher or a load came first) stays.
    if (m_rows.books.isEmpty() && !books.isEmpty())
        m_rows.books = books;
    if (m_rows.categories.isEmpty() && !snapshot.categories.isEmpty())
        m_rows.categories = snapshot.categories;
    if (m_rows.articles.isEmpty() && !general.isEmpty())
        m_rows.articles = general;
    if (m_rows.storyArticles.isEmpty() && !stories.isEmpty())
        m_rows.storyArticles = stories;
    if (m_rows.currentAffairsArticles.isEmpty() && !currentAffairs.isEmpty())
        m_rows.currentAffairsArticles = currentAffairs;
    emit m_home.changed();
    // Built from the preview's lists, not from the rows, so thumbnails are asked for even where a
    // row kept its own data.
    const QList<ArticleModel> merged
        = homeArticleLists::mergeArticleLists(homeArticleLists::mergeArticleLists(general, stories), currentAffairs);
    if (!books.isEmpty() || !merged.isEmpty())
        m_home.articleFeed().cacheThumbnails(merged);
    m_home.resetSlowNetworkHintIfReady();
}

QCoro::Task<> HomeOfflineBundle::maybeEnableChinaDefaultOffline()
{
    if (m_regionCheckDone || m_home.isDisposed())
        co_return;
    // Set before the wait, so a second call during the detection returns at once. A failed
    // detection is not repeated by this object either.
    m_regionCheckDone = true;
    QPointer self = this;
    std::optional<QString> country;
    if (m_deps.rows.detectCountryCode) {
        try {
            QCoro::Task<std::optional<QString>> detecting = m_deps.rows.detectCountryCode();
            country = co_await std::move(detecting);
        } catch (...) {
            country.reset(); // no country: China mode stays off
        }
    }
    if (!self || m_home.isDisposed())
        co_return;
    m_rows.detectedCountryCode = country;
    // An empty optional never equals a string, so an unknown country leaves `china` false.
    const bool china = country == kChinaCountry;
    if (china)
        m_rows.chinaMode = true;
    emit m_home.changed();
    // Started without waiting: the region check itself runs as a queued task, and the bundle
    // queues more tasks, so the check can end before them.
    if (china)
        GlobalErrorHandler::startGuarded(prepareOfflineBundle(true));
}

QCoro::Task<> HomeOfflineBundle::prepareOfflineBundle(bool autoChinaDefault)
{
    if (m_rows.preparingOfflineBundle || m_home.isDisposed())
        co_return;
    QPointer self = this;
    // Set before the first wait, so a second press or the country check cannot start another run
    // beside this one.
    m_rows.preparingOfflineBundle = true;
    emit m_home.changed();
    if (m_deps.rows.showSnack)
        m_deps.rows.showSnack(false, autoChinaDefault ? HomeTexts::bundleChinaStarted : HomeTexts::bundlePreparing);
    std::exception_ptr failure;
    try {
        QCoro::Task<> running = runOfflineBundle(autoChinaDefault);
        co_await std::move(running);
    } catch (...) {
        // Only stored here: showing the error needs members, and those may be read only after
        // `self` is tested. The failure ends in this method and does not reach its caller.
        failure = std::current_exception();
    }
    if (!self || m_home.isDisposed())
        co_return; // the page is gone: nothing to clear
    if (failure && m_deps.rows.showSnack)
        m_deps.rows.showSnack(true, HomeTexts::bundleError + homeFailureText(failure));
    m_rows.preparingOfflineBundle = false;
    emit m_home.changed();
}

QCoro::Task<> HomeOfflineBundle::runOfflineBundle(bool autoChinaDefault)
{
    QPointer self = this;
    // The delay below starts before `self` is tested again, and by then `m_clock` could no longer
    // be read through a destroyed object. The local reference does not depend on this object.
    Clock &clock = m_clock;
    QCoro::Task<> refreshing = m_home.triggerRefresh(true);
    co_await std::move(refreshing);
    co_await clock.delay(kBundleSettle);
    if (!self || m_home.isDisposed())
        co_return;

    // The three caching steps are awaited one after another, and the page is tested after each, so
    // a closed page ends the run between steps.
    QCoro::Task<> covers = m_home.queueHomeTask(
        u"offline-book-covers"_s, [this] { return cacheOfflineBookCovers(); }, 3);
    co_await std::move(covers);
    if (!self || m_home.isDisposed())
        co_return;
    // Each count stays 0 when its task did not run.
    auto thumbnails = std::make_shared<int>(0);
    // The counter is shared between this frame and the queued task, so it stays valid whichever of
    // the two ends last.
    QCoro::Task<> articleCovers = m_home.queueHomeTask(
        u"offline-article-covers"_s, [this, thumbnails] { return countThumbnails(thumbnails); }, 3);
    co_await std::move(articleCovers);
    if (!self || m_home.isDisposed())
        co_return;
    auto images = std::make_shared<int>(0);
    QCoro::Task<> imageTask = m_home.queueHomeTask(
        u"offline-images"_s, [this, images] { return countImages(images); }, 3);
    co_await std::move(imageTask);
    if (!self || m_home.isDisposed())
        co_return;

    // The picture count comes first and the thumbnail count second, though the thumbnails were
    // stored first.
    if (m_deps.rows.showSnack) {
        m_deps.rows.showSnack(false,
            (autoChinaDefault ? HomeTexts::bundleChinaDone : HomeTexts::bundleDone) + QString::number(*images)
                + HomeTexts::bundleImages + QString::number(*thumbnails) + HomeTexts::bundleThumbnails);
    }
    bool downloadAll = false;
    // The automatic run asks nothing: one book that is not downloaded is enough, and an empty row
    // gives false. A manual run leaves the choice to the reader, and without a way to ask nothing
    // is downloaded.
    if (autoChinaDefault) {
        downloadAll = std::any_of(
            m_rows.books.cbegin(), m_rows.books.cend(), [](const BookModel &book) { return !book.isDownloaded; });
    } else if (m_deps.rows.askBundleDownload) {
        QCoro::Task<bool> asking = m_deps.rows.askBundleDownload();
        downloadAll = co_await std::move(asking);
    }
    if (!downloadAll || !self || m_home.isDisposed() || !m_deps.destinations)
        co_return;
    // The bundle asks for every book, unlike the page's own bookshelf openers.
    QCoro::Task<> opening = m_deps.destinations->openBookshelf(BookshelfOpening {.autoDownloadAll = true});
    co_await std::move(opening);
    // Not awaited, so `prepareOfflineBundle` can clear its running flag without waiting for this
    // second refresh.
    if (self && !m_home.isDisposed())
        GlobalErrorHandler::startGuarded(m_home.triggerRefresh());
}

QCoro::Task<> HomeOfflineBundle::cacheOfflineBookCovers()
{
    if (!m_deps.rows.cacheMissingCovers)
        co_return;
    // A copy, because the book watch may replace the row while the covers are being stored. The
    // second argument is the whole length of the list.
    const QList<BookModel> books = m_rows.books;
    QCoro::Task<> caching = m_deps.rows.cacheMissingCovers(books, int(books.size()));
    co_await std::move(caching);
}

QCoro::Task<> HomeOfflineBundle::countThumbnails(std::shared_ptr<int> count)
{
    if (!m_deps.rows.cacheMissingThumbnails)
        co_return;
    // General articles and stories only; the current affairs row takes no part here or in
    // `collectHomeImageUrls`.
    const QList<ArticleModel> articles = m_rows.articles + m_rows.storyArticles;
    QCoro::Task<int> caching = m_deps.rows.cacheMissingThumbnails(articles, int(articles.size()));
    *count = co_await std::move(caching);
}

QCoro::Task<> HomeOfflineBundle::countImages(std::shared_ptr<int> count)
{
    // The addresses are collected when the queued task runs, not when it was queued, so they match
    // the rows of that moment.
    QCoro::Task<int> loading = prefetchHomeImages(collectHomeImageUrls());
    *count = co_await std::move(loading);
}

QStringList HomeOfflineBundle::collectHomeImageUrls() const
{
    QStringList urls;
    const QString base = m_deps.rows.siteBase ? m_deps.rows.siteBase() : QString();
    for (const BookModel &book : m_rows.books) {
        const QString thumbnail = book.thumbnailUrl.value_or(QString());
        // A thumbnail that is present but empty counts as missing, and the cover takes its place.
        const QString raw = thumbnail.isEmpty() ? book.coverUrl.value_or(QString()) : thumbnail;
        if (raw.isEmpty())
            continue;
        // An address the sanitizer refuses becomes an empty string here, which `isWebUrl` then
        // drops.
        const QString url = sanitizeNetworkUrl(raw, base, RelativeUrl::PrependBase).value_or(QString()).trimmed();
        if (isWebUrl(url))
            appendOnce(urls, url);
    }
    for (const QList<ArticleModel> *row : {&m_rows.articles, &m_rows.storyArticles}) {
        for (const ArticleModel &article : *row) {
            // At most two candidates for each article: five give the first two, one gives that
            // one, none gives nothing.
            const QStringList candidates = article.getThumbnailUrlCandidates().mid(0, 2);
            for (const QString &candidate : candidates) {
                const QString url = candidate.trimmed();
                if (isWebUrl(url))
                    appendOnce(urls, url);
            }
        }
    }
    return urls;
}

QCoro::Task<int> HomeOfflineBundle::prefetchHomeImages(QStringList urls)
{
    QPointer self = this;
    int count = 0;
    if (!m_deps.rows.prefetchImage)
        co_return count;
    for (const QString &url : urls) {
        const QUrl parsed(url);
        // An address without a scheme passes only when it starts with two slashes: "//host/a.png"
        // is tried, "/a.png" is skipped.
        if (!parsed.isValid() || (parsed.scheme().isEmpty() && !url.startsWith(u"//"_s)))
            continue;
        try {
            QCoro::Task<> loading = m_deps.rows.prefetchImage(url);
            co_await std::move(loading);
            // Counts only loads that ended without an exception; a failed picture is logged and
            // the next one is tried.
            ++count;
        } catch (...) {
            qDebug().noquote() << u"[Home] picture skipped"_s;
        }
        // Tested before the next round reads `m_deps` again. `count` lives in the coroutine's
        // frame and can still be returned.
        if (!self || m_home.isDisposed())
            break;
    }
    co_return count;
}
