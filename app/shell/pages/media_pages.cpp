/*
 * Supplies the media hub, the audio page and the video page with their dependencies and creates
 * the three screens. Account, progress and recommendation calls go to the owner's services through
 * raw pointers, while the hub and the video page also own clients that their lambdas share. Small
 * coroutines hold that shared object until a request ends, so a page can close in mid-request.
 * Streams play through MediaStreamRelay: an address opened there has to be closed again, by the
 * audio controller through closeStream or by the video player's deleter.
 */
#include "app/shell/pages/media_pages.h"

#include "app/config/api_config.h"
#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"
#include "app/controllers/media/watch_texts.h"
#include "app/controllers/navigation/destinations.h"
#include "app/models/media/media_progress_entry.h"
#include "app/platform/desktop/loaded_web_view.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/players/media_stream_relay.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/platform/players/qt_video_player.h"
#include "app/screens/media/audio_watch_screen.h"
#include "app/screens/media/media_hub_screen.h"
#include "app/screens/media/video_watch_screen.h"
#include "app/services/account/user_service.h"
#include "app/services/courses/course_service.h"
#include "app/services/media/catalogue_book_summary_service.h"
#include "app/services/media/media_playback_headers.h"
#include "app/services/media/media_progress_service.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/services/media/media_upload_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/network_region_service.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/shell/app_services.h"
#include "app/shell/pages/media_insert_pages.h"
#include "app/storage/kv_store_factory.h"
#include "app/storage/token_store.h"
#include "app/utils/errors/user_error.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// The hub's own clients, kept by every dependency that uses them.
struct MediaHubOwned {
    // One instance is made per hub. The lambdas in mediaHubDependencies capture it, and keepingHub
    // passes a share to each running request.
    CourseService courses;
    MediaUploadService uploads;
    NetworkRegionService region;

    // `uploads` gets a routing client of its own and the clock of the routing client's process
    // context, not the clock given to the page. The token is read from the store whenever it is
    // asked for, so a later sign-in is picked up. That lambda is itself a coroutine, which is
    // sound because it captures nothing its frame could lose.
    MediaHubOwned()
        : uploads(MediaUploadService::Context {
            .client = RoutingHttpClient::create(),
            .api = ApiConfig::instance(),
            .clock = RoutingHttpClient::Context::process().clock,
            .storedToken = []() -> QCoro::Task<std::optional<QString>> {
                std::optional<QString> token = co_await TokenStore::accessTokenOf(nullptr);
                co_return token;
            },
        })
    {
    }
};

// Awaits the task while its frame holds `owned`, so the service doing the work outlives the hub if
// need be. It stores the result in a T, so it cannot be used with void; keepingHubVoid covers that
// case.
template<typename T>
QCoro::Task<T> keepingHub([[maybe_unused]] std::shared_ptr<MediaHubOwned> owned, QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    co_return value;
}

QCoro::Task<> keepingHubVoid([[maybe_unused]] std::shared_ptr<MediaHubOwned> owned, QCoro::Task<> task)
{
    co_await std::move(task);
}

// Asks for the media list over the given chain. `chain` is a reference and must live until the
// reply arrives. The reply is returned whatever its status, so judging it is up to the caller.
QCoro::Task<HttpResponse> sendMediaList(HttpClient &chain, std::optional<QString> token)
{
    HttpRequest request(
        "GET", QUrl(ApiSettings::current().siteOriginUrl() + CatalogueBookSummaryService::kMediaListPath));
    request.headers.set("Accept", "application/json");
    // Without a token the request goes out with no Authorization header at all; with "abc" it
    // carries "Bearer abc".
    if (token)
        request.headers.set("Authorization", "Bearer " + token->toUtf8());
    HttpResponse reply = co_await chain.send(std::move(request));
    co_return reply;
}

// The region service and the plain client a video page owns, kept by every answer that uses them.
struct VideoWatchOwned {
    NetworkRegionService region;
    // Sends the HEAD checks directly, not through the routing chain that the hub's uploads and the
    // audio probe use.
    QtHttpClient plain;
};

// Does for the video page what keepingHub does for the hub: the frame's share of `owned` outlasts
// the awaited task.
template<typename T>
QCoro::Task<T> keepingVideoWatch([[maybe_unused]] std::shared_ptr<VideoWatchOwned> owned, QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    co_return value;
}

