#pragma once

#include "app/models/articles/article_model.h"
#include "app/services/articles/article_offline_cache.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/utils/async/cancellation.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ArticleSnapshotSource;
class ArticleThumbnailEraser;
class HttpClient;
class KvStore;
class TokenStore;
class UserService;
struct HttpResponse;

// The optional query of an article list: "skip" only above 0, texts only when not empty.
struct ArticleListQuery {
    std::optional<int> skip {};
    bool includeContent = false;
    std::optional<QString> categorySlug {};
    std::optional<QString> type {};
    std::optional<QString> author {};
};

// The body of a content replacement; the optional members are sent only when not blank.
struct ArticleContentUpdate {
    QString id {};
    QString title {};
    QString contentJson {};
    bool isActive = true;
    std::optional<QString> summary {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QString> coverImageUrl {};
    std::optional<QString> author {};
    std::optional<QString> tags {};
    std::optional<QString> contentTags {};
};

// How a background prefetch picks and fetches its articles.
struct ArticlePrefetchOptions {
    QStringList recommendedArticleIds {};
    bool discoverAdditional = true;
    std::optional<std::chrono::milliseconds> detailTimeout {};
};

// The client of the back end's article endpoints (lists, one article in full, the read mark, creating an
// article, replacing its content) and the keeper of the offline article copies. The application has one, owned by
// its services' owner, that screens and services borrow (tests make their own); the prefetch and the cache cleanup
// run one at a time across all instances.
// Its own failures carry short English texts with the HTTP status; missing or refused authorisation is an
// AuthRequiredException.
class ArticleService {
public:
    static constexpr std::chrono::seconds kRequestTimeout {30};
    static inline const QString kArticlesPath = QStringLiteral("/api/Articles");

    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's key-value store and token store.
        std::shared_ptr<KvStore> preferences;
        TokenStore *tokens = nullptr;
        // Null: no home snapshot to fall back on, no picture files to delete on eviction. Both must outlive the
        // cache work the service starts without waiting.
        ArticleSnapshotSource *snapshots = nullptr;
        ArticleThumbnailEraser *thumbnails = nullptr;
    };

    using ListQuery = ArticleListQuery;
    using ContentUpdate = ArticleContentUpdate;
    using PrefetchOptions = ArticlePrefetchOptions;

    // userService: borrowed, the application's one when null. transport: the plain client under the service's
    // routing chain (a new platform client when null).
    explicit ArticleService(
        Context context, UserService *userService = nullptr, std::unique_ptr<HttpClient> transport = nullptr);
    // The application's article service.
    static ArticleService &instance();
    ~ArticleService();
    ArticleService(const ArticleService &) = delete;
    ArticleService &operator=(const ArticleService &) = delete;

    // GET "/api/Articles": throws UserError on a status other than 200, HttpError on a time-out or transport
    // failure. An empty or non-JSON body gives an empty list; a record that cannot be read is skipped.
    QCoro::Task<QList<ArticleModel>> fetchArticles(int take, ListQuery query = {});
    QCoro::Task<QList<ArticleModel>> fetchArticlesByType(QString type);
    QCoro::Task<QList<ArticleModel>> fetchArticlesByAuthor(QString author);
    // One article in full, stored offline on the way; none for a blank identifier (or "." and "..", which no path
    // segment holds), an empty or unusable reply, or a sign-in revoked while it waited. Throws UserError on a
    // status other than 200.
    QCoro::Task<std::optional<ArticleModel>> fetchArticle(QString articleId);
    // Marks the article read; never fails.
    QCoro::Task<> recordRead(QString articleId);
    QCoro::Task<std::optional<ArticleModel>> createArticle(
        QString title, QString contentJson, QString thumbnailUrl, QString accessToken);
    // Tries PUT and PATCH on the article, then on its "/content"; a try answered 404 or 405 goes on to the next.
    QCoro::Task<std::optional<ArticleModel>> updateArticleContent(ContentUpdate update);
    // Closes the client chain.
    void dispose();

    // The offline copies (see ArticleOfflineCache).
    QCoro::Task<> cacheArticleLocally(ArticleModel article);
    QCoro::Task<std::optional<ArticleModel>> loadCachedArticle(QString articleId);
    QCoro::Task<> updateOfflineReadProgress(QString articleId, int percent);
    QCoro::Task<int> cleanupExpiredOfflineArticles(ArticleCacheCleanup mode = ArticleCacheCleanup::IfDue);
    // Fetches in full, at most once per eight minutes and one run at a time in the process, up to detailLimit
    // (1..50) articles of the seeds and of the newest poolSize (20..200) ones that have no fresh or finished copy.
    // Gives the number fetched with content.
    QCoro::Task<int> prefetchNewArticlesInBackground(
        int detailLimit, QList<ArticleModel> seedArticles, int poolSize, PrefetchOptions options = {});

    // The reply body as UTF-8, trimmed, cut to 200 characters followed by "..." when longer.
    static QString safeBodySnippet(const QByteArray &body);
    // A thumbnail or cover path as the back end takes it: unquoted, forward slashes, no "~", "./" or "wwwroot".
    static QString normalizeMediaPath(const QString &path);

private:
    QCoro::Task<std::optional<ArticleModel>> fetchArticleWithin(QString articleId, CancellationToken cancellation);
    QCoro::Task<HttpResponse> sendArticleRequest(HttpRequest request);
    QCoro::Task<int> runPrefetch(
        int detailLimit, QList<ArticleModel> seedArticles, int poolSize, PrefetchOptions options);
    QCoro::Task<bool> prefetchOne(QString articleId, std::optional<std::chrono::milliseconds> timeout);
    QCoro::Task<std::optional<QString>> readStoredToken();
    std::shared_ptr<HttpClient> client() const;
    QUrl articleUrl(const QString &articleId, const QString &suffix = {}) const;
    QString snippetText(const QByteArray &body) const;

    Context m_context;
    UserService *m_user;
    std::shared_ptr<HttpClient> m_client;
    std::shared_ptr<ArticleOfflineCache> m_cache;
};
