// The recipes of the services the owner makes: each takes its collaborators and the owner's clock from the owner,
// and its place in AppServices::end() says when it goes.

#include "app/config/api_config.h"
#include "app/config/api_settings.h"
#include "app/platform/desktop/dbus_local_notifications.h"
#include "app/platform/desktop/keychain_secure_store.h"
#include "app/platform/desktop/unavailable_push_messaging.h"
#include "app/platform/files/asset_bundle.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/startup_probe.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/ai_hub/ai_book_translation_service.h"
#include "app/services/ai_hub/ai_image_service.h"
#include "app/services/ai_hub/article_ai_service.h"
#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/services/authors/author_service.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_repository.h"
#include "app/services/downloads/download_client.h"
#include "app/services/downloads/download_manager.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/downloads/image_cache_manager.h"
#include "app/services/downloads/image_downloader.h"
#include "app/services/error_reporting/error_report_environment.h"
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/home/background_sync_service.h"
#include "app/services/home/process_background_sync_catalogue.h"
#include "app/services/home/process_background_sync_services.h"
#include "app/services/images/picture_source_loader.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/progress/book_content_presence.h"
#include "app/services/progress/book_continue_reading_service.h"
#include "app/services/progress/daily_reading_goal_service.h"
#include "app/services/progress/device_reading_reminder_notifications.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/script_conversion/script_conversion_api_service.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/services/server_access/server_selector.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/services/speech_models/ai_secretary_model_storage.h"
#include "app/services/speech_models/zelmora_tts_model_service.h"
#include "app/services/speech_models/zelmora_tts_model_storage.h"
#include "app/services/startup/service_registry.h"
#include "app/services/support/official_contact_service.h"
#include "app/services/support/support_message_service.h"
#include "app/services/support/support_notification_service.h"
#include "app/services/update/update_service.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_service.h"
#include "app/shell/app_services.h"
#include "app/storage/content_cache_setup.h"
#include "app/storage/indexed_db_store.h"
#include "app/storage/kv_store_factory.h"
#include "app/storage/shared_prefs_store.h"
#include "app/storage/storage_paths.h"
#include "app/storage/token_store.h"
#include "app/utils/cyrillic_to_zaze/kz2zaze_tables.h"

#include <QDBusConnection>

// The library's database: every book service reads it, to the end of the process.

BookLocalDb &BookLocalDb::instance()
{
    // The library is made by the first call, with the clock of the owner current at that moment;
    // later calls skip the initializer and return the same object. Concurrent first callers wait
    // for the one construction.
    static BookLocalDb library(BookLocalDb::defaultDatabasesFolder(), AppServices::current().clock());
    return library;
}

// Downloads.

HttpClientFactory processDownloadClients()
{
    // Each call of the factory makes a client owned by its caller alone, so two users of the
    // factory never share one.
    return []() -> std::unique_ptr<HttpClient> { return RoutingHttpClient::create(); };
}

ImageCacheManager &AppServices::imageCache()
{
    return registry().get<ImageCacheManager>([] {
        return std::make_shared<ImageCacheManager>(
            ImageCacheManager::Dependencies {AppServices::current().clock(), getSupportPathOrNull});
    });
}

DownloadManager &DownloadManager::instance()
{
    return ServiceRegistry::current().get<DownloadManager>([] {
        // The library and the token are reached through functions, so filling in these
        // dependencies touches neither: BookLocalDb::instance() runs when findBook or storeBook is
        // called, and the token store is asked for in each readToken call.
        return std::make_shared<DownloadManager>(DownloadManager::Dependencies {
            .api = ApiConfig::instance(),
            .clock = AppServices::current().clock(),
            .makeClient = processDownloadClients(),
            .readToken = []() -> QCoro::Task<std::optional<QString>> {
                // This lambda is a coroutine and has to stay free of captures: they would live in
                // the closure object and not in the coroutine frame, so they could dangle once the
                // body has suspended. By-value parameters do not have this problem, as the frame
                // keeps its own.
                QCoro::Task<TokenStore *> opening = TokenStore::getInstance();
                TokenStore *tokens = co_await std::move(opening);
                QCoro::Task<std::optional<QString>> reading = tokens->readToken();
                std::optional<QString> token = co_await std::move(reading);
                co_return token;
            },
            .supportPath = getSupportPathOrNull,
            .findBook = [](QString bookId) { return BookLocalDb::instance().getBookById(std::move(bookId)); },
            .storeBook = [](BookModel book) { return BookLocalDb::instance().upsertBooks({std::move(book)}); },
        });
    });
}

