/*
 * Connects the home page's controller to the process-wide services by filling its dependency
 * struct with small functions. processHomePageDependencies sets the account, listener and
 * catalogue entries and leaves the row entries to addProcessRows. Most functions look their
 * service up when called; those for users, articles and the region go through one shared
 * HomeOwnedServices. Their tasks are wrapped so that this object outlives the page while work is
 * under way. Results the page has no use for are dropped by a second wrapper, which gives the task
 * type the page expects.
 */
#include "app/controllers/home/home_page_sources.h"

#include "app/config/api_settings.h"
#include "app/services/account/user_service.h"
#include "app/services/articles/article_service.h"
#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/services/books/book_repository.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/services/media/catalogue_book_summary_service.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/progress/book_continue_reading_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/network_region_service.h"

#include <QFileInfo>

namespace {

constexpr std::chrono::seconds kPrefetchDetailLimit {5};

// The application's user and article services, and the page's own region check.
struct HomeOwnedServices {
    // The first two are references to process-wide objects; region is the one held by value, so it
    // is destroyed with the last shared pointer to this struct.
    UserService &user = UserService::instance();
    ArticleService &articles = ArticleService::instance();
    NetworkRegionService region;
};

// Keeps the services alive until the task ends, even when the page goes meanwhile.
template<typename T>
QCoro::Task<T> keepingHomeServices([[maybe_unused]] std::shared_ptr<HomeOwnedServices> services, QCoro::Task<T> task)
{
    // The services parameter lives in this coroutine's frame until the task has finished, which is
    // its whole purpose; the body never needs to read it. The value is stored first, so T can't be
    // void here.
    T value = co_await std::move(task);
    co_return value;
}

// Turns a task with a result into one without. Exceptions still pass through, so a caller such as
// ensureBookCoverReady can catch and log a failed caching.
template<typename T>
QCoro::Task<> discardingResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// The rows over the process's article, book, snapshot, recommendation, picture and region services.
void addProcessRows(HomePageController::Rows &rows, const std::shared_ptr<HomeOwnedServices> &services)
{
    // The lambda's own copy of services lasts as long as the page's dependencies; the copy given
    // to the wrapper lasts as long as the request. Both are needed when the page closes during a
    // fetch.
    rows.fetchArticles = [services](int take, std::optional<QString> slug, std::optional<QString> type) {
        return keepingHomeServices(
            services, services->articles.fetchArticles(take, ArticleListQuery {.categorySlug = slug, .type = type}));
    };
    rows.loadHiddenArticleIds = [] { return ReaderJourneyService::instance().loadArticleIdsHiddenFromHome(); };
    rows.ensureInterestLoaded = [] { return HomeInterestService::instance().ensureLoaded(); };
    rows.localRecommendedArticleIds = [](const QList<ArticleModel> &articles, const QList<BookModel> &books,
                                          const QList<BookCategory> &categories) {
        return HomeInterestService::instance().localRecommendedArticleIds(articles, books, categories);
    };
    rows.readHomePreview = [] { return OfflineSnapshotService::instance().readHomePreview(); };
    // The page's function returns nothing, so the save is started and left to run. The caller
    // can't wait for it or learn from it whether it succeeded; the bookshelf snapshot below works
    // the same way.
    rows.saveHomeSnapshot = [](HomeSnapshotUpdate update) {
        GlobalErrorHandler::startGuarded(OfflineSnapshotService::instance().saveHomeSnapshot(std::move(update)));
    };
    rows.saveBookshelfSnapshot = [](BookshelfSnapshotUpdate update) {
        GlobalErrorHandler::startGuarded(OfflineSnapshotService::instance().saveBookshelfSnapshot(std::move(update)));
    };
    rows.cacheThumbnailForArticle = [](ArticleModel article) {
        return ArticleThumbnailCacheService::instance().cacheThumbnailForArticle(std::move(article));
    };
    rows.prefetchArticleBodies = [services](QList<ArticleModel> seeds, int details, int pool, QStringList ids) {
        // The shown rows only: no extra list request, and no detail waits longer than 5 s.
        const ArticlePrefetchOptions options {.recommendedArticleIds = std::move(ids),
            .discoverAdditional = false,
            .detailTimeout = kPrefetchDetailLimit};
        // Mind the argument order: the page passes seeds before details, the service takes details
        // first. The wrappers can't be swapped either, because keepingHomeServices needs a value
        // to return, so the result is discarded outside it.
        return discardingResult(keepingHomeServices(
            services, services->articles.prefetchNewArticlesInBackground(details, std::move(seeds), pool, options)));
    };
    rows.refreshCategories = [] { return BookRepository::instance().refreshHomeCategories(); };
    rows.fetchNewestBooks = [] { return BookRepository::instance().fetchNewestBooks(); };
    rows.mergeIncomingBooks
        = [](QList<BookModel> books) { return BookRepository::instance().mergeIncomingBooks(std::move(books)); };
    // The repository's answer is dropped; the page asks localCoverPathForBook afterwards to find
    // out whether a file is there.
    rows.cacheCoverForBook = [](BookModel book) {
        return discardingResult(BookRepository::instance().cacheCoverForBook(std::move(book)));
    };
    rows.localCoverPathForBook
        = [](QString id) { return BookRepository::instance().localCoverPathForBook(std::move(id)); };
    rows.getBooksByIds = [](QStringList ids) { return BookRepository::instance().getBooksByIds(std::move(ids)); };
    // True for an existing file only: a folder, an empty path or a missing file counts as no
    // cover.
    rows.fileExists = [](const QString &path) { return QFileInfo(path).isFile(); };
    rows.fetchDailyFeed = [] { return RecommendationService::instance().fetchDailyFeed(); };
    // Here the wrapper matters most, since region belongs to the shared struct and would otherwise
    // go with the page in the middle of a check.
    rows.detectCountryCode = [services] { return keepingHomeServices(services, services->region.detectCountryCode()); };
    rows.cacheMissingCovers = [](QList<BookModel> books, int limit) {
        return BookRepository::instance().cacheMissingCovers(std::move(books), limit);
    };
    rows.cacheMissingThumbnails = [](QList<ArticleModel> articles, int limit) {
        return ArticleThumbnailCacheService::instance().cacheMissingThumbnails(std::move(articles), limit);
    };
    // Kept on disk in the image cache folder, so the pictures serve after a restart too.
    rows.prefetchImage
        = [](QString url) { return discardingResult(PictureSourceLoader::shared().keepOffline(std::move(url))); };
    rows.siteBase = [] { return ApiSettings::current().siteOriginUrl(); };
    // One loader for each set of dependencies, so the refresh and the cached read of a page work
    // on the same object.
    rows.mediaBookSummaries = std::make_shared<CatalogueBookSummaryService>();
    rows.trackCourseOpen = [](RecommendedCourse course, QString contentType, QString source) {
        return RecommendationService::instance().trackCourseOpen(
            std::move(course), std::move(contentType), std::move(source));
    };
    rows.recordMediaSummary = [](const QString &id) { HomeInterestService::instance().recordMediaSummary(id); };
}

} // namespace

