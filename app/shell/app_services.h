#pragma once

#include "app/services/startup/service_registry.h"

#include <memory>

class ArticleAiService;
class ArticleService;
class AuthorService;
class BackgroundSyncService;
class BackgroundUpdateService;
class BookContinueReadingService;
class BookRemoteApi;
class BookRepository;
class BookService;
class Clock;
class CourseService;
class DailyReadingGoalService;
class ErrorReportingService;
class HttpClient;
class ImageCacheManager;
class MediaProgressService;
class ReaderJourneyService;
class ReadingReminderService;
class RecommendationService;
class SocialSignInHandler;
class ServerSelector;
class StorageNotice;
class SupportNotificationService;
class UnifiedModelUpdaterService;
class UpdateInstaller;
class UpdateService;
class UserService;
class Zaze2KzCtcService;
class ZelmoraTtsModelService;
class ZelmoraTtsRuntime;
class ZelmoraTtsVoicePreferences;

// The one owner of the application's long-lived services: the session and user service, the shared client chain,
// books and their repository, downloads, articles and their caches, progress, recommendations, read-aloud, speech
// models, home sources, notifications and updates. The start-up step that mounts the root makes it; its accessors
// (and the instance() that some services keep until nothing calls it) read from it, and screens take their shared
// collaborators from it rather than building their own client chains. A service is made on first use; tests give fakes
// beforehand with provide(). It ends its services after the last screen has gone, in the order end() states. The
// services' recipes, each over the collaborators and the clock the owner hands it, are app_services.cpp's and
// app_services_*recipes.cpp's.
class AppServices {
public:
    AppServices();
    // Ends what end() has not.
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    // The owner the program mounted; null in tools and in tests that build none.
    static AppServices *mounted();
    // The mounted owner; with none, one over the process's fallback services (tools, tests that mount no root),
    // which lives to the end of the process.
    static AppServices &current();

    template<typename T>
    void provide(std::shared_ptr<T> service)
    {
        registry().provide(std::move(service));
    }
    template<typename T>
    bool has() const
    {
        return registry().has<T>();
    }

    // The process's real clock, which the owner hands the services it makes; it outlives them all.
    Clock &clock();

    UserService &users();
    ArticleService &articles();
    AuthorService &authors();
    BookService &books();
    BookRepository &repository();
    // The process's client chain (routing over the session's security layer over the platform client).
    HttpClient &http();
    // The course client, over the chain and the user service above.
    CourseService &courses();
    ErrorReportingService &errorReports();
    MediaProgressService &mediaProgress();
    RecommendationService &recommendations();
    // The Google and Apple sign-in presses, which may outlive the page that started them.
    SocialSignInHandler &socialSignIn();

    // The services only the shell's wiring reaches, each made by its recipe on first use.
    ArticleAiService &articleAi();
    BackgroundSyncService &backgroundSync();
    BookRemoteApi &bookRemote();
    ImageCacheManager &imageCache();
    ServerSelector &serverSelector();
    // What the key-value store found at start-up, read by the shell's banner; it lives to the end of the process.
    StorageNotice &storageNotice();
    SupportNotificationService &supportNotifications();
    // Reading progress: the daily goal, continue reading, the reader journey and the reading reminders.
    DailyReadingGoalService &dailyGoals();
    BookContinueReadingService &continueReading();
    ReaderJourneyService &journey();
    ReadingReminderService &readingReminders();
    // The speech models, the read-aloud runtime and the voice choice.
    UnifiedModelUpdaterService &modelUpdater();
    ZelmoraTtsModelService &ttsModels();
    ZelmoraTtsRuntime &ttsRuntime();
    ZelmoraTtsVoicePreferences &ttsVoices();
    // The lexicon's model for the script conversion; it lives to the end of the process.
    Zaze2KzCtcService &zazeLexicon();
    BackgroundUpdateService &backgroundUpdates();
    UpdateInstaller &updateInstaller();
    UpdateService &updates();

    // Ends the services, those that use others first: the home sources' background loop, reminders and
    // notifications, updates, speech models and read-aloud, recommendations, progress, articles and their caches,
    // downloads, books, the server selector, the user service, and last the shared client chain; then whatever else
    // was made, newest first.
    void end();

private:
    struct OverFallback { };
    explicit AppServices(OverFallback);
    ServiceRegistry &registry() const;

    // Null for the owner over the process's fallback services.
    std::unique_ptr<ServiceRegistry> m_registry;
};