GalleryExportService &GalleryExportService::instance()
{
    return ServiceRegistry::current().get<GalleryExportService>(
        [] { return std::make_shared<GalleryExportService>(AppServices::current().clock()); });
}

ImageDownloader::Dependencies ImageDownloader::Dependencies::process()
{
    return Dependencies {ApiConfig::instance(), AppServices::current().clock(), processDownloadClients()};
}

// Progress.

DailyReadingGoalService &AppServices::dailyGoals()
{
    return registry().get<DailyReadingGoalService>([] {
        return std::make_shared<DailyReadingGoalService>(
            nullptr, AppServices::current().clock(), []() -> QCoro::Task<std::optional<QString>> {
                TokenStore *tokens = co_await TokenStore::getInstance();
                co_return co_await tokens->readToken();
            });
    });
}

BookContinueReadingService &AppServices::continueReading()
{
    return registry().get<BookContinueReadingService>([] {
        return std::make_shared<BookContinueReadingService>(
            nullptr, AppServices::current().clock(),
            []() -> QCoro::Task<QList<BookModel>> {
                // Both filters are opened, so the service that gets this list has to reckon with
                // deleted and inactive books in it.
                co_return co_await BookLocalDb::instance().getBooks({.includeDeleted = true, .includeInactive = true});
            },
            isBookContentOnDevice);
    });
}

ReadingReminderService &AppServices::readingReminders()
{
    // The recipe captures this to reach its two collaborators through the same owner. Asking for
    // them inside it means both exist before the reminder service does.
    return registry().get<ReadingReminderService>([this] {
        SupportNotificationService &support = supportNotifications();
        BookContinueReadingService &reading = continueReading();
        // The load function, the user lookup and the two change sources all point into the
        // collaborators. Both must therefore outlive this service, which the order in
        // AppServices::end() has to respect.
        return std::make_shared<ReadingReminderService>(
            ReadingReminderService::Dependencies {AppServices::current().clock(), nullptr,
                [&reading](QString ownerId) { return reading.load(std::move(ownerId)); },
                std::make_shared<DeviceReadingReminderNotifications>(support), &reading.changes(),
                &support.accountChanges(), [&support] { return support.boundUser(); }});
    });
}

// Pictures.

PictureSourceLoader &PictureSourceLoader::shared()
{
    return ServiceRegistry::current().get<PictureSourceLoader>([] {
        // The loader works over the shared routing client, unlike the download recipes, which
        // create their own. Its disk folder is given as a function, so the answer is the image
        // cache's at the time of the call.
        auto loader
            = std::make_shared<PictureSourceLoader>(RoutingHttpClient::shared(), AppServices::current().clock());
        // Pictures kept for offline use live in the image cache folder, which its manager keeps under its cap.
        loader->setDiskFolder([] { return AppServices::current().imageCache().getCacheDirectory(); });
        return loader;
    });
}

// Recommendations.

HomeInterestService &HomeInterestService::instance()
{
    return ServiceRegistry::current().get<HomeInterestService>(
        [] { return std::make_shared<HomeInterestService>(nullptr, AppServices::current().clock()); });
}

// Read-aloud.

ZelmoraTtsRuntime &AppServices::ttsRuntime()
{
    return registry().get<ZelmoraTtsRuntime>([] {
        // With a host messenger the runtime talks through that; otherwise it gets the peer of a
        // BinaryMessenger made on the spot. The argument of value_or is evaluated in both cases,
        // so that object is built even when it goes unused.
        return std::make_shared<ZelmoraTtsRuntime>(
            ContentCacheSetup::hostMessenger().value_or(BinaryMessenger().peer()), AppServices::current().clock());
    });
}

