/*
 * Wires the video and audio watch controllers to the application's shared services by filling
 * their dependency sets with small callables. The video set also owns a region service and a plain
 * HTTP client, held by a shared pointer that each running request copies, so they last until the
 * final holder ends. Media streams go through the relay: for video the player's deleter closes the
 * relay address, while audio receives separate open and close calls and must pair them itself.
 */
#include "app/config/api_config.h"
#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"
#include "app/controllers/media/audio_watch_controller.h"
#include "app/controllers/media/video_watch_controller.h"
#include "app/controllers/media/watch_texts.h"
#include "app/models/media/media_progress_entry.h"
#include "app/platform/desktop/loaded_web_view.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/players/media_stream_relay.h"
#include "app/platform/players/qt_video_player.h"
#include "app/services/account/user_service.h"
#include "app/services/media/media_playback_headers.h"
#include "app/services/media/media_progress_service.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/server_access/network_region_service.h"
#include "app/utils/errors/user_error.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// The region service the screen owns, kept by every answer that uses it.
struct VideoWatchOwned {
    NetworkRegionService region;
    QtHttpClient plain;
};

// The pointer is never read: as a coroutine parameter it is stored in the frame, which keeps the
// region service alive until the wrapped task ends. Without it, dropping the controller during a
// lookup would destroy the service under its own request.
template<typename T>
QCoro::Task<T> keepingVideoWatch([[maybe_unused]] std::shared_ptr<VideoWatchOwned> owned, QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    co_return value;
}

// Parameters are taken by value so that they live in the frame across the wait. The clock is only
// referenced and must outlast the request.
QCoro::Task<HttpResponse> headWithin(
    std::shared_ptr<VideoWatchOwned> owned, Clock &clock, QUrl url, HttpHeaders headers)
{
    HttpRequest request("HEAD", std::move(url));
    request.headers = std::move(headers);
    HttpResponse reply
        = co_await sendWithin(owned->plain, clock, VideoWatchController::kPreflightLimit, std::move(request));
    co_return reply;
}

// A native player on the relay's address for the stream; the address is forgotten with the player.
std::shared_ptr<VideoPlayer> relayedVideoPlayer(const QUrl &url, HttpHeaders headers)
{
    const std::optional<QUrl> relayed = MediaStreamRelay::instance().open(url, std::move(headers));
    // No relay address means there is nothing to play, so opening fails with a text meant for the
    // user.
    if (!relayed)
        throw UserError(WatchTexts::addressCannotBePlayed);
    const QUrl address = *relayed;
    // The player gets only the relay's address, as the headers stay with the relay. The deleter
    // holds its own copy of that address and runs when the last owner lets go, so no caller has to
    // close it.
    return std::shared_ptr<VideoPlayer>(new QtVideoPlayer(address), [address](VideoPlayer *player) {
        MediaStreamRelay::instance().close(address);
        delete player;
    });
}

QCoro::Task<bool> reportListened(QString mediaId, qint64 seconds)
{
    // The journey service completes once its push has ended and reports no outcome.
    co_await ReaderJourneyService::instance().pushContentReadProgress(std::move(mediaId), u"audio"_s, 100, seconds);
    co_return true;
}

} // namespace

// The clock must outlive the returned set and any preflight still running, since both refer to it
// without owning it.
VideoWatchController::Dependencies VideoWatchController::process(Clock &clock)
{
    // One holder serves both the country lookup and the preflight; it is freed once those two
    // callables and their unfinished tasks are gone.
    auto owned = std::make_shared<VideoWatchOwned>();
    UserService &users = UserService::instance();
    Clock *shared = &clock;
    return Dependencies {
        .clock = clock,
        .detectCountryCode = [owned] { return keepingVideoWatch(owned, owned->region.detectCountryCode()); },
        .authToken = [&users] { return users.getAuthToken(); },
        .isAppOrigin = [](const QUrl &url) { return ApiConfig::instance().isAppOrigin(url); },
        .playbackHeaders =
            [](QUrl url, std::optional<QString> token) {
                return buildMediaPlaybackHeaders(std::move(url), std::move(token), mediaUserAgents::videoPlayer);
            },
        .head = [owned, shared](QUrl url,
                    HttpHeaders headers) { return headWithin(owned, *shared, std::move(url), std::move(headers)); },
        .openNativePlayer = [](QUrl url, HttpHeaders headers) { return relayedVideoPlayer(url, std::move(headers)); },
        .webViews = loadedWebView::factory(),
        .hosts = VideoSourceResolver::Hosts::from(ApiSettings::current()),
        .bundleIdentifier = QCoreApplication::organizationDomain(), // the bundle identifier, set at start-up
        .dispose = {}, // the owned services go with the last answer that holds them
    };
}

// Nothing is owned here: the callables reach shared instances, so dispose stays empty.
AudioWatchController::Dependencies AudioWatchController::process()
{
    UserService &users = UserService::instance();
    return Dependencies {
        .authToken = [&users] { return users.getAuthToken(); },
        .isAppOrigin = [](const QUrl &url) { return ApiConfig::instance().isAppOrigin(url); },
        .migrateLegacyAppUrl = [](QString url) { return migrateLegacyAppUrl(url); },
        .playbackHeaders =
            [](QUrl url, std::optional<QString> token) {
                return buildMediaPlaybackHeaders(std::move(url), std::move(token), mediaUserAgents::audioPlayer);
            },
        .probeLoad = [](QUrl url, HttpHeaders headers, std::function<QCoro::Task<>()> loader) -> QCoro::Task<> {
            // Each load gets a probe of its own, disposed on success and on failure alike. The
            // callable captures nothing, so the coroutine does not depend on the closure still
            // existing after its first wait.
            auto probe = std::make_shared<MediaStreamAccessProbe>();
            try {
                co_await probe->load<void>(std::move(url), std::move(headers), std::move(loader));
            } catch (...) {
                probe->dispose();
                // Rethrows the original exception, so the controller still sees its type, a
                // cancellation included.
                throw;
            }
            probe->dispose();
        },
        .streamAddress
        = [](QUrl url, HttpHeaders headers) { return MediaStreamRelay::instance().open(url, std::move(headers)); },
        .closeStream = [](QUrl address) { MediaStreamRelay::instance().close(address); },
        .loadEntry =
            [](QString courseId, QString contentId) {
                return MediaProgressService::instance().loadEntry(std::move(courseId), std::move(contentId));
            },
        .saveProgress
        = [](MediaProgressUpdate update) { return MediaProgressService::instance().saveProgress(update); },
        .reportCompletion = [](QString mediaId, qint64 seconds) { return reportListened(std::move(mediaId), seconds); },
        .dispose = {},
    };
}