// Destinations, loads and support are among the entries left at their defaults here; whoever needs
// them sets them on the returned value. Without destinations, taps on book summaries open nothing.
HomePageController::Dependencies processHomePageDependencies()
{
    // Made anew by each call. After the return it is held by the lambdas that captured it and by
    // running tasks, and it goes when the last of them does.
    auto services = std::make_shared<HomeOwnedServices>();
    HomePageController::Dependencies deps;
    HomePageController::Account &account = deps.account;
    account.loadLocalUser = [services] { return keepingHomeServices(services, services->user.loadLocalUserData()); };
    account.currentUser = [services] { return keepingHomeServices(services, services->user.getCurrentUser()); };
    // The page only wants to know that something changed, so the adapter drops the event's
    // content. The subscription is returned to the caller, who owns it from then on; the other
    // listeners below follow the same pattern.
    account.listenSessionChanges = [services](std::function<void()> onChange) {
        return services->user.sessionChanges().listen(
            [onChange = std::move(onChange)](const SessionChange &) { onChange(); });
    };
    account.setInterestOwner = [](const QString &owner) { HomeInterestService::instance().setOwner(owner); };
    account.continueReadingOf
        = [](QString ownerId) { return BookContinueReadingService::instance().load(std::move(ownerId)); };
    account.trackBookOpen = [](BookModel book, QString source) {
        return RecommendationService::instance().trackBookOpen(std::move(book), std::move(source));
    };
    deps.listenLocalActions = [](std::function<void()> onChange) {
        return ReaderJourneyService::instance().localActionsChanged().listen(
            [onChange = std::move(onChange)](const std::monostate &) { onChange(); });
    };
    addProcessRows(deps.rows, services);
    // The library fills from the shipped snapshots once per run; the book and category watchers start after it.
    deps.bootstrapCatalog = [] { return OfflineSnapshotService::instance().bootstrapBookDataIfNeeded(); };
    deps.warmArticleIndex = [] { return OfflineSnapshotService::instance().warmHomeArticleIndex(); };
    deps.watchHomeBooks = [] { return BookRepository::instance().watchHomeBooks(); };
    deps.watchCategories = [] { return BookRepository::instance().watchCategories(); };
    deps.listenContinueReadingChanges = [](std::function<void()> onChange) {
        return BookContinueReadingService::instance().changes().listen(
            [onChange = std::move(onChange)](const std::monostate &) { onChange(); });
    };
    return deps;
}
