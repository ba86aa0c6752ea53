#pragma once

#include "app/models/articles/article_model.h"
#include "app/services/articles/article_thumbnail_eraser.h"
#include "app/services/server_access/routing_http_client.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class TokenStore;
struct HttpResponse;

// The article picture files: one per article in "article_thumbnails" under the application-support folder, holding
// the downloaded bytes as received. A picture is fetched when there is no sound copy or the copy is older than the
// article, kept only when the reply is an image, and deleted when the offline cache evicts the article. Nothing
// fails towards the caller: every failure ends in false, none or 0. Made once at start-up and handed to its users.
class ArticleThumbnailCacheService final : public ArticleThumbnailEraser {
public:
    static constexpr std::chrono::seconds kDownloadTimeout {12};
    static constexpr std::chrono::milliseconds kBatchPause {60};
    static inline const QString kFolderName = QStringLiteral("article_thumbnails");
    static inline const QString kFileExtension = QStringLiteral(".img");
    static inline const QByteArray kAccept = "image/*,*/*;q=0.8";

    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's token store.
        TokenStore *tokens = nullptr;
        // The application-support folder; empty when the platform gives none.
        std::function<QString()> supportDirectory;
    };

    // chain: the client chain it downloads over, shared with its owner.
    ArticleThumbnailCacheService(Context context, std::shared_ptr<HttpClient> chain);
    ~ArticleThumbnailCacheService() override;

    // The owner's service, made on first use (start-up asks for it early). Tests build their own.
    static ArticleThumbnailCacheService &instance();

    // The file of the article's copy (whether or not it exists yet); none for an identifier that cannot be a file
    // name or when there is no support folder.
    std::optional<QString> localThumbnailPath(const QString &articleId) const;
    // True when a new copy was written.
    QCoro::Task<bool> cacheThumbnailForArticle(ArticleModel article);
    // Caches the first `limit` distinct articles one after another, pausing after each; the number written.
    QCoro::Task<int> cacheMissingThumbnails(QList<ArticleModel> articles, int limit);
    // True when a file was deleted.
    QCoro::Task<bool> deleteThumbnailForArticle(QString articleId) override;

    // The first network address of the article's picture candidates on the primary base; none when it has none.
    std::optional<QUrl> pickNetworkSource(const ArticleModel &article) const;

    // "Accept" always; "Authorization" with the stored token only for HTTPS on the back end's own origins.
    QCoro::Task<HttpHeaders> requestHeaders(QUrl url);

    // JPEG, PNG, GIF, WebP, BMP or AVIF by its first bytes.
    static bool hasImageSignature(QByteArrayView bytes);
    // An HTML page by its first 220 bytes.
    static bool looksLikeHtml(QByteArrayView bytes);
    static bool looksLikeImagePayload(const HttpResponse &response);
    // Too short to be a picture, an HTML page, or unreadable.
    static bool isCorruptedThumbnail(const QString &path);
    // The copy is older than the article's update time (or its status cannot be read).
    static bool isStale(const ArticleModel &article, const QString &path);
    static std::optional<QDateTime> parseUpdatedAt(const ArticleModel &article);

private:
    QCoro::Task<bool> cacheThumbnailIfNeeded(ArticleModel article);
    QCoro::Task<std::optional<QString>> readAccessToken();

    Context m_context;
    std::shared_ptr<HttpClient> m_client;
};