ZelmoraTtsVoicePreferences &AppServices::ttsVoices()
{
    return registry().get<ZelmoraTtsVoicePreferences>([] {
        // The address of the popular voices is worked out here, once, so it keeps the base the
        // configuration gave when the preferences were made. The store is opened only when
        // openStore is called.
        return std::make_shared<ZelmoraTtsVoicePreferences>(
            ZelmoraTtsVoicePreferences::Dependencies {.openStore = [] { return createStore(); },
                .http = RoutingHttpClient::shared(),
                .popularUrl = QUrl(ApiConfig::instance().apiUrl(u"/api/tts/voices/popular")),
                .clock = AppServices::current().clock(),
                .sendChoice = [](QString voice) -> QCoro::Task<bool> {
                    // The voice is a by-value parameter, so the coroutine frame holds it until the
                    // update has finished. The result goes back as it came; false is not turned
                    // into an error here.
                    QCoro::Task<bool> sending = UserService::instance().updateTtsVoicePreference(voice);
                    const bool sent = co_await std::move(sending);
                    co_return sent;
                }});
    });
}

// Updates.

UpdateService::Context UpdateService::Context::process()
{
    return Context {RoutingHttpClient::shared(), ApiConfig::instance(), AppServices::current().clock(),
        [] { return createStore(); }, [] { return StartupProbe::installedPackage(); }};
}

UpdateService &AppServices::updates()
{
    return registry().get<UpdateService>(
        [] { return std::make_shared<UpdateService>(UpdateService::Context::process()); });
}

// The home page's background sync.

namespace {

// A failed loop sync goes to the error log as a network failure through the loop's own reporter, which sends one
// error at most every 300 s apart from the program's.
QCoro::Task<> reportLoopFailure(std::shared_ptr<ErrorReportingService> reporter, QString message)
{
    // The reporter comes in by value, so this coroutine's frame shares its ownership and it cannot
    // go away during the sending, even if the loop has ended. The bool result is dropped: an
    // unsent report is not tried again here.
    QCoro::Task<bool> reporting = reporter->reportError(std::move(message), QStringLiteral("Network"));
    co_await std::move(reporting);
}

} // namespace

BackgroundSyncService &AppServices::backgroundSync()
{
    // The catalogue is made first, so it ends after the loop that reads it.
    ProcessBackgroundSyncCatalogue &catalogue = registry().get<ProcessBackgroundSyncCatalogue>([] {
        return std::make_shared<ProcessBackgroundSyncCatalogue>(BookRepository::instance(), BookLocalDb::instance(),
            OfflineSnapshotService::instance(), ArticleThumbnailCacheService::instance());
    });
    return registry().get<BackgroundSyncService>([&catalogue] {
        auto reporter = std::make_shared<ErrorReportingService>(); // ends with the loop
        // The failure callback holds its own share of the reporter, which keeps it alive after
        // this recipe returns. The services come from a factory, so each call gives the loop a new
        // object that it owns.
        return std::make_shared<BackgroundSyncService>(BackgroundSyncService::Context {AppServices::current().clock(),
            catalogue, [] { return std::make_unique<ProcessBackgroundSyncServices>(); }, nullptr,
            [reporter](QString message) { return reportLoopFailure(reporter, std::move(message)); }});
    });
}

// Server access. The region state and the device identity live to the end of the process, as the chains made over
// them may outlive the owner's end.

NetworkRegionState &NetworkRegionState::process()
{
    // The first call takes the clock from the owner current at that time; later calls do not look
    // at the owner again. The static stands outside the registry, so ending the owner does not
    // destroy it.
    static NetworkRegionState state(AppServices::current().clock());
    return state;
}

DeviceIdService &DeviceIdService::instance()
{
    static DeviceIdService service(nullptr, AppServices::current().clock());
    return service;
}

RoutingHttpClient::Context RoutingHttpClient::Context::process()
{
    // The first call brings the region state and the device identity into being, since both are
    // reached through their statics. Later contexts are new objects built from those same two.
    return Context {ApiConfig::instance(), NetworkRegionState::process(), DeviceIdService::instance(),
        AppServices::current().clock()};
}

ServerSelector &AppServices::serverSelector()
{
    return registry().get<ServerSelector>([] {
        // The selector gets a factory of plain QtHttpClient objects and not the routing client
        // used elsewhere, and each call makes a separate one.
        return std::make_shared<ServerSelector>(
            ApiConfig::instance(), AppServices::current().clock(), [] { return std::make_shared<QtHttpClient>(); });
    });
}

// Storage: the key-value store and the tokens over it serve every service, to the end of the process.

