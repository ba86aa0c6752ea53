// The owner's recipes for the media relay, reading aloud, the word listener, speech model updates, authors,
// recommendations, the reading journey, updates and the storage notice; the rest are in app_services_recipes.cpp.

#include "app/config/api_config.h"
#include "app/config/api_settings.h"
#include "app/platform/http/http_client_options.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/players/media_stream_relay.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/services/authors/author_service.h"
#include "app/services/downloads/download_manager.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/read_aloud/word_listener_downloads.h"
#include "app/services/read_aloud/zelmora_tts_book_reader.h"
#include "app/services/read_aloud/zelmora_tts_lexicon_lookup.h"
#include "app/services/read_aloud/zelmora_tts_model_access.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/server_selector.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/services/speech_models/unified_model_updater_service.h"
#include "app/services/speech_models/zelmora_tts_model_service.h"
#include "app/services/startup/service_registry.h"
#include "app/services/update/background_update_service.h"
#include "app/services/update/linux_update_installer.h"
#include "app/services/update/macos_update_installer.h"
#include "app/services/update/update_installer.h"
#include "app/services/update/update_service.h"
#include "app/shell/app_services.h"
#include "app/shell/process_chain.h"
#include "app/storage/storage_notice.h"
#include "app/storage/storage_paths.h"
#include "engine/private_temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <algorithm>

using namespace Qt::StringLiterals;

// The media relay: over a platform client with the process's settings, on the owner's clock.

MediaStreamRelay &MediaStreamRelay::instance()
{
    // Kept in a static and not in the registry, so AppServices::end() does not end the relay; it
    // lasts until the application object runs its post routines. The post routine must be a plain
    // function with no captures, and a static local can be used there without one.
    static MediaStreamRelay *relay = nullptr;
    if (relay == nullptr) {
        // The relay gets a function that makes clients, not a client, so each call to it yields a
        // separate QtHttpClient that the caller owns.
        relay = new MediaStreamRelay(AppServices::current().clock(),
            MediaStreamRelay::Dependencies {
                [] { return std::make_unique<QtHttpClient>(); }, ApiSettings::current().regionalHttpBaseUrl});
        // Its thread stops while the application object still exists, never in the static destructors after it.
        qAddPostRoutine([] { delete std::exchange(relay, nullptr); });
    }
    return *relay;
}

// Reading aloud and the word listener.

ZelmoraTtsModelAccess &ZelmoraTtsModelAccess::process()
{
    // Asking for the access also makes the TTS model service it is built over. It borrows that
    // service, which is why end() ends the access first.
    return ServiceRegistry::current().get<ZelmoraTtsModelAccess>([] {
        return std::shared_ptr<ZelmoraTtsModelAccess>(ZelmoraTtsModelAccess::over(AppServices::current().ttsModels()));
    });
}

ZelmoraTtsBookReader::Dependencies ZelmoraTtsBookReader::Dependencies::process(Clock &clock)
{
    // Makes the model access, the runtime and the voice preferences at once if they do not exist
    // yet, while the temporary folder and the English lexicon are functions, run only when called.
    // The reader and its player share the caller's clock. The processor count is kept at 1 or
    // more: 8 stays 8, and a result of 0 or -1 would become 1.
    return Dependencies {.models = ZelmoraTtsModelAccess::process(),
        .runtime = AppServices::current().ttsRuntime(),
        .voices = AppServices::current().ttsVoices(),
        .clock = clock,
        .makePlayer = QtAudioPlayer::factory(clock),
        .tempRoot = [] { return privateTempDir(); },
        .loadEnglishLexicon = [] { return ZelmoraTtsLexiconLookup::ensureLoaded(); },
        .processorCount = std::max(1, QThread::idealThreadCount())};
}

WordListener::Dependencies processWordListenerDependencies(Clock &clock)
{
    // The support path function is passed uncalled, so no path is looked up here; the download
    // manager is fetched at once.
    return wordListenerDependencies(
        DownloadManager::instance(), clock, QtAudioPlayer::factory(clock), getSupportPathOrNull);
}