// Asks for a stream's headers without its body, within kPreflightLimit. `owned` is passed by value
// because its plain client is in use until the reply or the time limit, even if the page has
// closed by then.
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
    // The relay takes the headers along with the address, so the player is given a single URL and
    // nothing else.
    const std::optional<QUrl> relayed = MediaStreamRelay::instance().open(url, std::move(headers));
    // Without a relay address there is nothing to play. This is a plain function, so the error is
    // thrown at the call itself, not later through a task.
    if (!relayed)
        throw UserError(WatchTexts::addressCannotBePlayed);
    const QUrl address = *relayed;
    // The custom deleter ties the relay entry to the player: when the last shared_ptr goes, it
    // closes the address and then deletes the player. It holds its own copy of the address, since
    // the locals here are long gone by then.
    return std::shared_ptr<VideoPlayer>(new QtVideoPlayer(address), [address](VideoPlayer *player) {
        MediaStreamRelay::instance().close(address);
        delete player;
    });
}

// One load's access check over a client chain of its own, dropped after the load.
QCoro::Task<> probedLoad(Clock &clock, QUrl url, HttpHeaders headers, std::function<QCoro::Task<>()> loader)
{
    // A new probe and routing client for each load, so disposing of one cannot disturb another
    // load that is still running.
    auto probe = std::make_shared<MediaStreamAccessProbe>(RoutingHttpClient::create(), clock);
    try {
        co_await probe->load<void>(std::move(url), std::move(headers), std::move(loader));
    } catch (...) {
        // Disposed here and again after the try block, so the probe is released whether the load
        // succeeds or fails; the rethrow lets the caller see the original error.
        probe->dispose();
        throw;
    }
    probe->dispose();
}

QCoro::Task<bool> reportListened(QString mediaId, qint64 seconds)
{
    // The journey service completes once its push has ended and reports no outcome.
    co_await AppServices::current().journey().pushContentReadProgress(std::move(mediaId), u"audio"_s, 100, seconds);
    // True means that the push has run to its end, not that the server accepted it. An exception
    // from the push would pass through instead.
    co_return true;
}

} // namespace

