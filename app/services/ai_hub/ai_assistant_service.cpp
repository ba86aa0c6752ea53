#include "app/services/ai_hub/ai_assistant_service.h"

#include "app/config/api_config.h"
#include "app/platform/http_error.h"
#include "app/platform/http_time_limit.h"
#include "app/services/account/device_id_service.h"
#include "app/storage/token_store.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/json/json.h"
#include "app/utils/text/content_text.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString failedStatus(int status)
{
    return u"AI сервисі қатесі: "_s + QString::number(status);
}

} // namespace

AiAssistantService::Context AiAssistantService::Context::process()
{
    return Context {RoutingHttpClient::Context::process(), nullptr, nullptr};
}

AiAssistantService::AiAssistantService(Context context, std::unique_ptr<HttpClient> transport)
    : m_context(std::move(context))
    , m_client(
          RoutingHttpClient::create(m_context.routing, std::move(transport), {m_context.preferences, m_context.tokens}))
{
}

AiAssistantService::~AiAssistantService() = default;

void AiAssistantService::dispose()
{
    // Requests under way keep their own reference and finish.
    m_client.reset();
}

QCoro::Task<HttpResponse> AiAssistantService::send(HttpRequest request)
{
    const std::shared_ptr<HttpClient> client = m_client;
    if (!client)
        throw HttpError(HttpError::Kind::Network, u"the AI assistant client is closed"_s);
    TokenStore *tokens = m_context.tokens;
    if (!tokens)
        tokens = co_await TokenStore::getInstance();
    QCoro::Task<std::optional<QString>> reading = tokens->readToken();
    const std::optional<QString> token = co_await std::move(reading);
    QCoro::Task<QString> identifying = m_context.routing.deviceIds.getDeviceId();
    const QString deviceId = co_await std::move(identifying);
    request.headers.set("Accept", "application/json");
    request.headers.set("X-Device-ID", deviceId.toUtf8());
    if (token && !contentText::trimmed(*token).isEmpty())
        request.headers.set("Authorization", "Bearer " + contentText::trimmed(*token).toUtf8());
    QCoro::Task<HttpResponse> sending
        = sendWithin(*client, m_context.routing.clock, kRequestTimeout, std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<AiAssistantCapability> AiAssistantService::fetchCapabilities()
{
    QCoro::Task<HttpResponse> sending = send(HttpRequest("GET", QUrl(m_context.routing.api.apiUrl(kCapabilitiesPath))));
    const HttpResponse response = co_await std::move(sending);
    if (!response.isSuccess())
        throw UserError(failedStatus(response.status));
    const std::optional<ordered_json> root = json::parseBody(response.body);
    AiAssistantCapability capability;
    if (!root || !root->is_object())
        co_return capability;
    const ordered_json *unlimited = json::find(*root, "isUnlimited");
    capability.isUnlimited = unlimited && unlimited->is_boolean() && unlimited->get<bool>();
    // The usage snapshot; some replies carry its members at the top level.
    const ordered_json *usage = json::find(*root, "usage");
    const ordered_json &source = usage && usage->is_object() ? *usage : *root;
    if (const ordered_json *remaining = json::find(source, "textRemainingToday"))
        capability.textRemainingToday = json::toInt(*remaining);
    co_return capability;
}

QCoro::Task<AiAssistantResponse> AiAssistantService::generateArticle(QString prompt)
{
    HttpRequest request("POST", QUrl(m_context.routing.api.apiUrl(kArticlePath)));
    request.setJsonBody(QByteArray::fromStdString(ordered_json {{"prompt", prompt}}.dump()));
    QCoro::Task<HttpResponse> sending = send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (!response.isSuccess())
        throw UserError(failedStatus(response.status));
    const std::optional<ordered_json> root = json::parseBody(response.body);
    QString content;
    if (root && root->is_object()) {
        for (const char *key : {"content", "text", "result"}) {
            const ordered_json *value = json::find(*root, key);
            if (value && value->is_string()) {
                content = contentText::trimmed(value->get<QString>());
                if (!content.isEmpty())
                    break;
            }
        }
    }
    if (content.isEmpty())
        throw UserError(kEmptyReply);
    co_return AiAssistantResponse {content};
}
