/*
 * Makes, hands out and ends the program's long-lived services, and holds the recipes for many of
 * them. A service is reached through an accessor on the owner or through a static instance(); both
 * come down to a ServiceRegistry lookup, and they meet in one registry because the mounted owner
 * makes its own the current one. A recipe may ask for other services while it runs, so one first
 * request can make several. What a recipe borrows is passed as a plain pointer or reference, so
 * the order in end() matters: a borrower ends before what it borrows.
 */
#include "app/shell/app_services.h"

#include "app/config/api_config.h"
#include "app/controllers/account/social_sign_in_handler.h"
#include "app/platform/system/system_clock.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/ai_hub/article_ai_service.h"
#include "app/services/articles/article_service.h"
#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/services/authors/author_service.h"
#include "app/services/books/book_remote_api.h"
#include "app/services/books/book_repository.h"
#include "app/services/books/book_service.h"
#include "app/services/books/managed_book_content_downloader.h"
#include "app/services/courses/course_service.h"
#include "app/services/downloads/download_manager.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/downloads/image_cache_manager.h"
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/home/background_sync_service.h"
#include "app/services/home/process_background_sync_catalogue.h"
#include "app/services/home/slider_service.h"
#include "app/services/images/picture_source_loader.h"
#include "app/services/media/catalogue_book_summary_service.h"
#include "app/services/media/media_playback_headers.h"
#include "app/services/media/media_progress_service.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/progress/book_continue_reading_service.h"
#include "app/services/progress/daily_reading_goal_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/services/read_aloud/zelmora_tts_model_access.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/interest_owner_binding.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_service.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/services/server_access/server_selector.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/services/speech_models/unified_model_updater_service.h"
#include "app/services/speech_models/zelmora_tts_model_service.h"
#include "app/services/support/support_notification_service.h"
#include "app/services/update/background_update_service.h"
#include "app/services/update/update_installer.h"
#include "app/services/update/update_service.h"
#include "app/shell/process_chain.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "engine/application_paths.h"

#include <atomic>

namespace {

// Set by the public constructor and cleared by the same owner's destructor. The atomic covers the
// pointer alone: it does not keep the owner alive for a caller that has loaded it.
std::atomic<AppServices *> mountedOwner {nullptr};

} // namespace

AppServices::AppServices()
    : m_registry(std::make_unique<ServiceRegistry>())
{
    // The static instance() functions look in ServiceRegistry::current(), so the registry becomes
    // current before the owner is published: code that finds mounted() set also reaches this
    // registry through instance().
    m_registry->makeCurrent();
    mountedOwner.store(this);
    // The clock is a process-wide static, so the pointer handed over stays good after this owner
    // has gone.
    SnackBarHost::setClock(&clock());
}

// Leaves the registry null and does not touch mountedOwner, so an owner mounted later still takes
// over in current().
AppServices::AppServices(OverFallback)
{
}

AppServices::~AppServices()
{
    // Runs while this owner is still mounted, so a service that asks for AppServices::current() as
    // it ends gets this owner and not the fallback.
    end();
    AppServices *self = this;
    // Clears the pointer only if it still names this owner. If A was mounted and then B,
    // destroying A finds B there and leaves it. The exchange needs a variable it can overwrite on
    // failure, hence the local copy of this.
    mountedOwner.compare_exchange_strong(self, nullptr);
}

AppServices *AppServices::mounted()
{
    return mountedOwner.load();
}

AppServices &AppServices::current()
{
    // Loads the pointer once, so the test and the return use the same value. The fallback is made
    // only on the first call that finds no owner, and later calls test for a mounted one again.
    if (AppServices *owner = mounted())
        return *owner;
    static AppServices *const overFallback = new AppServices(OverFallback {}); // never destroyed, as the fallback
    return *overFallback;
}

ServiceRegistry &AppServices::registry() const
{
    // The fallback owner looks the current registry up on each call and keeps no pointer to it.
    return m_registry ? *m_registry : ServiceRegistry::current();
}

Clock &AppServices::clock()
{
    // Needs nothing from the registry, so the constructor can call it, and every owner returns the
    // same clock.
    static SystemClock *const processClock = new SystemClock; // never destroyed: the fallback's services outlive it
    return *processClock;
}

UserService &AppServices::users()
{
    // This goes through ServiceRegistry::current(), not registry(). The two are the same while
    // this owner's registry is the current one; if another were made current, this accessor would
    // follow that one.
    return UserService::instance();
}

ArticleService &AppServices::articles()
{
    return ArticleService::instance();
}

BookService &AppServices::books()
{
    return BookService::instance();
}