KvStoreFactory &KvStoreFactory::instance()
{
    // Each store is given by name with a coroutine that opens it. Building this list opens
    // nothing; a coroutine starts when it is called.
    static KvStoreFactory factory(AppServices::current().clock(),
        {{QStringLiteral("SharedPrefsStore"),
             []() -> QCoro::Task<std::shared_ptr<KvStore>> {
                 // The caller receives the store wrapped by withNativeContentCache, not the bare
                 // preferences. The host messenger is looked up after the store has been created,
                 // and an exception from either await passes on to the caller.
                 std::shared_ptr<SharedPrefsStore> shared = co_await SharedPrefsStore::create();
                 co_return co_await withNativeContentCache(shared, ContentCacheSetup::hostMessenger());
             }},
            {QStringLiteral("IndexedDbStore"),
                []() -> QCoro::Task<std::shared_ptr<KvStore>> { co_return co_await IndexedDbStore::create(); }}});
    return factory;
}

QCoro::Task<TokenStore *> TokenStore::createInstance(std::unique_ptr<TokenStore> *slot)
{
    Clock &clock = AppServices::current().clock();
    std::shared_ptr<KvStore> preferences;
    // A std::exception from opening the store is swallowed and preferences stays null; the token
    // store is then still made, over the keychain and a null preference store. Anything else
    // thrown passes through and leaves the slot as it was.
    try {
        preferences = co_await createStore();
    } catch (const std::exception &) {
        // Without preferences the tokens live for this run only.
    }
    // The slot is looked at only after the await, because another call with the same slot may have
    // filled it meanwhile. Suppose calls A and B both wait for the store: A resumes and makes the
    // tokens, then B finds the slot full, drops its preferences and returns A's pointer. Without
    // the check B would replace the store and leave A's pointer dangling.
    if (!*slot)
        *slot = std::make_unique<TokenStore>(std::make_shared<KeychainSecureStore>(), preferences, clock);
    // The slot keeps ownership; callers get a plain pointer that holds as long as the slot is
    // neither reset nor destroyed.
    co_return slot->get();
}

// Script conversion: the lexicon's model and the letter tables, read by conversions on worker threads, live to the
// end of the process.

Zaze2KzCtcService &AppServices::zazeLexicon()
{
    // The service is reached through an owner, but the static is shared by all owners and is not
    // in the registry, so it does not end with the owner that first asked for it.
    static Zaze2KzCtcService service(AppServices::current().clock(), Zaze2KzCtcService::readApplicationAsset);
    return service;
}

// The server's conversion, over a client chain of its own, for what the on-device lexicon cannot convert.
std::unique_ptr<ScriptConversionApiService> ScriptConversionApiService::create(AuthTokenSource authToken)
{
    const RoutingHttpClient::Context context = RoutingHttpClient::Context::process();
    // The caller owns the result, and each call makes a new routing client. The lexicon passed in
    // is the process-wide one.
    return std::make_unique<ScriptConversionApiService>(
        RoutingHttpClient::create(context), context.api, std::move(authToken), AppServices::current().zazeLexicon());
}

const Kz2ZazeTables &Kz2ZazeTables::instance()
{
    // The tables are built once, on first use; threads that arrive during the building wait for
    // it. They are handed out const, so callers cannot change what other threads are reading.
    static const Kz2ZazeTables tables;
    return tables;
}

// Speech models: each over a platform client of its own, signed in through the owner's user service.

namespace {

// Both model services below use this one function as their token source. It asks the user service
// on each call and keeps nothing, and an empty optional from the service goes back unchanged.
QCoro::Task<std::optional<QString>> sessionAccessToken()
{
    std::optional<QString> token = co_await UserService::instance().getAuthToken();
    co_return token;
}

} // namespace

AiSecretaryModelService &AiSecretaryModelService::instance()
{
    return ServiceRegistry::current().get<AiSecretaryModelService>([] {
        AiSecretaryModelService::Context context;
        context.client = std::make_shared<QtHttpClient>();
        context.clock = &AppServices::current().clock();
        context.host = ContentCacheSetup::hostMessenger();
        // The host must be set before this line, as the storage is made over context.host; moved
        // up, it would be made over the default value. The same order holds in ttsModels().
        context.storage = createAiSecretaryModelStorage(context.host);
        context.accessToken = sessionAccessToken;
        context.identityHeaders = [] { return DeviceIdService::instance().buildIdentityHeaders(); };
        return std::make_shared<AiSecretaryModelService>(std::move(context));
    });
}