namespace mediaPages {

MediaHubController::Dependencies mediaHubDependencies(AppServices &owner, Clock &clock)
{
    // Shared by the region, course, category and upload-deletion lambdas. The pointers below it
    // belong to the owner, which has to outlive the hub and its requests.
    auto owned = std::make_shared<MediaHubOwned>();
    UserService *users = &owner.users();
    HttpClient *chain = &owner.http();
    MediaProgressService *progress = &owner.mediaProgress();
    RecommendationService *recommendations = &owner.recommendations();
    // siteOrigin and agedCourseCleanup are read once, here, whereas sendMediaList asks the
    // settings again for each request. Designated initialisers must follow the order in which the
    // fields are declared, so a new entry cannot go just anywhere.
    return MediaHubController::Dependencies {
        .clock = clock,
        .openStore = [] { return createStore(); },
        .loadLocalUser = [users] { return users->loadLocalUserData(); },
        .currentUser = [users] { return users->getCurrentUser(); },
        .authToken = [users] { return users->getAuthToken(); },
        .detectCountryCode = [owned] { return keepingHub(owned, owned->region.detectCountryCode()); },
        .getCourses = [owned](int pageSize) { return keepingHub(owned, owned->courses.getCourses(pageSize)); },
        .getCourseById = [owned](QString id) { return keepingHub(owned, owned->courses.getCourseById(std::move(id))); },
        .deleteCourse = [owned](QString id) { return keepingHub(owned, owned->courses.deleteCourse(std::move(id))); },
        .fetchDailyFeed = [recommendations] { return recommendations->fetchDailyFeed(); },
        .fetchCategories
        = [owned](QString type) { return keepingHub(owned, owned->uploads.fetchCategories(std::move(type))); },
        .fetchMediaList = [chain](std::optional<QString> token) { return sendMediaList(*chain, std::move(token)); },
        .deleteMediaUpload =
            [owned](QString id, std::optional<QString> token) {
                return keepingHubVoid(owned, owned->uploads.deleteMediaUpload(std::move(id), std::move(token)));
            },
        .clearProgressEntry
        = [progress](QString kind, QString id) { return progress->clearEntry(std::move(kind), std::move(id)); },
        .siteOrigin = ApiSettings::current().siteOriginUrl(),
        .agedCourseCleanup = ApiSettings::current().mediaCourseCleanup,
        .loadProgressEntries = [progress](qsizetype maxItems) { return progress->loadEntries(maxItems); },
        .onProgressChanged =
            [progress](std::function<void()> onChange) {
                // Drops the signal's empty payload and returns the subscription to the caller, who
                // then reloads the entries through loadProgressEntries.
                return progress->changes().listen(
                    [onChange = std::move(onChange)](const std::monostate &) { onChange(); });
            },
    };
}

AudioWatchController::Dependencies audioWatchDependencies(AppServices &owner, Clock &clock)
{
    UserService *users = &owner.users();
    MediaProgressService *progress = &owner.mediaProgress();
    Clock *probeClock = &clock;
    // streamAddress and closeStream form a pair: what the first opens in the relay stays the
    // controller's to close through the second. The audio player is handed to the screen
    // separately, so no deleter does this as it does for video.
    return AudioWatchController::Dependencies {
        .authToken = [users] { return users->getAuthToken(); },
        .isAppOrigin = [](const QUrl &url) { return ApiConfig::instance().isAppOrigin(url); },
        .migrateLegacyAppUrl = [](QString url) { return migrateLegacyAppUrl(url); },
        .playbackHeaders =
            [](QUrl url, std::optional<QString> token) {
                // Names the audio player's user agent; the video page builds its headers with the
                // same function but its own agent.
                return buildMediaPlaybackHeaders(std::move(url), std::move(token), mediaUserAgents::audioPlayer);
            },
        .probeLoad =
            [probeClock](QUrl url, HttpHeaders headers, std::function<QCoro::Task<>()> loader) {
                // The clock is dereferenced into a reference that the load keeps while it is
                // suspended, so it must outlive every load as well as the page.
                return probedLoad(*probeClock, std::move(url), std::move(headers), std::move(loader));
            },
        .streamAddress
        = [](QUrl url, HttpHeaders headers) { return MediaStreamRelay::instance().open(url, std::move(headers)); },
        .closeStream = [](QUrl address) { MediaStreamRelay::instance().close(address); },
        .loadEntry = [progress](QString courseId,
                         QString contentId) { return progress->loadEntry(std::move(courseId), std::move(contentId)); },
        .saveProgress = [progress](MediaProgressUpdate update) { return progress->saveProgress(update); },
        .reportCompletion = [](QString mediaId, qint64 seconds) { return reportListened(std::move(mediaId), seconds); },
        .dispose = {},
    };
}

VideoWatchController::Dependencies videoWatchDependencies(AppServices &owner, Clock &clock)
{
    // Captured by detectCountryCode and `head`, the two answers that need it. The others borrow
    // from the owner or call process-wide objects.
    auto owned = std::make_shared<VideoWatchOwned>();
    UserService *users = &owner.users();
    Clock *shared = &clock;
    return VideoWatchController::Dependencies {
        .clock = clock,
        .detectCountryCode = [owned] { return keepingVideoWatch(owned, owned->region.detectCountryCode()); },
        .authToken = [users] { return users->getAuthToken(); },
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

MediaHubScreen *makeMediaHub(AppServices &owner, Clock &clock, MediaHubOpening opening)
{
    auto *page = new MediaHubScreen(
        mediaHubDependencies(owner, clock), std::move(opening.user), std::move(opening.onBookSummaries), clock);
    // The insert dialog is not among the constructor's arguments, so it is set before the page is
    // handed out.
    page->setInsertDialog(mediaInsertPages::desktopMediaInsert(clock));
    return page;
}

AudioWatchScreen *makeAudioWatch(AppServices &owner, Clock &clock, AudioWatchOpening opening)
{
    // The screen gets sole ownership of its audio player through the unique_ptr, so two audio
    // pages never share one.
    return new AudioWatchScreen(
        audioWatchDependencies(owner, clock), std::make_unique<QtAudioPlayer>(clock), std::move(opening));
}

VideoWatchScreen *makeVideoWatch(AppServices &owner, Clock &clock, VideoWatchOpening opening)
{
    // The opener is kept by the screen after this function returns, so it captures the clock's
    // address by value; the clock itself must outlive the screen.
    Clock *pages = &clock;
    VideoWatchScreen::Openers openers;
    openers.openArticle = [pages](QWidget *page, QString articleId) {
        // The id is copied into the inner callback, so that callback does not depend on this
        // lambda's own parameter.
        return Destinations::openFrom(
            page, *pages, [articleId](Destinations &destinations) { return destinations.openArticleById(articleId); });
    };
    return new VideoWatchScreen(videoWatchDependencies(owner, clock), std::move(opening), std::move(openers));
}

} // namespace mediaPages
