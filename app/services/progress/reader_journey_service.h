#pragma once

#include "app/models/articles/liked_article_entry.h"
#include "app/models/articles/saved_article_entry.h"
#include "app/models/progress/article_action_snapshot.h"
#include "app/models/progress/reader_insight.h"
#include "app/models/progress/reader_leaderboard.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/utils/async/broadcast_stream.h"

#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>

class HttpClient;
class KvStore;
class TokenStore;
class UserService;

// The reader journey: the client of the back end's reader API (progress pushes, saved and liked state on the
// server, the global leaderboard and the reader's insights, with the last answer of each cached) and the local
// memory of article actions (opened, liked, saved, read) that the home page and the profile read without asking
// the back end. Runs on the UI thread; nothing here throws to its caller.
class ReaderJourneyService {
public:
    static constexpr std::chrono::seconds kRequestTimeout {15};
    static constexpr int kLeaderboardTake = 7;
    static constexpr qsizetype kMaxMemories = 120;
    static constexpr qsizetype kMaxListedArticles = 200;
    static constexpr qsizetype kMaxLoadedArticles = 80;
    static constexpr qsizetype kRecentArticles = 8;
    static constexpr qint64 kMaxPushSeconds = 86400;
    static constexpr qint64 kHiddenFromHomeAbovePercent = 90;

    static inline const QString kPushPath = QStringLiteral("/api/reader/sync/push");
    static inline const QString kSavePath = QStringLiteral("/api/reader/me/save");
    static inline const QString kLikePath = QStringLiteral("/api/reader/me/like");
    static inline const QString kLeaderboardPath = QStringLiteral("/api/reader/leaderboard/global");
    static inline const QString kInsightsPath = QStringLiteral("/api/reader/me/insights");
    static inline const QString kLeaderboardCacheKey = QStringLiteral("reader.leaderboard.cache.v1");
    static inline const QString kInsightCacheKey = QStringLiteral("reader.insight.cache.v1");

    static inline const QString kMemoriesKey = QStringLiteral("article_action_memories_v1");
    static inline const QString kLikedListKey = QStringLiteral("article_liked_articles_v1");
    static inline const QString kSavedListKey = QStringLiteral("article_saved_articles_v1");
    static inline const QString kLikedFlagPrefix = QStringLiteral("article_action_liked_");
    static inline const QString kSavedFlagPrefix = QStringLiteral("article_action_saved_");
    static inline const QString kReadFlagPrefix = QStringLiteral("article_action_read_");

    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's key-value store and token store.
        std::shared_ptr<KvStore> preferences;
        TokenStore *tokens = nullptr;