BookRepository &AppServices::repository()
{
    return BookRepository::instance();
}

HttpClient &AppServices::http()
{
    // The same object as RoutingHttpClient::shared(), seen through its base class; callers must
    // not hold it past end(), which ends the chain.
    return RoutingHttpClient::shared();
}

CourseService &AppServices::courses()
{
    return CourseService::instance();
}

ErrorReportingService &AppServices::errorReports()
{
    return registry().get<ErrorReportingService>([] { return std::make_shared<ErrorReportingService>(); });
}

MediaProgressService &AppServices::mediaProgress()
{
    // On the process's clock, which outlives every service.
    return registry().get<MediaProgressService>([] {
        return std::make_shared<MediaProgressService>(
            MediaProgressService::Dependencies {nullptr, RoutingHttpClient::Context::process().clock});
    });
}

RecommendationService &AppServices::recommendations()
{
    return RecommendationService::instance();
}

void AppServices::end()
{
    // Only the fallback owner has no registry of its own; without this return it would end
    // services it shares with the rest of the process.
    if (!m_registry)
        return; // the fallback services last to the end of the process
    // A service not named below is ended by endAll(), after the shared chain has gone. A new
    // service that borrows one of these therefore needs its own line, above what it borrows.
    ServiceRegistry &services = *m_registry;
    // Users before what they use. The background loops first: they start work on every other service.
    services.end<BackgroundSyncService>();
    services.end<ProcessBackgroundSyncCatalogue>();
    services.end<ReadingReminderService>();
    services.end<SupportNotificationService>();
    // Its recipe builds it over updates(), so it goes before the update service.
    services.end<BackgroundUpdateService>();
    services.end<UpdateService>();
    services.end<UpdateInstaller>();
    // Speech models, then the read-aloud runtime they feed.
    services.end<UnifiedModelUpdaterService>();
    services.end<ZelmoraTtsModelAccess>(); // borrows the model service
    services.end<ZelmoraTtsModelService>();
    services.end<AiSecretaryModelService>();
    services.end<ZelmoraTtsVoicePreferences>();
    services.end<ZelmoraTtsRuntime>();
    services.end<AiAssistantService>();
    services.end<ArticleAiService>();
    // Recommendations and progress.
    services.end<RecommendationService>();
    services.end<InterestOwnerBinding>();
    services.end<HomeInterestService>();
    services.end<DailyReadingGoalService>();
    // Its recipe hands it the user service and the process chain, both ended further down.
    services.end<ReaderJourneyService>();
    services.end<BookContinueReadingService>();
    services.end<MediaProgressService>();
    // Articles borrow the snapshot and the picture cache.
    services.end<AuthorService>();
    services.end<ArticleService>();
    services.end<ArticleThumbnailCacheService>();
    services.end<OfflineSnapshotService>();
    // Downloads, then the books they fill.
    services.end<ManagedBookContentDownloader>();
    services.end<DownloadManager>();
    services.end<ImageCacheManager>();
    services.end<GalleryExportService>();
    services.end<SliderService>();
    services.end<CourseService>();
    services.end<BookRemoteApi>();
    services.end<BookRepository>();
    services.end<BookService>();
    // The update installer chooses its download through the selector, so the installer has already
    // ended above.
    services.end<ServerSelector>();
    services.end<ErrorReportingService>();
    services.end<PictureSourceLoader>();
    // A sign-in press still running ends before the session it signs into.
    services.end<SocialSignInHandler>();
    // Every service above borrows the session; the shared chain goes last.
    services.end<UserService>();
    services.end<RoutingHttpClient>();
    // Sweeps up what has no line above, including services given through provide() under other
    // types.
    services.endAll();
}

// The services whose only maker is the owner.

UserService &UserService::instance()
{
    return ServiceRegistry::current().get<UserService>([] { return std::make_shared<UserService>(); });
}

UserService::Context UserService::Context::process()
{
    // The session passed here is not the registry's, so it is still there after the user service
    // has ended.
    return Context {RoutingHttpClient::Context::process(), UserSession::process(), nullptr, nullptr};
}

UserSession &UserSession::process()
{
    // Never destroyed: instances may be disposed of after the application object is gone.
    static UserSession *session = new UserSession;
    // Being outside the registry, the session is not touched by end(): a user service made
    // afterwards with this context works on the same session object.
    return *session;
}

