/*
 * Builds the bundles of callables and pointers through which the root page, the home controller,
 * discovery, search, updates and settings reach the application's services. rootServices mostly
 * stores lambdas, so homePageDependencies and discoverySources run when the page asks for them,
 * and the rows from addProcessRows call their service each time they run. Services taken from
 * AppServices are held by reference or raw pointer, so the owner must outlive the pages. A region
 * check made here is shared instead, and keptWhileRunning or detectWith holds it until its task
 * ends.
 */
#include "app/shell/pages/home_pages.h"

#include "app/config/api_settings.h"
#include "app/controllers/navigation/destinations.h"
#include "app/controllers/user_preferences_sync.h"
#include "app/models/recommendations/recommended_course.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/screens/home/home_search_screen.h"
#include "app/services/account/user_service.h"
#include "app/services/articles/article_service.h"
#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_remote_api.h"
#include "app/services/books/book_repository.h"
#include "app/services/books/book_service.h"
#include "app/services/courses/course_service.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/daily_discovery_service.h"
#include "app/services/images/picture_source_loader.h"
#include "app/services/media/catalogue_book_summary_service.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/progress/book_continue_reading_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"
#include "app/services/reader/navigation_sound_service.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/network_region_service.h"
#include "app/services/support/official_contact_service.h"
#include "app/services/support/support_message_service.h"
#include "app/services/support/support_notification_service.h"
#include "app/services/update/background_update_service.h"
#include "app/services/update/update_installer.h"
#include "app/services/update/update_service.h"
#include "app/services/update/windows_update_installer.h"
#include "app/shell/app_services.h"
#include "app/shell/pages/kept_while_running.h"
#include "app/shell/pages/profile_pages.h"
#include "app/storage/kv_store_factory.h"

#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The page's own region check, released with the last opener that holds it, beside the application's services.
struct DiscoveryOwnedServices {
    explicit DiscoveryOwnedServices(AppServices &owner)
        : books(owner.books())
        , errors(owner.errorReports())
    {
    }

    // References into the owner. Sharing this struct prolongs the life of `region` but not of
    // these two, so the owner has to outlive every hook that captured the struct.
    BookService &books;
    ErrorReportingService &errors;
    NetworkRegionService region;
};

constexpr std::chrono::seconds kPrefetchDetailLimit {5};

// The owner's user and article services, and the page's own region check.
struct HomeOwnedServices {
    explicit HomeOwnedServices(AppServices &owner)
        : user(owner.users())
        , articles(owner.articles())
    {
    }

    // Borrowed from the owner as well: a copy of the shared pointer keeps the struct and its
    // `region`, while the user and article services live and die with AppServices.
    UserService &user;
    ArticleService &articles;
    NetworkRegionService region;
};

