#pragma once

#include "app/models/ai_hub/article_ai_start_result.h"
#include "app/services/server_access/routing_http_client.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class KvStore;
class TokenStore;
class QUrl;

// The back end's article-generation jobs: starting one and reading its state. Each owner makes its own instance,
// with its own client chain, and disposes of it.
class ArticleAiService {
public:
    static constexpr std::chrono::seconds kRequestTimeout {30};
    static constexpr int kMaxArticles = 50;
    static inline const QString kRunNowPath = QStringLiteral("/api/ai-articles/run-now");
    static inline const QString kJobsPath = QStringLiteral("/api/ai-articles/jobs");

    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's key-value store and token store.
        std::shared_ptr<KvStore> preferences {};
        TokenStore *tokens = nullptr;

        static Context process();
    };

    explicit ArticleAiService(Context context = Context::process(), std::unique_ptr<HttpClient> transport = nullptr);
    // The application's, owned by its services' owner.
    static ArticleAiService &instance();
    ~ArticleAiService();
    ArticleAiService(const ArticleAiService &) = delete;
    ArticleAiService &operator=(const ArticleAiService &) = delete;

    void dispose();

    // Starts a job writing count articles (clamped to 1..50). Throws AuthRequiredException on 401 or 403, and
    // UserError otherwise.
    QCoro::Task<ArticleAiStartResult> startGeneration(int count);
    // The job's state; none for a blank identifier, a job the list does not hold, or a 404 or 405. Throws as
    // startGeneration does.
    QCoro::Task<std::optional<ArticleAiJobStatus>> fetchJobStatus(QString jobId);

private:
    QCoro::Task<HttpResponse> send(QByteArray method, QUrl url);

    Context m_context;
    std::shared_ptr<HttpClient> m_client;
};