ArticleService &ArticleService::instance()
{
    // Borrows the owner's user service, which therefore ends after it. The picture files of an evicted copy go with
    // it; an article with no copy is looked up in the home snapshot.
    return ServiceRegistry::current().get<ArticleService>([] {
        // The three instance() calls run inside this recipe and make their services if need be, so
        // none of those recipes may lead back to ArticleService. C++ does not fix which argument
        // of make_shared is evaluated first, so the order of making is no guide to the order of
        // ending; end() spells that out.
        return std::make_shared<ArticleService>(
            ArticleService::Context {RoutingHttpClient::Context::process(), nullptr, nullptr,
                &OfflineSnapshotService::instance(), &ArticleThumbnailCacheService::instance()},
            &UserService::instance());
    });
}

ArticleThumbnailCacheService &ArticleThumbnailCacheService::instance()
{
    return ServiceRegistry::current().get<ArticleThumbnailCacheService>([] {
        return std::make_shared<ArticleThumbnailCacheService>(
            ArticleThumbnailCacheService::Context {
                RoutingHttpClient::Context::process(), nullptr, ApplicationPaths::supportDirectory},
            processChain());
    });
}

BookService &BookService::instance()
{
    return ServiceRegistry::current().get<BookService>(
        [] { return std::make_shared<BookService>(BookService::Context {RoutingHttpClient::Context::process()}); });
}

CourseService &CourseService::instance()
{
    // Over the owner's chain and user service, which therefore end after it.
    return ServiceRegistry::current().get<CourseService>([] {
        // Starts from the service's own process context and replaces just the chain and the users,
        // so other settings added to that context carry through unchanged.
        CourseService::Context context = CourseService::Context::process();
        context.chain = &RoutingHttpClient::shared();
        context.users = &UserService::instance();
        return std::make_shared<CourseService>(std::move(context));
    });
}

ArticleAiService &AppServices::articleAi()
{
    // Looks in registry() directly, as there is no static instance() in between; the chain comes
    // from processChain().
    return registry().get<ArticleAiService>(
        [] { return std::make_shared<ArticleAiService>(ArticleAiService::Context::process(), processChain()); });
}

AiAssistantService &AiAssistantService::instance()
{
    // Over the owner's chain and user service, which therefore end after it.
    return ServiceRegistry::current().get<AiAssistantService>([] {
        // Asking for the assistant also makes the user service if nothing has used it yet.
        return std::make_shared<AiAssistantService>(
            AiAssistantService::Context::process(), processChain(), UserService::instance());
    });
}

BookRepository &BookRepository::instance()
{
    return ServiceRegistry::current().get<BookRepository>([] { return std::make_shared<BookRepository>(); });
}

BookRepository::Context BookRepository::Context::process()
{
    return Context {RoutingHttpClient::Context::process()};
}

BookRemoteApi &AppServices::bookRemote()
{
    // Gets a client context of its own and takes nothing from BookRepository or BookService.
    return registry().get<BookRemoteApi>(
        [] { return std::make_shared<BookRemoteApi>(BookRemoteApi::Context {RoutingHttpClient::Context::process()}); });
}

SliderService &SliderService::instance()
{
    return ServiceRegistry::current().get<SliderService>([] { return std::make_shared<SliderService>(); });
}

OfflineSnapshotService &OfflineSnapshotService::instance()
{
    // On the clock the process's client chains run on.
    return ServiceRegistry::current().get<OfflineSnapshotService>([] {
        // The Context returned by process() is a temporary, but its clock member is a reference,
        // so the address taken is that of the clock it refers to and outlasts the temporary.
        return std::make_shared<OfflineSnapshotService>(OfflineSnapshotService::Context {
            .clock = &RoutingHttpClient::Context::process().clock, .preferences = nullptr});
    });
}

CatalogueBookSummaryService::Dependencies CatalogueBookSummaryService::processDependencies()
{
    // Calls create() for a client of its own, where shared() would give the registry's. The
    // registry does not know this client, so end() does not end it; the user service is the
    // registry's, and must not be used after end().
    return dependenciesOver(
        RoutingHttpClient::create(), RoutingHttpClient::Context::process().clock, UserService::instance());
}

// The playback headers read the process's configuration, region cache and device identity.
MediaPlaybackHeaderSources MediaPlaybackHeaderSources::process()
{
    // The region is passed by address, not read here, so a country code cached later is still
    // picked up.
    return {ApiConfig::instance(), &NetworkRegionService::cachedCountryCode, DeviceIdService::instance()};
}

RoutingHttpClient &RoutingHttpClient::shared()
{
    // The registry stores shared pointers, so the client from create() is wrapped in one and the
    // registry becomes its owner. It is made once, and later calls return the same client until
    // end().
    return ServiceRegistry::current().get<RoutingHttpClient>(
        [] { return std::shared_ptr<RoutingHttpClient>(RoutingHttpClient::create()); });
}
