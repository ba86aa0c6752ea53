#include "app/shell/app_services.h"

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
#include "app/services/media/media_progress_service.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/progress/book_continue_reading_service.h"
#include "app/services/progress/daily_reading_goal_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/interest_owner_binding.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/services/server_access/server_selector.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/services/speech_models/unified_model_updater_service.h"
#include "app/services/speech_models/zelmora_tts_model_service.h"
#include "app/services/support/support_notification_service.h"
#include "app/services/update/background_update_service.h"
#include "app/services/update/update_installer.h"
#include "app/services/update/update_service.h"

#include <atomic>

namespace {

std::atomic<AppServices *> mountedOwner {nullptr};

} // namespace

AppServices::AppServices()
{
    m_registry.makeCurrent();
    mountedOwner.store(this);
}

AppServices::~AppServices()
{
    end();
    AppServices *self = this;
    mountedOwner.compare_exchange_strong(self, nullptr);
}

AppServices *AppServices::mounted()
{
    return mountedOwner.load();
}

UserService &AppServices::users()
{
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
    return RoutingHttpClient::shared();
}

void AppServices::end()
{
    // Users before what they use. The background loops first: they start work on every other service.
    m_registry.end<BackgroundSyncService>();
    m_registry.end<ProcessBackgroundSyncCatalogue>();
    m_registry.end<ReadingReminderService>();
    m_registry.end<SupportNotificationService>();
    m_registry.end<BackgroundUpdateService>();
    m_registry.end<UpdateService>();
    m_registry.end<UpdateInstaller>();
    // Speech models, then the read-aloud runtime they feed.
    m_registry.end<UnifiedModelUpdaterService>();
    m_registry.end<ZelmoraTtsModelService>();
    m_registry.end<AiSecretaryModelService>();
    m_registry.end<ZelmoraTtsVoicePreferences>();
    m_registry.end<ZelmoraTtsRuntime>();
    m_registry.end<AiAssistantService>();
    m_registry.end<ArticleAiService>();
    // Recommendations and progress.
    m_registry.end<RecommendationService>();
    m_registry.end<InterestOwnerBinding>();
    m_registry.end<HomeInterestService>();
    m_registry.end<DailyReadingGoalService>();
    m_registry.end<ReaderJourneyService>();
    m_registry.end<BookContinueReadingService>();
    m_registry.end<MediaProgressService>();
    // Articles borrow the snapshot and the picture cache.
    m_registry.end<AuthorService>();
    m_registry.end<ArticleService>();
    m_registry.end<ArticleThumbnailCacheService>();
    m_registry.end<OfflineSnapshotService>();
    // Downloads, then the books they fill.
    m_registry.end<ManagedBookContentDownloader>();
    m_registry.end<DownloadManager>();
    m_registry.end<ImageCacheManager>();
    m_registry.end<GalleryExportService>();
    m_registry.end<SliderService>();
    m_registry.end<CourseService>();
    m_registry.end<BookRemoteApi>();
    m_registry.end<BookRepository>();
    m_registry.end<BookService>();
    m_registry.end<ServerSelector>();
    m_registry.end<ErrorReportingService>();
    m_registry.end<PictureSourceLoader>();
    // Every service above borrows the session; the shared chain goes last.
    m_registry.end<UserService>();
    m_registry.end<RoutingHttpClient>();
    m_registry.endAll();
}

// The services whose only maker is the owner.

UserService &UserService::instance()
{
    return ServiceRegistry::current().get<UserService>([] { return std::make_shared<UserService>(); });
}

ArticleService &ArticleService::instance()
{
    // Borrows the owner's user service, which therefore ends after it.
    return ServiceRegistry::current().get<ArticleService>(
        [] { return std::make_shared<ArticleService>(ArticleService::Context::process(), &UserService::instance()); });
}

BookService &BookService::instance()
{
    return ServiceRegistry::current().get<BookService>([] { return std::make_shared<BookService>(); });
}

ErrorReportingService &ErrorReportingService::instance()
{
    return ServiceRegistry::current().get<ErrorReportingService>(
        [] { return std::make_shared<ErrorReportingService>(); });
}

CourseService &CourseService::instance()
{
    return ServiceRegistry::current().get<CourseService>([] { return std::make_shared<CourseService>(); });
}

ArticleAiService &ArticleAiService::instance()
{
    return ServiceRegistry::current().get<ArticleAiService>([] { return std::make_shared<ArticleAiService>(); });
}

AiAssistantService &AiAssistantService::instance()
{
    return ServiceRegistry::current().get<AiAssistantService>([] { return std::make_shared<AiAssistantService>(); });
}

BookRemoteApi &BookRemoteApi::instance()
{
    return ServiceRegistry::current().get<BookRemoteApi>([] { return std::make_shared<BookRemoteApi>(); });
}

SliderService &SliderService::instance()
{
    return ServiceRegistry::current().get<SliderService>([] { return std::make_shared<SliderService>(); });
}

RoutingHttpClient &RoutingHttpClient::shared()
{
    return ServiceRegistry::current().get<RoutingHttpClient>(
        [] { return std::shared_ptr<RoutingHttpClient>(RoutingHttpClient::create()); });
}