// Turns a task with a result into one without, for rows whose caller needs to know just that the
// work has ended. The task is moved into this coroutine's frame and awaited there, so an exception
// still reaches whoever awaits the outer task; the value alone is dropped.
template<typename T>
QCoro::Task<> discardingResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// The rows over the process's article, book, snapshot, recommendation, picture and region services.
void addProcessRows(HomePageController::Rows &rows, const std::shared_ptr<HomeOwnedServices> &services)
{
    // The lambda is no coroutine itself: it starts the fetch and hands the task, with a copy of
    // `services`, to keptWhileRunning, whose frame holds both. The capture alone would not do,
    // since the row can be destroyed while the fetch still waits. An absent slug or type goes into
    // the query as nullopt.
    rows.fetchArticles = [services](int take, std::optional<QString> slug, std::optional<QString> type) {
        return keptWhileRunning(
            services, services->articles.fetchArticles(take, ArticleListQuery {.categorySlug = slug, .type = type}));
    };
    // AppServices is looked up at each call, so this row holds no pointer from the time the rows
    // were built.
    rows.loadHiddenArticleIds = [] { return AppServices::current().journey().loadArticleIdsHiddenFromHome(); };
    rows.ensureInterestLoaded = [] { return HomeInterestService::instance().ensureLoaded(); };
    // Answers synchronously, so the lists can be borrowed by reference. A row that starts a task,
    // such as cacheCoverForBook, takes its argument by value and moves it on, because the task can
    // outlast the caller's variables.
    rows.localRecommendedArticleIds = [](const QList<ArticleModel> &articles, const QList<BookModel> &books,
                                          const QList<BookCategory> &categories) {
        return HomeInterestService::instance().localRecommendedArticleIds(articles, books, categories);
    };
    rows.readHomePreview = [] { return OfflineSnapshotService::instance().readHomePreview(); };
    // Returns nothing: the save is handed to startGuarded and runs on its own, so the caller
    // neither waits for it nor learns how it ended. The update is taken by value because the write
    // may go on after the caller has returned.
    rows.saveHomeSnapshot = [](HomeSnapshotUpdate update) {
        GlobalErrorHandler::startGuarded(OfflineSnapshotService::instance().saveHomeSnapshot(std::move(update)));
    };
    rows.saveBookshelfSnapshot = [](BookshelfSnapshotUpdate update) {
        GlobalErrorHandler::startGuarded(OfflineSnapshotService::instance().saveBookshelfSnapshot(std::move(update)));
    };
    rows.cacheThumbnailForArticle = [](ArticleModel article) {
        return ArticleThumbnailCacheService::instance().cacheThumbnailForArticle(std::move(article));
    };
    // The row and the service order their arguments differently: the row gets seeds, details, pool
    // and ids, while the service wants details, seeds, pool and the options that carry the ids.
    // `details` and `pool` are both int, so swapping them would still compile.
    rows.prefetchArticleBodies = [services](QList<ArticleModel> seeds, int details, int pool, QStringList ids) {
        // The shown rows only: no extra list request, and no detail waits longer than 5 s.
        const ArticlePrefetchOptions options {.recommendedArticleIds = std::move(ids),
            .discoverAdditional = false,
            .detailTimeout = kPrefetchDetailLimit};
        return discardingResult(keptWhileRunning(
            services, services->articles.prefetchNewArticlesInBackground(details, std::move(seeds), pool, options)));
    };
    rows.refreshCategories = [] { return BookRepository::instance().refreshHomeCategories(); };
    rows.fetchNewestBooks = [] { return BookRepository::instance().fetchNewestBooks(); };
    rows.mergeIncomingBooks
        = [](QList<BookModel> books) { return BookRepository::instance().mergeIncomingBooks(std::move(books)); };
    // The repository's result is dropped, so the awaiting caller learns that the attempt has
    // ended, not what came of it.
    rows.cacheCoverForBook = [](BookModel book) {
        return discardingResult(BookRepository::instance().cacheCoverForBook(std::move(book)));
    };
    rows.localCoverPathForBook
        = [](QString id) { return BookRepository::instance().localCoverPathForBook(std::move(id)); };
    rows.getBooksByIds = [](QStringList ids) { return BookRepository::instance().getBooksByIds(std::move(ids)); };
    // True for an existing file or a link to one; a folder, a missing path or an empty path gives
    // false.
    rows.fileExists = [](const QString &path) { return QFileInfo(path).isFile(); };
    rows.fetchDailyFeed = [] { return RecommendationService::instance().fetchDailyFeed(); };
    // Uses the region service inside `services`, so repeated calls from this page go to the same
    // NetworkRegionService object.
    rows.detectCountryCode = [services] { return keptWhileRunning(services, services->region.detectCountryCode()); };
    rows.cacheMissingCovers = [](QList<BookModel> books, int limit) {
        return BookRepository::instance().cacheMissingCovers(std::move(books), limit);
    };
    rows.cacheMissingThumbnails = [](QList<ArticleModel> articles, int limit) {
        return ArticleThumbnailCacheService::instance().cacheMissingThumbnails(std::move(articles), limit);
    };
    // Kept on disk in the image cache folder, so the pictures serve after a restart too.
    rows.prefetchImage
        = [](QString url) { return discardingResult(PictureSourceLoader::shared().keepOffline(std::move(url))); };
    // Read at each call, unlike the discovery report's baseUrl, which is fixed when its sources
    // are built.
    rows.siteBase = [] { return ApiSettings::current().siteOriginUrl(); };
    // One summary service is made per set of rows, and copies of the rows share it through the
    // pointer.
    rows.mediaBookSummaries = std::make_shared<CatalogueBookSummaryService>();
    rows.trackCourseOpen = [](RecommendedCourse course, QString contentType, QString source) {
        return RecommendationService::instance().trackCourseOpen(
            std::move(course), std::move(contentType), std::move(source));
    };
    // A plain call with no task behind it, so the caller has nothing to await.
    rows.recordMediaSummary = [](const QString &id) { HomeInterestService::instance().recordMediaSummary(id); };
}

