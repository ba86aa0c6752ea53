#pragma once

#include "app/models/ai_hub/ai_assistant_capability.h"
#include "app/models/ai_hub/ai_assistant_text_job.h"
#include "app/models/ai_hub/ai_assistant_text_job_start_result.h"
#include "app/services/server_access/routing_http_client.h"

#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class UserService;

struct AiAssistantResponse {
    QString content;
};

// The client of the back end's AI assistant: capabilities and quotas, the user's jobs, starting article and
// translation jobs, deleting one, and a short written answer without a job. Every request carries the device
// identifier and, when a local user exists, the bearer token; a read or deletion the server refuses with the token
// is asked once more as the anonymous device. Each attempt may take up to 300 s. Every failure is a UserError with
// one Kazakh sentence.
class AiAssistantService {
public:
    static constexpr std::chrono::seconds kRequestTimeout {300};
    static constexpr int kJobsLimit = 30;
    static inline const QString kCapabilitiesPath = QStringLiteral("/api/ai-assistant/capabilities");
    static inline const QString kJobsPath = QStringLiteral("/api/ai-assistant/jobs");
    static inline const QString kArticleJobsPath = QStringLiteral("/api/ai-assistant/article-jobs");
    static inline const QString kTranslateJobsPath = QStringLiteral("/api/ai-assistant/translate-jobs");
    static inline const QString kArticlePath = QStringLiteral("/api/ai-assistant/article");

    struct Context {
        RoutingHttpClient::Context routing;

        static Context process();
    };

    // chain: the client chain it sends over, shared with its owner; users: borrowed, outlives the service.
    AiAssistantService(Context context, std::shared_ptr<HttpClient> chain, UserService &users);
    // The application's, owned by its services' owner.
    static AiAssistantService &instance();
    ~AiAssistantService();
    AiAssistantService(const AiAssistantService &) = delete;
    AiAssistantService &operator=(const AiAssistantService &) = delete;

    QCoro::Task<AiAssistantCapability> fetchCapabilities();
    // The user's jobs in the server's order, without those lacking an identifier.
    QCoro::Task<QList<AiAssistantTextJob>> fetchJobs();
    // The prompt and text go as given; callers trim them.
    QCoro::Task<AiAssistantTextJobStartResult> startArticleJob(QString prompt);
    QCoro::Task<AiAssistantTextJobStartResult> startTranslationJob(QString targetLanguage, QString text);
    // A blank identifier fails at once, with nothing sent.
    QCoro::Task<> deleteJob(QString jobId);
    // Fails with the empty-reply text when the answer holds no text.
    QCoro::Task<AiAssistantResponse> generateArticle(QString prompt);
    // Closes the client and disposes of a user service made here.
    void dispose();

private:
    // One request with the identity headers, repeated once without the token after a refused read or deletion;
    // the answer when its status is 2xx, else the failure's sentence.
    QCoro::Task<HttpResponse> request(QByteArray method, QString path, std::optional<ordered_json> body = {});
    QCoro::Task<HttpResponse> attempt(HttpRequest request);
    QCoro::Task<AiAssistantTextJobStartResult> startJob(QString path, ordered_json body, QString label);
    // The success body's top-level object.
    static ordered_json decodeObject(const HttpResponse &response);

    Context m_context;
    std::shared_ptr<HttpClient> m_client;
    UserService *m_user;
};
