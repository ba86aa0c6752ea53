#include "app/controllers/articles/article_reader_state.h"
#include "app/services/account/user_service.h"
#include "app/services/articles/article_service.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/account_security_client.h"
#include "app/storage/prefs_store.h"

namespace {

QCoro::Task<std::pair<bool, bool>> readStoredActionFlags(QString id)
{
    QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
    const PrefsStore prefs = co_await std::move(opening);
    co_return std::pair {prefs.getBool(ReaderJourneyService::kLikedFlagPrefix + id).value_or(false),
        prefs.getBool(ReaderJourneyService::kSavedFlagPrefix + id).value_or(false)};
}

// Runs one call of a service the reader owns, keeping the service alive until the call ends: the reader may be
// closed while it waits.
template<typename T, typename Service, typename Call>
QCoro::Task<T> keeping(std::shared_ptr<Service> service, Call call)
{
    QCoro::Task<T> task = call(*service);
    if constexpr (std::is_void_v<T>)
        co_await std::move(task);
    else
        co_return co_await std::move(task);
}

} // namespace

ArticleReaderState::Sources ArticleReaderState::Sources::over(
    std::shared_ptr<ArticleService> articles, std::shared_ptr<UserService> users)
{
    // The reader borrows its user and article services; a call keeps them while it runs. The snapshot,
    // recommendation and journey services are the application's. The article service borrows the user service, so
    // the user service goes only after it.
    articles = std::shared_ptr<ArticleService>(articles.get(), [owner = articles, users](ArticleService *) mutable {
        owner.reset();
        users.reset();
    });
    Sources sources;
    sources.loadCachedArticle = [articles](QString id) {
        return keeping<std::optional<ArticleModel>>(
            articles, [id](ArticleService &service) { return service.loadCachedArticle(id); });
    };
    sources.fetchArticle = [articles](QString id) {
        return keeping<std::optional<ArticleModel>>(
            articles, [id](ArticleService &service) { return service.fetchArticle(id); });
    };
    sources.fetchFirstPage = [articles](int take) {
        return keeping<QList<ArticleModel>>(articles, [take](ArticleService &service) {
            return service.fetchArticles(take, ArticleListQuery {.includeContent = true});
        });
    };
    sources.findSnapshotArticle
        = [](QString id) { return OfflineSnapshotService::instance().findHomeArticleById(std::move(id)); };
    sources.cacheArticle = [articles](ArticleModel article) {
        return keeping<void>(
            articles, [article](ArticleService &service) { return service.cacheArticleLocally(article); });
    };
    sources.recordRead = [articles](QString id) {
        return keeping<void>(articles, [id](ArticleService &service) { return service.recordRead(id); });
    };
    sources.trackOpen = [](ArticleModel article, QString source) {
        return RecommendationService::instance().trackArticleOpen(std::move(article), std::move(source));
    };
    sources.currentUser = [users] {
        return keeping<std::optional<UserModel>>(users, [](UserService &service) { return service.getCurrentUser(); });
    };
    sources.localUser = [users] {
        return keeping<std::optional<UserModel>>(
            users, [](UserService &service) { return service.loadLocalUserData(); });
    };
    sources.readActionFlags = [](QString id) { return readStoredActionFlags(std::move(id)); };
    sources.revocationGeneration = [] { return AccountSecurityClient::revocationGeneration(); };
    sources.listenRevocations = [](std::function<void()> onRevoked) {
        return AccountSecurityClient::sessionRevocations().listen(
            [onRevoked = std::move(onRevoked)](const SessionRevocation &) { onRevoked(); });
    };
    // Nothing to close: the services are shared, and a closed reader ignores what its calls bring.
    sources.dispose = [] {};
    return sources;
}
