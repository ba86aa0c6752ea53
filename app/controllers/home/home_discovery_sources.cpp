/*
 * Builds the discovery view's sources out of the application's services. `process()` fills one
 * `HomeDiscoverySources` value: plain pointers for the services the view uses directly, and
 * closures for the book, article and report steps. The four closures that work on the held
 * services share one `DiscoveryOwnedServices`, and each wraps its task so that the holder lives as
 * long as the task does. The page adds its own two callbacks to the returned value.
 */
#include "app/controllers/home/home_discovery_sources.h"

#include "app/config/api_settings.h"
#include "app/services/books/book_service.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/home/daily_discovery_service.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/network_region_service.h"
#include "app/storage/kv_store_factory.h"

namespace {

// The page's own region check, released with the last opener that holds it, beside the application's services.
struct DiscoveryOwnedServices {
    BookService &books = BookService::instance();
    ErrorReportingService &errors = ErrorReportingService::instance();
    NetworkRegionService region;
};

// Keeps the services alive until the task ends, even when the page goes meanwhile.
template<typename T>
QCoro::Task<T> keepingDiscoveryServices(
    [[maybe_unused]] std::shared_ptr<DiscoveryOwnedServices> services, QCoro::Task<T> task)
{
    // `services` is a by-value parameter and so lives in this coroutine's frame. Without it the
    // region check could be destroyed while its task is still suspended.
    T value = co_await std::move(task);
    co_return value;
}

} // namespace

HomeDiscoverySources HomeDiscoverySources::process()
{
    auto services = std::make_shared<DiscoveryOwnedServices>();
    HomeDiscoverySources sources;
    sources.store = KvStoreFactory::instance().store();
    sources.interest = &HomeInterestService::instance();
    // Makes a new service on each call, unlike the singletons around it; the caller shares
    // ownership of the result.
    sources.makeDaily = [] { return std::make_shared<DailyDiscoveryService>(); };
    sources.gallery = &GalleryExportService::instance();

    HomeDiscoveryActions::Hooks &hooks = sources.hooks;
    hooks.checkBookDownloaded = [services](QString id) {
        return keepingDiscoveryServices(services, services->books.checkBookDownloaded(std::move(id)));
    };
    hooks.readingProgress = [services](QString id) {
        return keepingDiscoveryServices(services, services->books.getReadingProgress(std::move(id)));
    };
    // Captures no holder, as the service is looked up as a singleton at the time of the call.
    hooks.trackArticleOpen = [](ArticleModel article, QString source) {
        return RecommendationService::instance().trackArticleOpen(std::move(article), std::move(source));
    };
    hooks.localRecommendedBookIds = [](const QList<BookModel> &books, const QList<BookCategory> &categories) {
        return HomeInterestService::instance().localRecommendedBookIds(books, categories);
    };

    HomeNetworkIssueReport::Sources &report = sources.report;
    // Read once, when the sources are built: a later change of the site's address does not reach
    // this copy.
    report.baseUrl = ApiSettings::current().siteOriginUrl();
    report.reportError = [services](QString message, QString type, ErrorReportOptions options) {
        return keepingDiscoveryServices(
            services, services->errors.reportError(std::move(message), std::move(type), std::move(options)));
    };
    report.detectCountryCode
        = [services] { return keepingDiscoveryServices(services, services->region.detectCountryCode()); };
    return sources;
}