// Opens a search hit in the window that `context` belongs to. The book is a by-value parameter, so
// the coroutine's frame owns it after the caller's reference has gone; `clock` is just a reference
// and must outlive the opening. If the screen has already been destroyed, the QPointer is null and
// nothing opens.
QCoro::Task<> openSearchHitBook(QPointer<QWidget> context, Clock &clock, BookModel book)
{
    if (!context)
        co_return;
    // A downloaded book reads at once; any other downloads first, from the hit's own record when the library has
    // not stored the book yet, and then opens in the reader.
    const std::unique_ptr<Destinations> destinations = Destinations::on(context, clock);
    // All three tests must hold for the reader to open directly. A book marked as downloaded whose
    // path is missing, or is just blanks such as "  ", goes to the download page instead. Trimming
    // serves the test alone; the book keeps its path as it was.
    if (book.isDownloaded && book.localFilePath && !book.localFilePath->trimmed().isEmpty()) {
        QCoro::Task<> reading = destinations->openBookReader(std::move(book));
        co_await std::move(reading);
        co_return;
    }
    // `book` is still intact here, because the branch that moves from it returns. `destinations`
    // is a local of this coroutine, so it lives until the awaited opening has ended.
    QCoro::Task<> opening = destinations->openBookDownload(std::move(book));
    co_await std::move(opening);
}

// The article counterpart of openSearchHitBook, with no download step: the hit goes straight to
// openArticle. It takes the article by value for the same reason and also does nothing once the
// context is gone.
QCoro::Task<> openSearchHitArticle(QPointer<QWidget> context, Clock &clock, ArticleModel article)
{
    if (!context)
        co_return;
    // Kept in the coroutine's frame rather than as a temporary, so the object that started the
    // task is still there while the task runs.
    const std::unique_ptr<Destinations> destinations = Destinations::on(context, clock);
    QCoro::Task<> reading = destinations->openArticle(std::move(article));
    co_await std::move(reading);
}

// Keeps the region service alive for as long as its detection runs, even after the controller let go of it.
QCoro::Task<std::optional<QString>> detectWith(std::shared_ptr<NetworkRegionService> service, bool forceRefresh)
{
    // `service` is a by-value parameter, so this frame owns a share of it across the suspension
    // below. Calling detectCountryCode straight from a lambda would leave the running task without
    // an owner for its service.
    QCoro::Task<std::optional<QString>> detection = service->detectCountryCode(forceRefresh);
    std::optional<QString> country = co_await std::move(detection);
    co_return country;
}

// Hands the server's voice to the read-aloud preferences without waiting; only a string can be a voice name.
void adoptRemoteVoice(const ordered_json &value)
{
    // Stays nullopt for JSON null, a number, a list or an object, so the preferences are told that
    // there is no remote choice; the string "anna" arrives as the name "anna".
    std::optional<QString> name;
    // The type test has to come first, since get<std::string>() throws on a value that is not a
    // string.
    if (value.is_string())
        name = QString::fromStdString(value.get<std::string>());
    // The task is not awaited: dropping a QCoro task does not cancel its coroutine, which runs on
    // to its end.
    QCoro::Task<> adopting = AppServices::current().ttsVoices().adoptRemoteChoice(name); // never throws
}

} // namespace