        static Context process();
    };

    // userService: borrowed, the application's one when null. transport: the plain client
    // under the service's routing chain (a new platform client when null).
    // userService: borrowed, outlives the service; chain: the client chain it sends over, shared with its owner.
    ReaderJourneyService(Context context, UserService &userService, std::shared_ptr<HttpClient> chain);
    ~ReaderJourneyService();
    ReaderJourneyService(const ReaderJourneyService &) = delete;
    ReaderJourneyService &operator=(const ReaderJourneyService &) = delete;

    // Closes the client chain; later requests end as failures and no more change events are sent.
    void dispose();

    // --- The back end ---

    // One "read_progress" event: the percent clamped to 0..100, the seconds to 0..86400, the metadata as compact
    // JSON text when it has a key. Nothing is sent for a blank id, a revoked sign-in, or stored tokens that give
    // no usable access token now; a guest pushes without Authorization. One repeat after a refresh on a 401
    // that carries no restriction. Completes when the push has ended; never fails.
    QCoro::Task<> pushContentReadProgress(QString contentId, QString contentType, qint64 percent, qint64 seconds,
        std::optional<ordered_json> metadata = std::nullopt);
    QCoro::Task<> pushArticleReadProgress(
        QString articleId, std::optional<ordered_json> metadata, qint64 percent, qint64 seconds);

    // The state the back end reports after the switch, or none (no stored token, a failure, an unreadable answer).
    QCoro::Task<std::optional<bool>> toggleContentSave(QString contentId, QString contentType, bool enabled);
    QCoro::Task<std::optional<bool>> toggleArticleLike(QString articleId, bool enabled);
    QCoro::Task<std::optional<bool>> toggleArticleSave(QString articleId, bool enabled);

    // The cached board while it is fresh or without a token; otherwise the back end's, cached on the way; the
    // cache again when the back end fails.
    QCoro::Task<std::optional<ReaderLeaderboard>> fetchLeaderboard();
    QCoro::Task<std::optional<ReaderLeaderboard>> loadCachedLeaderboard(int take = kLeaderboardTake);
    // None without a token; otherwise the back end's, cached on the way, or the cache when it fails.
    QCoro::Task<std::optional<ReaderInsight>> fetchInsights();
    QCoro::Task<std::optional<ReaderInsight>> loadCachedInsight();

    // --- The local article action memory ---

    // Remembers one action ("open", "like", "dislike", "save", "unsave", "share") as the article's only memory,
    // newest first, at most 120.
    QCoro::Task<> recordLocalAction(QString action, QString articleId, std::optional<QString> articleTitle = {},
        std::optional<ordered_json> metadata = {}, std::optional<QString> reason = {});
    // Sets the article's read flag (title and metadata are not kept).
    QCoro::Task<> markArticleRead(
        QString articleId, std::optional<QString> articleTitle = {}, std::optional<ordered_json> metadata = {});
    // Stores the flag, then keeps the liked (saved) list.
    QCoro::Task<> setArticleLikedLocal(
        QString articleId, std::optional<QString> articleTitle, bool liked, ordered_json metadata = {});
    QCoro::Task<> setArticleSavedLocal(
        QString articleId, std::optional<QString> articleTitle, bool saved, ordered_json metadata = {});
    // The article moves to the front of the list when the flag is true and leaves it otherwise; at most 200.
    QCoro::Task<> rememberLikedArticle(
        QString articleId, std::optional<QString> articleTitle, bool liked, ordered_json metadata = {});
    QCoro::Task<> rememberSavedArticle(
        QString articleId, std::optional<QString> articleTitle, bool saved, ordered_json metadata = {});

    // Articles read past 90 % by any memory or list entry.
    QCoro::Task<QSet<QString>> loadArticleIdsHiddenFromHome();
    // The articles whose flag is true, newest first, at most 80.
    QCoro::Task<QList<LikedArticleEntry>> loadLikedArticles();
    QCoro::Task<QList<SavedArticleEntry>> loadSavedArticles();
    QCoro::Task<ArticleActionSnapshot> loadActionSnapshot();

    // An event after every local change that the store accepted.
    BroadcastStream<std::monostate> &localActionsChanged() { return m_localActionsChanged; }

private:
    enum class ListKind { Liked, Saved };

    QCoro::Task<KvStore *> store();
    QCoro::Task<TokenStore *> tokens();
    std::shared_ptr<HttpClient> client() const;
    qint64 nowUtcMicros() const;

    // The server side's steps.
    QCoro::Task<> postReaderAccess(QString path, ordered_json payload);
    QCoro::Task<HttpHeaders> readerJsonHeaders(std::optional<QString> token);
    QCoro::Task<std::optional<QString>> readToken();
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<std::optional<bool>> toggleContent(
        QString contentId, QString contentType, bool enabled, QString path, std::string replyKey);
    void cacheLeaderboard(const ReaderLeaderboard &board);
    bool isLeaderboardCacheStale(const ReaderLeaderboard &board) const;
    void cacheInsight(const ReaderInsight &insight);
    void writeCacheDetached(QString key, QString text);

    // The local side's steps.
    QCoro::Task<> setFlag(QString key, bool value);
    QCoro::Task<> rememberArticle(
        ListKind kind, QString articleId, std::optional<QString> articleTitle, bool flag, ordered_json metadata);
    template<typename Entry>
    QCoro::Task<QList<Entry>> loadFlaggedArticles(ListKind kind);
    void announceLocalChange();

    Context m_context;
    UserService *m_user;
    std::shared_ptr<HttpClient> m_client;
    bool m_disposed = false;
    BroadcastStream<std::monostate> m_localActionsChanged;
};
