#pragma once

#include "app/services/server_access/routing_http_client.h"

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class KvStore;
class TokenStore;

struct AiAssistantCapability {
    bool isUnlimited = false;
    // Text requests left today; none when the reply does not say.
    std::optional<qint64> textRemainingToday {};
};

struct AiAssistantResponse {
    QString content;
};

// The back end's AI assistant, as far as the home page uses it: its capabilities and one written answer. Every
// request carries the device identifier and, when signed in, the bearer token; each may take up to 300 s.
class AiAssistantService {
public:
    static constexpr std::chrono::seconds kRequestTimeout {300};
    static inline const QString kCapabilitiesPath = QStringLiteral("/api/ai-assistant/capabilities");
    static inline const QString kArticlePath = QStringLiteral("/api/ai-assistant/article");
    static inline const QString kEmptyReply = QStringLiteral("AI сервисі бос жауап қайтарды");

    struct Context {
        RoutingHttpClient::Context routing;
        // Null: the process's key-value store and token store.
        std::shared_ptr<KvStore> preferences;
        TokenStore *tokens = nullptr;

        static Context process();
    };

    explicit AiAssistantService(Context context = Context::process(), std::unique_ptr<HttpClient> transport = nullptr);
    // The application's, owned by its services' owner.
    static AiAssistantService &instance();
    ~AiAssistantService();

    // Throws on a failed request or status.
    QCoro::Task<AiAssistantCapability> fetchCapabilities();
    // Throws on a failed request, status or time-out, and kEmptyReply when the answer holds no text.
    QCoro::Task<AiAssistantResponse> generateArticle(QString prompt);
    void dispose();

private:
    QCoro::Task<HttpResponse> send(HttpRequest request);

    Context m_context;
    std::shared_ptr<HttpClient> m_client;
};
