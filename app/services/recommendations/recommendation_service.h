#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/books/book_model.h"
#include "app/models/recommendations/recommendation_feed_result.h"
#include "app/models/recommendations/recommended_course.h"
#include "app/models/recommendations/recommended_song.h"
#include "app/services/recommendations/recommendation_event_queue.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/utils/async/completion_gate.h"
#include "app/utils/async/single_flight.h"
#include "app/utils/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class HomeInterestService;
class HttpClient;
class KvStore;
class PrefsStore;
class TokenStore;
class UserService;
struct HttpResponse;

// The optional values of one event.
struct RecommendationEventValues {
    std::optional<qint64> percent {};
    std::optional<QString> reason {};
    std::optional<qint64> seconds {};
};

// The client of the back end's recommendation API. Events: checked, repeated opens within 5 s dropped, sent as
// one JSON body, and kept in a queue of 60 when the back end could not take them, replayed after the next good
// exchange; reporting never fails towards the caller. Feeds: the reader's feed with a per-reader cache it falls
// back to on any failure, the home page's daily feed (one fetch per reader and three-hour slot), the next articles
// to read after an article, and the rankers that put recommended records first. UI thread only.
class RecommendationService {
public:
    static constexpr std::chrono::seconds kRequestTimeout {15};
    static constexpr std::chrono::seconds kReplayTimeout {8};
    static constexpr qint64 kOpenWindowMs = 5000;
    static constexpr int kMaxRecentOpens = 120;
    static constexpr qint64 kDailySlotMs = 10'800'000; // three hours
    static constexpr qint64 kDailyRequestLingerMs = 5000;
    static constexpr int kDailyFeedCount = 36;
    static constexpr int kMaxNextToRead = 3;
    static inline const QString kEventsPath = QStringLiteral("/api/recommendations/events");
    static inline const QString kFeedPath = QStringLiteral("/api/recommendations/feed");
    static inline const QString kNextToReadPath = QStringLiteral("/api/recommendations/next-to-read/article/");
    static inline const QString kFeedCachePrefix = QStringLiteral("recommendations.feed.v2.");
    static inline const QString kNextToReadCachePrefix = QStringLiteral("recommendations.next_to_read.v1.");
    static inline const QString kNameIdentifierClaim
        = QStringLiteral("http://schemas.xmlsoap.org/ws/2005/05/identity/claims/nameidentifier");

    // Whether a course's category name and title mark a book summary; the media hub answers it.
    using SummaryTest = std::function<bool(const std::optional<QString> &categoryName, const QString &title)>;

    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's key-value store and token store.
        std::shared_ptr<KvStore> preferences;
        TokenStore *tokens = nullptr;
        // The session service the token and its refresh come from; null: the application's.
        UserService *users = nullptr;
        // Null: the process's interest log.
        HomeInterestService *interests = nullptr;
        // Empty: no course counts as a book summary.
        SummaryTest isBookSummary;

