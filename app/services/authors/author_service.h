#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/authors/author_circles_response.h"
#include "app/models/authors/author_profile_response.h"
#include "app/models/books/book_model.h"
#include "app/models/media/uploaded_media_item.h"
#include "app/services/authors/author_wiki_extract.h"
#include "app/services/server_access/routing_http_client.h"

#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ArticleService;
class HttpClient;
class TokenStore;

// The one service for author data: the rotating author circles from the back end, or built on the device from the
// book catalogue when the back end fails (never for China, nor when the country is unknown), and author portraits
// from the Kazakh-language encyclopedia, remembered for the process, misses included; an author's profile and the
// media items that concern the author. UI thread only.
class AuthorService {
public:
    static constexpr std::chrono::seconds kCirclesTimeout {10};
    static constexpr std::chrono::seconds kAvatarTimeout {5};
    static constexpr int kCircleCount = 18;
    static inline const QString kCirclesPath = QStringLiteral("/api/authors/circles");
    static inline const QString kSummaryPath = QStringLiteral("/api/rest_v1/page/summary/");
    static constexpr std::chrono::seconds kProfileTimeout {14};
    static constexpr std::chrono::seconds kEncyclopediaTimeout {7};
    static constexpr std::chrono::seconds kMediaTimeout {12};
    static constexpr int kMediaTake = 50;
    // The largest media list read: one of 50 is some 50 KB, and parsing 20 MB held the UI thread.
    static constexpr qsizetype kMaxMediaListBytes = 1024 * 1024;
    static constexpr int kRelatedAuthorCount = 18;
    static inline const QString kProfilePath = QStringLiteral("/api/authors/profile");
    static inline const QString kMediaListPath = QStringLiteral("/api/media/list");
    static inline const QString kEncyclopediaActionPath = QStringLiteral("/w/api.php");

    // The country the device connects from, or none when it cannot be told.
    using CountryDetector = std::function<QCoro::Task<std::optional<QString>>()>;
    // Up to 24 articles of an author; throws when they cannot be fetched.
    using ArticlesByAuthor = std::function<QCoro::Task<QList<ArticleModel>>(QString author)>;

    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's token store.
        TokenStore *tokens = nullptr;
        // Empty: a region service of its own (its answers are shared with every region service). It must not be
        // a capturing lambda coroutine: return the task of an object the function keeps.
        CountryDetector detectCountry {};
        // The encyclopedia's HTTPS base; portraits are not asked for over anything else.
        QString encyclopediaBaseUrl {};
        // Empty: the service's own article service. Like detectCountry, not a capturing lambda coroutine.
        ArticlesByAuthor fetchArticlesByAuthor {};

        static Context process();
    };

    // transport: the plain client under the service's routing chain (a new platform client when null).
    // chain: the client chain it sends over, shared with its owner.
    AuthorService(Context context, std::shared_ptr<HttpClient> chain);
    ~AuthorService();
    AuthorService(const AuthorService &) = delete;
    AuthorService &operator=(const AuthorService &) = delete;

    // The server's circles for the category (10 s); on any failure the circles built from the books, or the empty
    // response for China and for an unknown country. Never throws.
    QCoro::Task<AuthorCirclesResponse> fetchAuthorCircles(
        std::optional<QString> category, int count, QList<BookModel> books, int seed);
    // A portrait address for the author, from the cache or the encyclopedia's page summary (5 s); none when there
    // is none. Every answer, a miss or failure too, is kept for the process. Never throws.
    QCoro::Task<std::optional<QString>> resolveAuthorAvatar(QString name);
    // The region service's country code, without forcing a new detection.
    QCoro::Task<std::optional<QString>> detectCountryCode();

    // The circles drawn from the books alone: the category's shelf pool or matching books, one count per primary
    // author, at most count authors of which about 65 % have two books or more, in an order fixed by the seed.
    QCoro::Task<AuthorCirclesResponse> buildLocalAuthorCircles(
        int count, QList<BookModel> books, int seed, std::optional<QString> category = std::nullopt);
    // The same, at once.
    AuthorCirclesResponse localAuthorCircles(
        int count, const QList<BookModel> &books, int seed, const std::optional<QString> &category) const;

    // The article service the author profile reads through, made on first use.
    ArticleService &articles();

    // The author's profile: the cached one of the region unless forceRefresh, else the server's (14 s); when the
    // server fails, outside China and in a known region, the profile built on the device. Throws
    // AuthorProfileUnavailableException on 403 and 404 (dropping the cached one), in China and with no country.
    QCoro::Task<AuthorProfileResponse> fetchAuthorProfile(QString name, QList<BookModel> books, bool forceRefresh);
    // The profile built from the books, the author's articles and the encyclopedia; never throws.
    QCoro::Task<AuthorProfileResponse> buildLocalAuthorProfile(QString name, QList<BookModel> books);
    // The encyclopedia article of the name (7 s), none when there is none or it fails.
    QCoro::Task<std::optional<AuthorWikiExtractResult>> fetchKazakhWikipediaProfile(QString name);
    static AuthorArticleItem mapArticleToDto(const ArticleModel &article);
    // The library's media items that concern the author (12 s), course media and items unplayable in the region
    // left out. Throws UserError when the list cannot be fetched or read.
    QCoro::Task<QList<UploadedMediaItem>> fetchAuthorMedia(AuthorProfileResponse profile);

private:
    QCoro::Task<std::optional<AuthorCirclesResponse>> requestCircles(
        std::optional<QString> category, int count, int seed, bool forChina);
    QCoro::Task<std::optional<QString>> requestAvatar(QString key);
    std::shared_ptr<HttpClient> client() const { return m_client; }
    QCoro::Task<std::optional<QString>> countryOrNone();
    QCoro::Task<std::optional<AuthorProfileResponse>> requestProfile(QString keyName, bool forChina);
    QCoro::Task<QList<ArticleModel>> authorArticles(QString name);
    QCoro::Task<std::optional<QString>> readToken();
    QList<AuthorWebMaterial> outsideMaterials(const QString &name) const;

    Context m_context;
    std::shared_ptr<HttpClient> m_client;
    // Canonical (else trimmed) name to its portrait, none for a miss; unbounded, for the process.
    QHash<QString, std::optional<QString>> m_avatars;
    // "cn:" or "global:" and the canonical name to its profile, for the process.
    QHash<QString, AuthorProfileResponse> m_profiles;
};