namespace homePages {

HomeDiscoverySources discoverySources(AppServices &owner)
{
    // One shared instance serves the hooks and the issue report alike. Each lambda that needs it
    // holds a copy, so it is freed after the last of those lambdas and the last running task have
    // gone.
    auto services = std::make_shared<DiscoveryOwnedServices>(owner);
    HomeDiscoverySources sources;
    sources.store = KvStoreFactory::instance().store();
    sources.interest = &HomeInterestService::instance();
    // A fresh daily service at every call, owned by the caller, whereas `interest` and `gallery`
    // point at objects shared by the whole process.
    sources.makeDaily = [] { return std::make_shared<DailyDiscoveryService>(); };
    sources.gallery = &GalleryExportService::instance();

    HomeDiscoveryActions::Hooks &hooks = sources.hooks;
    hooks.checkBookDownloaded = [services](QString id) {
        return keptWhileRunning(services, services->books.checkBookDownloaded(std::move(id)));
    };
    hooks.readingProgress = [services](QString id) {
        return keptWhileRunning(services, services->books.getReadingProgress(std::move(id)));
    };
    // Captures the address of the owner's recommendation service rather than `services`, so this
    // hook depends on the owner's lifetime alone.
    hooks.trackArticleOpen = [recommendations = &owner.recommendations()](ArticleModel article, QString source) {
        return recommendations->trackArticleOpen(std::move(article), std::move(source));
    };
    hooks.localRecommendedBookIds = [](const QList<BookModel> &books, const QList<BookCategory> &categories) {
        return HomeInterestService::instance().localRecommendedBookIds(books, categories);
    };

    HomeNetworkIssueReport::Sources &report = sources.report;
    // Copied once, as the sources are built: a report sent later carries the address that was in
    // force at that moment.
    report.baseUrl = ApiSettings::current().siteOriginUrl();
    // All three arguments are moved through to the service, so the report owns its texts and
    // options while it is being sent.
    report.reportError = [services](QString message, QString type, ErrorReportOptions options) {
        return keptWhileRunning(
            services, services->errors.reportError(std::move(message), std::move(type), std::move(options)));
    };
    report.detectCountryCode = [services] { return keptWhileRunning(services, services->region.detectCountryCode()); };
    return sources;
}

HomePageController::Dependencies homePageDependencies(AppServices &owner)
{
    // Captured by the account lambdas and passed on to addProcessRows, so the account and the rows
    // use the same region service and the same borrowed user and article services.
    auto services = std::make_shared<HomeOwnedServices>(owner);
    HomePageController::Dependencies deps;
    HomePageController::Account &account = deps.account;
    account.loadLocalUser = [services] { return keptWhileRunning(services, services->user.loadLocalUserData()); };
    account.currentUser = [services] { return keptWhileRunning(services, services->user.getCurrentUser()); };
    account.listenSessionChanges = [services](std::function<void()> onChange) {
        // Adapts the typed signal to a plain callback by dropping the SessionChange, and hands the
        // subscription from listen back to the caller. `onChange` must hold a function, since
        // calling an empty std::function throws.
        return services->user.sessionChanges().listen(
            [onChange = std::move(onChange)](const SessionChange &) { onChange(); });
    };
    account.setInterestOwner = [](const QString &owner) { HomeInterestService::instance().setOwner(owner); };
    account.continueReadingOf
        = [](QString ownerId) { return AppServices::current().continueReading().load(std::move(ownerId)); };
    account.trackBookOpen = [](BookModel book, QString source) {
        return RecommendationService::instance().trackBookOpen(std::move(book), std::move(source));
    };
    // Same adapter for the reader's own actions: the signal carries a monostate, which says that
    // something changed but not what, so the listener has to read the state again.
    deps.listenLocalActions = [](std::function<void()> onChange) {
        return AppServices::current().journey().localActionsChanged().listen(
            [onChange = std::move(onChange)](const std::monostate &) { onChange(); });
    };
    addProcessRows(deps.rows, services);
    // The library fills from the shipped snapshots once per run; the book and category watchers start after it.
    deps.bootstrapCatalog = [] { return OfflineSnapshotService::instance().bootstrapBookDataIfNeeded(); };
    deps.warmArticleIndex = [] { return OfflineSnapshotService::instance().warmHomeArticleIndex(); };
    deps.watchHomeBooks = [] { return BookRepository::instance().watchHomeBooks(); };
    deps.watchCategories = [] { return BookRepository::instance().watchCategories(); };
    deps.listenContinueReadingChanges = [](std::function<void()> onChange) {
        return AppServices::current().continueReading().changes().listen(
            [onChange = std::move(onChange)](const std::monostate &) { onChange(); });
    };
    return deps;
}

HomeSearchController::Sources searchSources(AppServices &owner)
{
    // The owner's services: the search closes none of them.
    ArticleService *articles = &owner.articles();
    // Raw pointers are captured by value in the lambdas below, so the sources can be moved about
    // freely, but they must not be used after the owner is destroyed.
    BookRemoteApi *books = &owner.bookRemote();
    CourseService *courses = &owner.courses();
    HomeSearchController::Sources sources;
    sources.localBooks = [] { return BookLocalDb::instance().getBooks(); };
    sources.bookshelfSnapshot = [] { return OfflineSnapshotService::instance().readBookshelfSnapshot(); };
    sources.homePreview = [] { return OfflineSnapshotService::instance().readHomePreview(); };
    // The time limit comes from the search controller and is handed to the client unchanged; no
    // default is set here.
    sources.fetchBooks = [books](std::chrono::milliseconds timeout) { return books->fetchBooks(timeout); };
    sources.fetchArticles = [articles](int take) { return articles->fetchArticles(take); };
    sources.fetchCourses
        = [courses](int pageSize, int retryCount) { return courses->getCourses(pageSize, retryCount); };
    // A callable that does nothing rather than an empty function, so calling it is harmless and
    // the owner's services stay usable for the other pages.
    sources.dispose = [] {};
    return sources;
}

HomeSearchScreen *makeHomeSearch(AppServices &owner, Clock &clock, UnifiedSearchOpening opening)
{
    HomeSearchScreen::Openers openers;
    // The openers have to exist before the screen, because its constructor takes them, yet they
    // need the screen as their context. They share this holder, which is empty at first and is
    // filled right after construction. Its QPointer turns null when the screen is deleted, so the
    // holder never keeps a dangling address.
    auto screen = std::make_shared<QPointer<HomeSearchScreen>>();
    if (opening.openBook) {
        // Moves just the openBook member out of `opening`; the lists used for the seed further
        // down are untouched.
        openers.openBook = [open = std::move(opening.openBook)](const BookModel &book) { open(book); };
    } else {
        // Reads the holder at the moment of the click, not when the lambda is made. The book is
        // copied into the coroutine, which may outlast the reference given here. `clock` is
        // captured by reference and must outlive the screen.
        openers.openBook = [screen, &clock](const BookModel &book) {
            GlobalErrorHandler::startGuarded(openSearchHitBook(QPointer<QWidget>(screen->data()), clock, book));
        };
    }
    if (opening.openArticle) {
        openers.openArticle = [open = std::move(opening.openArticle)](const ArticleModel &article) { open(article); };
    } else {
        openers.openArticle = [screen, &clock](const ArticleModel &article) {
            GlobalErrorHandler::startGuarded(openSearchHitArticle(QPointer<QWidget>(screen->data()), clock, article));
        };
    }
    openers.trackCourseOpen = [recommendations = &owner.recommendations()](const Course &course, bool audio) {
        // Filled by position: id, title, category id, category name. With `audio` true the open is
        // recorded as "audio" from "home_search_audio", otherwise as "video" from
        // "home_search_video". The record is a copy, so the recording does not depend on `course`
        // after this call returns.
        RecommendedCourse recorded {course.courseId, course.title, course.categoryId, course.categoryName};
        // Recording never holds the opening up.
        GlobalErrorHandler::startGuarded(recommendations->trackCourseOpen(std::move(recorded),
            audio ? u"audio"_s : u"video"_s, audio ? u"home_search_audio"_s : u"home_search_video"_s));
    };
    HomeSearchController::Seed seed {.books = std::move(opening.books),
        .articles = std::move(opening.articles),
        .hiddenArticleIds = std::move(opening.hiddenArticleIds)};
    // Made without a parent, so the caller has to take the screen over.
    auto *page = new HomeSearchScreen(
        clock, searchSources(owner), std::move(seed), std::move(openers), PictureSourceLoader::shared());
    *screen = page;
    return page;
}

HomeUpdateController::Actions updateActions(BackgroundUpdateService &background, UpdateService &updates)
{
    // The actions keep references to both services, which must therefore outlive the controller
    // that receives them. consumePreviousFailure is a static call on the Windows installer and
    // needs neither.
    HomeUpdateController::Actions actions;
    actions.check = [&background](bool force) { return background.checkAndDownload(force); };
    actions.consumePreviousFailure = [] { return WindowsUpdateInstaller::consumePreviousFailure(); };
    actions.dismiss = [&updates](UpdateInfo info) { return updates.dismissUpdate(std::move(info)); };
    return actions;
}

DesktopUpdateLaunch::Steps desktopUpdateSteps()
{
    // Taken from the current AppServices, since this function gets no owner. It is looked up once,
    // and the steps keep the reference, so download, cancel and install all act on the same
    // installer.
    UpdateInstaller &installer = AppServices::current().updateInstaller();
    return DesktopUpdateLaunch::Steps {
        [&installer](UpdateInfo info, std::function<void(double)> progress) {
            return installer.download(std::move(info), std::move(progress));
        },
        [&installer] { installer.cancelActiveDownload(); },
        [&installer](QString file) { return installer.installAndRelaunch(std::move(file)); },
    };
}

SettingsController::Dependencies settingsDependencies(Clock &clock)
{
    // Shared with the detectCountry lambda, the one place that uses it. detectWith takes its own
    // share for each detection, so closing the settings in the middle of a check does not free the
    // service.
    auto region = std::make_shared<NetworkRegionService>();
    return SettingsController::Dependencies {.clock = clock,
        .store = nullptr,
        .sync = std::make_shared<UserPreferencesSync>(),
        .detectCountry = [region](bool forceRefresh) { return detectWith(region, forceRefresh); },
        .adoptRemoteVoice = adoptRemoteVoice};
}

HomePage::Services rootServices(AppServices &owner)
{
    AppServices *services = &owner;
    // updateActions and desktopUpdateSteps run now, so their services are created or fetched as
    // the root page is set up; the lambdas wait until they are called. The two that return a
    // reference spell out their return type, because a deduced one would drop the reference and
    // ask for a copy of the service. The unique_ptr entries give the caller a new object each
    // time.
    return HomePage::Services {.updates = updateActions(owner.backgroundUpdates(), owner.updates()),
        .desktopUpdate = desktopUpdateSteps(),
        .support = [services]() -> SupportNotificationService & { return services->supportNotifications(); },
        .supportMessages = [] { return std::make_unique<SupportMessageService>(); },
        .officialContact = [] { return std::make_unique<OfficialContactService>(); },
        .profile = [services] { return profilePages::profileSources(*services); },
        .home = [services] { return homePageDependencies(*services); },
        .navigationSound
        = [services] { return std::make_unique<NavigationSoundService>(QtAudioPlayer::factory(services->clock())); },
        .destinations = {},
        .readingReminders = [services]() -> ReadingReminderService & { return services->readingReminders(); },
        .discovery = [services] { return discoverySources(*services); },
        .profileTab = profilePages::makeProfileTab,
        .aiTabPieces = {},
        .songsTab = {},
        .aiVoiceNotes = {},
        .aiHubTab = {}};
}

} // namespace homePages
