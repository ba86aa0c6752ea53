#pragma once

#include "app/models/ai_hub/article_ai_start_result.h"
#include "app/services/server_access/routing_http_client.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class TokenStore;
class QUrl;

// The back end's article-generation runs: starting one and following its state. Both walk a fixed list of
// endpoints, noting each failed attempt; the final error quotes the first four notes. Each owner makes its own
// instance, with its own client chain, and disposes of it.
class ArticleAiService {
public:
    static constexpr std::chrono::seconds kStartTimeout {300};
    static constexpr std::chrono::seconds kStatusTimeout {30};
    static constexpr int kMaxArticles = 50;
    static constexpr int kQuotedNotes = 4;
    static inline const QString kRunNowPath = QStringLiteral("/api/ai-articles/run-now");
    static inline const QString kJobsPath = QStringLiteral("/api/ai-articles/jobs");

    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's token store.
        TokenStore *tokens = nullptr;

        static Context process();
    };

    // chain: the client chain it sends over, shared with its owner.
    ArticleAiService(Context context, std::shared_ptr<HttpClient> chain);
    ~ArticleAiService();
    ArticleAiService(const ArticleAiService &) = delete;
    ArticleAiService &operator=(const ArticleAiService &) = delete;

    void dispose();

    // Starts a run writing count articles (clamped to 1..50): run-now first, then the fallback endpoints, which are
    // tried only while nothing can have started (400, 404, 405, or a run-now that says it failed). Throws
    // AuthRequiredException on 401 or 403, HttpError on a time-out or transport failure, UserError otherwise.
    QCoro::Task<ArticleAiStartResult> startGeneration(int count);
    // The job's state from the jobs list, else from the status endpoints; none for a blank identifier. Throws as
    // startGeneration does.
    QCoro::Task<std::optional<ArticleAiJobStatus>> fetchJobStatus(QString jobId);

    static QStringList fallbackStartPaths();

private:
    QCoro::Task<HttpResponse> send(
        QByteArray method, QUrl url, std::optional<QByteArray> jsonBody, std::chrono::seconds limit, QString token);
    QCoro::Task<QString> readToken();
    QUrl urlOf(const QString &path) const;
    // The failure of a walk: the prefix and the first notes, as the user may read them.
    static QString failure(const QString &prefix, const QStringList &notes);

    Context m_context;
    std::shared_ptr<HttpClient> m_client;
};
