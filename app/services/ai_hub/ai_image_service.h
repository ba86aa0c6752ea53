#pragma once

#include "app/models/ai_hub/ai_assistant_text_job_start_result.h"
#include "app/models/ai_hub/ai_image_source_asset.h"
#include "app/services/server_access/routing_http_client.h"

#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

class UserService;

// Starts the assistant's image jobs: a prompt, a size and up to six reference images sent as a multipart form.
// The answer is the same job and quota record as a text job's.
class AiImageService {
public:
    static constexpr std::chrono::seconds kRequestTimeout {300};
    static inline const QString kImageJobsPath = QStringLiteral("/api/ai-assistant/image-jobs");

    struct Context {
        RoutingHttpClient::Context routing;

        static Context process();
    };

    // userService is borrowed and never disposed of here; chain: the client chain it sends over, shared with its
    // owner.
    AiImageService(UserService &userService, Context context, std::shared_ptr<HttpClient> chain);
    ~AiImageService();
    AiImageService(const AiImageService &) = delete;
    AiImageService &operator=(const AiImageService &) = delete;

    // maxDimensionPx is already clamped by the caller. Throws UserError for a refused or unreadable answer, and
    // HttpError for a time-out or a transport failure.
    QCoro::Task<AiAssistantTextJobStartResult> startImageJob(
        int maxDimensionPx, QString prompt, QList<AiImageSourceAsset> assets);
    void dispose();

    // The sentence for a failed answer.
    static QString failureMessage(int status, const QByteArray &body);

private:
    Context m_context;
    UserService &m_user;
    std::shared_ptr<HttpClient> m_client;
};
