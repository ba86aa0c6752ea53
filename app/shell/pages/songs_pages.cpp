/*
 * Wires up the songs tab: a songs service, a player controller over it, and a screen that takes
 * the controller over. makeSongsTab is makeSongsTabOver with no parts given, so both follow the
 * same path, and a part left empty is replaced by the process's own. The recommendation hooks are
 * passed to the service in either case. The catalogue is one object for the process, while the
 * region service, the controller and the cover files are made anew for each tab.
 */
#include "app/shell/pages/songs_pages.h"

#include "app/config/api_config.h"
#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/platform/files/asset_bundle.h"
#include "app/platform/http/host_address_lookup.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/songs/kazakh_songs_player_screen.h"
#include "app/services/account/user_service.h"
#include "app/services/downloads/image_cache_manager.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/network_region_service.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/services/songs/kazakh_songs_service.h"
#include "app/services/songs/song_cover_files.h"
#include "app/shell/app_services.h"
#include "app/storage/kv_store_factory.h"
#include "app/storage/memory_store.h"
#include "engine/application_paths.h"

using namespace Qt::StringLiterals;

namespace {

// Shared by every songs tab of the process, loaded once.
KazakhSongCatalogue &processCatalogue()
{
    static KazakhSongCatalogue catalogue(KazakhSongCatalogue::assetSource(AssetBundle::root()));
    return catalogue;
}

QCoro::Task<std::optional<QString>> accessToken()
{
    // The service's task is passed on as it is; nothing local has to stay alive during the wait,
    // so this need not be a coroutine.
    return UserService::instance().getAuthToken();
}

// The song events of the general recommendations (opens, skips, completions), started and not awaited.
KazakhSongsService::EventHooks recommendationEvents()
{
    // Each hook looks up the recommendation service when its event arrives and passes the song on
    // by move.
    return {
        .opened = [](RecommendedSong song) { return RecommendationService::instance().trackSongOpen(std::move(song)); },
        .skipped =
            [](RecommendedSong song, qint64 percent, qint64 seconds) {
                return RecommendationService::instance().trackSongSkipped(std::move(song), percent, seconds);
            },
        .completed =
            [](RecommendedSong song, qint64 seconds) {
                return RecommendationService::instance().trackSongCompleted(std::move(song), seconds);
            },
    };
}

std::shared_ptr<KazakhSongsService> processSongsService(Clock &clock, KazakhSongsService::EventHooks events)
{
    // When no store is open, the service gets a memory store of its own, which it shares with no
    // other tab. A store opened later is not picked up by a service already made.
    std::shared_ptr<KvStore> store = KvStoreFactory::instance().store();
    if (!store)
        store = std::make_shared<MemoryStore>();
    // The context gets `*store` and not the shared pointer, so it does not keep the store alive;
    // the deleter below does. That deleter first deletes the service and only afterwards lets go
    // of the store, so the service's destructor can still reach it.
    KazakhSongsService::Context context {RoutingHttpClient::shared(), ApiConfig::instance(), clock, *store,
        &accessToken, processCatalogue(), ApplicationPaths::supportDirectory() + u"/kazakh_songs"_s,
        &lookupFirstHostAddress, std::move(events)};
    // The store lives as long as the service that reads it.
    return std::shared_ptr<KazakhSongsService>(
        new KazakhSongsService(std::move(context)), [store](KazakhSongsService *service) { delete service; });
}

SongCoverSource processCovers(Clock &clock)
{
    auto files = std::make_shared<SongCoverFiles>(SongCoverFiles::Dependencies {RoutingHttpClient::shared(), clock,
        PictureSourceLoader::shared(), [] { return AppServices::current().imageCache().getCacheDirectory(); },
        [] { GlobalErrorHandler::startGuarded(AppServices::current().imageCache().checkAndCleanCache()); }});
    // The returned function shares ownership of the cover files, so they live as long as a copy of
    // it does.
    return [files](QString url, int width) { return files->load(std::move(url), width); };
}

} // namespace

namespace songsPages {

QWidget *makeSongsTab(HomePage::SongsTabInputs inputs)
{
    return makeSongsTabOver(std::move(inputs), {});
}

// `inputs.clock` must not be null: it is dereferenced for the covers even when both parts are
// given.
QWidget *makeSongsTabOver(HomePage::SongsTabInputs inputs, SongsTabParts parts)
{
    auto region = std::make_shared<NetworkRegionService>();
    // Only the chosen branch runs, so a given makeSongs keeps the process's store and catalogue
    // from being opened here.
    std::shared_ptr<KazakhSongsService> songs = parts.makeSongs
        ? parts.makeSongs(recommendationEvents())
        : processSongsService(*inputs.clock, recommendationEvents());
    KazakhSongsPlayerController::Dependencies deps {std::move(songs),
        parts.makePlayer ? std::move(parts.makePlayer) : QtAudioPlayer::factory(*inputs.clock),
        [] { return UserService::instance().getCurrentUser(); }, [region] { return region->detectCountryCode(false); }};
    auto controller = std::make_unique<KazakhSongsPlayerController>(std::move(deps), inputs.user, std::nullopt);
    auto *screen = new KazakhSongsPlayerScreen(
        {std::move(controller), inputs.destinations, processCovers(*inputs.clock), std::move(inputs.onBookSummaries)},
        inputs.parent);
    screen->start();
    return screen;
}

} // namespace songsPages