ZelmoraTtsModelService &AppServices::ttsModels()
{
    return registry().get<ZelmoraTtsModelService>([] {
        ZelmoraTtsModelService::Context context;
        context.client = std::make_shared<QtHttpClient>();
        context.clock = &AppServices::current().clock();
        context.host = ContentCacheSetup::hostMessenger();
        context.storage = std::make_unique<ZelmoraTtsModelStorage>(context.host);
        context.accessToken = sessionAccessToken;
        context.identityHeaders = [] { return DeviceIdService::instance().buildIdentityHeaders(); };
        context.deviceId = [] { return DeviceIdService::instance().getDeviceId(); };
        // An empty result means the manifest could not be loaded from the bundle. Only
        // AssetBundle::Error is turned into that; another exception reaches the caller.
        context.bundledManifest = []() -> std::optional<QByteArray> {
            try {
                return AssetBundle::root().load(ZelmoraTtsModelService::kBundledManifest);
            } catch (const AssetBundle::Error &) {
                return std::nullopt; // the build ships no built-in voice
            }
        };
        context.copyBundledArchive = ZelmoraTtsModelService::copyBundledThroughHost;
        return std::make_shared<ZelmoraTtsModelService>(std::move(context));
    });
}

// Error reports.

ErrorReportingService::Context ErrorReportingService::Context::process()
{
    return Context {
        ApiConfig::instance().primaryBaseUrl(), AppServices::current().clock(), ErrorReportEnvironment::current()};
}

// The default constructor fills in the process's context and creates a routing client of its own.
// The background sync's recipe relies on it: its make_shared call without arguments yields a
// reporter apart from others.
ErrorReportingService::ErrorReportingService()
    : ErrorReportingService(Context::process(), RoutingHttpClient::create(), nullptr)
{
}

// The contexts of the services that build their routing client over the process's chain context.

AiAssistantService::Context AiAssistantService::Context::process()
{
    return Context {RoutingHttpClient::Context::process()};
}

AiBookTranslationService::Context AiBookTranslationService::Context::process()
{
    return Context {RoutingHttpClient::Context::process(), nullptr};
}

AiImageService::Context AiImageService::Context::process()
{
    return Context {RoutingHttpClient::Context::process()};
}

ArticleAiService::Context ArticleAiService::Context::process()
{
    return Context {RoutingHttpClient::Context::process()};
}

AuthorService::Context AuthorService::Context::process()
{
    // The routing context comes first because the encyclopedia address on the next line is read
    // from its configuration.
    Context context {RoutingHttpClient::Context::process()};
    context.encyclopediaBaseUrl = context.routing.api.settings().encyclopediaBaseUrl;
    return context;
}

RecommendationService::Context RecommendationService::Context::process()
{
    return Context {RoutingHttpClient::Context::process(), nullptr, nullptr, nullptr, nullptr, nullptr};
}

ReaderJourneyService::Context ReaderJourneyService::Context::process()
{
    return Context {RoutingHttpClient::Context::process(), nullptr, nullptr};
}

OfficialContactService::Context OfficialContactService::Context::process()
{
    // Only the configuration and the clock are taken from the chain context. Building it still
    // makes the region state and the device identity if they do not exist yet.
    RoutingHttpClient::Context routing = RoutingHttpClient::Context::process();
    return Context {routing.api, routing.clock, nullptr, nullptr};
}

SupportMessageService::Context SupportMessageService::Context::process()
{
    return Context {RoutingHttpClient::Context::process(), {}};
}

// Support.

SupportNotificationService &AppServices::supportNotifications()
{
    return registry().get<SupportNotificationService>([] {
        Clock &clock = AppServices::current().clock();
        // The service and its D-Bus notifications get the same clock, so a time computed by one
        // means the same to the other.
        return std::make_shared<SupportNotificationService>(
            SupportNotificationService::Dependencies {clock, nullptr, std::make_unique<SupportMessageService>(),
                std::make_shared<DbusLocalNotifications>(QDBusConnection::sessionBus(), clock),
                std::make_unique<UnavailablePushMessaging>(), nullptr});
    });
}
