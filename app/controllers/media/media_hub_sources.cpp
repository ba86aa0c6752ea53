/*
 * Wires the media hub to the services it runs on by filling a Dependencies struct with small
 * lambdas. Some call process-wide singletons, others call clients in one MediaHubOwned that the
 * lambdas share. Calls on those clients go through keepingHub or keepingHubVoid, which hold the
 * clients until the call has finished.
 */
#include "app/controllers/media/media_hub_sources.h"

#include "app/config/api_config.h"
#include "app/config/api_settings.h"
#include "app/services/account/user_service.h"
#include "app/services/courses/course_service.h"
#include "app/services/media/catalogue_book_summary_service.h"
#include "app/services/media/media_progress_service.h"
#include "app/services/media/media_upload_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/network_region_service.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/storage/kv_store_factory.h"
#include "app/storage/token_store.h"

namespace {

// The hub's own clients, kept by every dependency that uses them.
struct MediaHubOwned {
    CourseService courses;
    MediaUploadService uploads;
    NetworkRegionService region;

    // The stored token is read when the upload service asks for it, not when the service is built.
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

// The shared pointer is taken by value, so it lives in the coroutine frame until the awaited task
// is done. Without it, destroying the Dependencies during a request would destroy the client that
// the task still uses.
template<typename T>
QCoro::Task<T> keepingHub([[maybe_unused]] std::shared_ptr<MediaHubOwned> owned, QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    co_return value;
}

// A separate form is needed because keepingHub stores the result in a variable, which a void task
// does not have.
QCoro::Task<> keepingHubVoid([[maybe_unused]] std::shared_ptr<MediaHubOwned> owned, QCoro::Task<> task)
{
    co_await std::move(task);
}

// Without a token the request goes out with no Authorization header. The reply is returned
// whatever its status, so the caller has to check it.
QCoro::Task<HttpResponse> sendMediaList(std::optional<QString> token)
{
    // The origin is read from the settings at each request, while the siteOrigin dependency is a
    // copy made once, when the dependencies are built.
    HttpRequest request(
        "GET", QUrl(ApiSettings::current().siteOriginUrl() + CatalogueBookSummaryService::kMediaListPath));
    request.headers.set("Accept", "application/json");
    if (token)
        request.headers.set("Authorization", "Bearer " + token->toUtf8());
    HttpResponse reply = co_await RoutingHttpClient::shared().send(std::move(request));
    co_return reply;
}

} // namespace

MediaHubController::Dependencies processMediaHubDependencies()
{
    auto owned = std::make_shared<MediaHubOwned>();
    // The lambdas below hold this reference, so the service has to outlive the returned
    // dependencies.
    UserService &users = UserService::instance();
    return MediaHubController::Dependencies {
        .clock = RoutingHttpClient::Context::process().clock,
        .openStore = [] { return createStore(); },
        .loadLocalUser = [&users] { return users.loadLocalUserData(); },
        .currentUser = [&users] { return users.getCurrentUser(); },
        .authToken = [&users] { return users.getAuthToken(); },
        .detectCountryCode = [owned] { return keepingHub(owned, owned->region.detectCountryCode()); },
        .getCourses = [owned](int pageSize) { return keepingHub(owned, owned->courses.getCourses(pageSize)); },
        .getCourseById = [owned](QString id) { return keepingHub(owned, owned->courses.getCourseById(std::move(id))); },
        .deleteCourse = [owned](QString id) { return keepingHub(owned, owned->courses.deleteCourse(std::move(id))); },
        .fetchDailyFeed = [] { return RecommendationService::instance().fetchDailyFeed(); },
        .fetchCategories
        = [owned](QString type) { return keepingHub(owned, owned->uploads.fetchCategories(std::move(type))); },
        .fetchMediaList = [](std::optional<QString> token) { return sendMediaList(std::move(token)); },
        .deleteMediaUpload =
            [owned](QString id, std::optional<QString> token) {
                // owned is copied here, not moved, because the other argument reads it too and C++
                // does not fix which is evaluated first.
                return keepingHubVoid(owned, owned->uploads.deleteMediaUpload(std::move(id), std::move(token)));
            },
        .clearProgressEntry
        = [](QString kind,
              QString id) { return MediaProgressService::instance().clearEntry(std::move(kind), std::move(id)); },
        .siteOrigin = ApiSettings::current().siteOriginUrl(),
        .agedCourseCleanup = ApiSettings::current().mediaCourseCleanup,
        .loadProgressEntries
        = [](qsizetype maxItems) { return MediaProgressService::instance().loadEntries(maxItems); },
        .onProgressChanged =
            [](std::function<void()> onChange) {
                // The event carries no data, so the adapter drops its argument. What listen
                // returns is passed on to the caller.
                return MediaProgressService::instance().changes().listen(
                    [onChange = std::move(onChange)](const std::monostate &) { onChange(); });
            },
    };
}