        static Context process();
    };

    // transport: the plain client under the service's routing chain (a new platform client when null).
    // chain: the client chain it sends over, shared with its owner.
    RecommendationService(Context context, std::shared_ptr<HttpClient> chain);
    ~RecommendationService();
    RecommendationService(const RecommendationService &) = delete;
    RecommendationService &operator=(const RecommendationService &) = delete;

    // The service the screens share, made on first use.
    static RecommendationService &instance();

    // Sends, queues or drops the event; completes once it has, and never throws.
    QCoro::Task<> trackEvent(QString contentId, QString contentType, QString eventType, ordered_json metadata,
        QString source, RecommendationEventValues values = {});
    QCoro::Task<> trackBookOpen(BookModel book, QString source);
    QCoro::Task<> trackArticleOpen(ArticleModel article, QString source);
    // contentType: "video" or "audio".
    QCoro::Task<> trackCourseOpen(RecommendedCourse course, QString contentType, QString source);
    QCoro::Task<> trackBookSave(BookModel book);
    QCoro::Task<> trackSongOpen(RecommendedSong song);
    QCoro::Task<> trackSongSkipped(RecommendedSong song, qint64 percent, qint64 seconds);
    QCoro::Task<> trackSongCompleted(RecommendedSong song, qint64 seconds);

    // Replays the queue with the token, stopping at the first entry answered 401 or 500 and above, or failing.
    // A call while a replay runs on this instance joins it.
    QCoro::Task<> flushPendingEvents(QString token);
    bool isReplaying() const { return m_replay.isRunning(); }
    // Completes once the replay running on this instance, if any, has ended; starts none.
    QCoro::Task<> replayFinished();

    // The feed (take clamped to 6..60), else the reader's cached feed, else none; never throws for the network,
    // a status or a reply it cannot read.
    QCoro::Task<std::optional<RecommendationFeedResult>> fetchFeed(int take);
    // The cached feed while it is under three hours old, else one fetch of 36 shared by every caller of the same
    // reader and slot until 5 s after it ends.
    QCoro::Task<std::optional<RecommendationFeedResult>> fetchDailyFeed();
    // At most three articles to read after the article, else the last ones cached for it; never none.
    QCoro::Task<QList<ArticleModel>> fetchNextToReadArticles(QString articleId);

    static QList<ArticleModel> rankArticlesByRecommendationIds(
        const QList<ArticleModel> &articles, const QStringList &ids);
    // An empty id list gives the books unchanged, repeats and blank ids included.
    static QList<BookModel> rankBooksByRecommendationIds(const QList<BookModel> &books, const QStringList &ids);
    static QList<RecommendedCourse> rankCoursesByRecommendationIds(
        const QList<RecommendedCourse> &courses, const QStringList &ids);

    // "recommendations.feed.v2." and the FNV-1a 32-bit hash of the subject as 8 lower-case hex digits.
    static QString feedCacheKey(const QString &subject);
    // The access token, or none (signed out, revoked, or no token to be had).
    QCoro::Task<std::optional<QString>> readToken();
    // Whose caches are meant: "user:" and the stored user's id or the token's subject, else the token itself
    // (which only ever enters a key as its hash), else none.
    QCoro::Task<std::optional<QString>> cacheSubject();

private:
    // One daily fetch, shared by the callers of its reader and slot.
    struct DailyRequest {
        CompletionGate done;
        std::optional<RecommendationFeedResult> value;
        std::exception_ptr error;
        // UTC epoch milliseconds at which the fetch ended; none while it runs.
        std::optional<qint64> endedAtMs;
    };

    QCoro::Task<PrefsStore> prefs();
    QCoro::Task<bool> sessionRevoked();
    static HttpHeaders jsonHeaders(const QString &token);
    QCoro::Task<std::optional<QString>> refreshRejectedToken(QString rejected);
    QCoro::Task<HttpResponse> sendWithToken(HttpRequest request, QString token, std::chrono::milliseconds limit);
    void startReplay(QString token);
    QCoro::Task<> replay(QString token);
    QCoro::Task<> sendEvent(QByteArray body);
    bool admitOpen(const QString &key);

    QCoro::Task<std::optional<RecommendationFeedResult>> fetchFeedFor(int take, QString subject, QString token);
    QCoro::Task<> runDailyRequest(std::shared_ptr<DailyRequest> request);
    QCoro::Task<> saveFeedCache(QString subject, RecommendationFeedResult feed);
    QCoro::Task<std::optional<RecommendationFeedResult>> readFeedCache(std::optional<QString> subject);
    QCoro::Task<> saveNextToReadCache(QString articleId, QList<ArticleModel> articles);
    QCoro::Task<QList<ArticleModel>> readNextToReadCache(QString articleId);
    HomeInterestService &interests() const;
    UserService &users() const;
    std::shared_ptr<HttpClient> client() const { return m_client; }

    Context m_context;
    std::shared_ptr<HttpClient> m_client;
    RecommendationEventQueue m_queue;
    // Open key to the epoch milliseconds of its last accepted open, oldest insertion first.
    QList<std::pair<QString, qint64>> m_recentOpenEvents;
    SingleFlight<void> m_replay;
    std::map<QString, std::shared_ptr<DailyRequest>> m_dailyFeedRequests;
};