UnifiedModelUpdaterService &AppServices::modelUpdater()
{
    // Neither function captures a service: each looks its model service up when it runs, so making
    // the updater makes neither of them. The stop token is moved on into the call, so cancelling
    // the updater's token reaches the sync or check in progress. The updater ends before both
    // model services.
    return registry().get<UnifiedModelUpdaterService>([] {
        return std::make_shared<UnifiedModelUpdaterService>(
            [](CancellationToken stop) { return AppServices::current().ttsModels().syncOnForeground(std::move(stop)); },
            [](CancellationToken stop) {
                return AiSecretaryModelService::instance().checkForUpdates(std::move(stop));
            });
    });
}

// Authors, recommendations and the reading journey.

AuthorService &AppServices::authors()
{
    // The author service is built over the process chain, so it has to end before the shared
    // client does.
    return registry().get<AuthorService>(
        [] { return std::make_shared<AuthorService>(AuthorService::Context::process(), processChain()); });
}

RecommendationService &RecommendationService::instance()
{
    return ServiceRegistry::current().get<RecommendationService>([] {
        return std::make_shared<RecommendationService>(RecommendationService::Context::process(), processChain());
    });
}

ReaderJourneyService &AppServices::journey()
{
    // The recipe borrows the user service, making it if needed; end() therefore ends the journey
    // first.
    return registry().get<ReaderJourneyService>([] {
        return std::make_shared<ReaderJourneyService>(
            ReaderJourneyService::Context::process(), UserService::instance(), processChain());
    });
}

// Updates.

UpdateInstaller::Context UpdateInstaller::Context::process()
{
    // The context holds functions where work can wait: the server selector is looked up for each
    // download address, and clients and the updates folder are made on request.
    return Context {
        ApiConfig::instance(),
        [](QString url) { return AppServices::current().serverSelector().selectFastestDownload(std::move(url)); },
        [] {
            // Starts from the process defaults and changes only the two timeouts, so the other
            // client options stay as everywhere else. Each call returns a new client.
            HttpClientOptions options = HttpClientOptions::processDefaults();
            options.connectTimeout = UpdateInstaller::kConnectTimeout;
            options.idleTimeout = UpdateInstaller::kReceiveTimeout;
            return std::make_shared<QtHttpClient>(options);
        },
        []() -> QCoro::Task<std::optional<QString>> {
            // The lambda is a coroutine and may be suspended here; it captures nothing, so it does
            // not depend on the function object still existing when it resumes.
            const std::optional<QString> support = co_await getSupportPathOrNull();
            if (!support)
                co_return std::nullopt;
            const QString folder = *support + u"/updates"_s;
            // Creates missing parent folders too, and also succeeds when the folder is already
            // there. With a support path of /data/app the result is /data/app/updates; without a
            // support path, or if the folder cannot be made, the caller gets nullopt and no
            // exception.
            if (!QDir().mkpath(folder))
                co_return std::nullopt;
            co_return folder;
        },
    };
}

UpdateInstaller &AppServices::updateInstaller()
{
    // The platform's class is chosen at compile time, with Linux for every build that is not
    // macOS, but it is registered under UpdateInstaller. That base type is the key end() uses, so
    // it finds either one.
    return registry().get<UpdateInstaller>([] {
#ifdef Q_OS_MACOS
        return std::make_shared<MacosUpdateInstaller>(UpdateInstaller::Context::process());
#else
        return std::make_shared<LinuxUpdateInstaller>(UpdateInstaller::Context::process());
#endif
    });
}

BackgroundUpdateService &AppServices::backgroundUpdates()
{
    // Calls updates() inside the recipe, so the update service exists before the background one
    // that borrows it.
    return registry().get<BackgroundUpdateService>(
        [this] { return std::make_shared<BackgroundUpdateService>(updates()); });
}

// The storage notice: what the key-value store found at start-up, read by the shell's banner to the end of the
// process.

StorageNotice &AppServices::storageNotice()
{
    // One object for the whole process, outside the registry: every owner returns the same notice,
    // and end() leaves it alone.
    static StorageNotice notice;
    return notice;
}
