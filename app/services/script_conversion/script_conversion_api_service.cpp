/*
 * Turns Zaze text into Cyrillic by trying the on-device converter and, when that throws, posting
 * the text as JSON to the server. The remote path runs in a fixed order: fetch the token, take a
 * share of the client, send, sort the answer by status, then read `result` from the body. Failed
 * answers pass through extractErrorMessage, whose text becomes the UserError. dispose() empties
 * the client pointer, which the remote path tests just before it builds a request.
 */
#include "app/services/script_conversion/script_conversion_api_service.h"

#include "app/config/api_config.h"
#include "app/config/installed_sanitizers.h"
#include "app/platform/http/http_client.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/script_conversion/script_conversion_texts.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_service.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/json/json.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace {
// A member's text, trimmed; empty when absent, not text or blank.
QString trimmedMember(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}
} // namespace

ScriptConversionApiService::ScriptConversionApiService(
    std::unique_ptr<HttpClient> client, const ApiConfig &api, AuthTokenSource authToken, Zaze2KzCtcService &onDevice)
    : m_client(std::move(client))
    , m_api(api)
    , m_authToken(std::move(authToken))
    , m_onDevice(onDevice)
{
}

ScriptConversionApiService::~ScriptConversionApiService() = default;

void ScriptConversionApiService::dispose()
{
    // Drops the service's share only. A request in flight holds its own and can finish, while a
    // call still waiting for its token finds null afterwards.
    m_client.reset();
}

QCoro::Task<QString> ScriptConversionApiService::convertToKazakh(QString text)
{
    try {
        // Passed without a move, since the fallback below needs the text again. That fallback
        // stands after the try block because a catch handler may not contain co_await.
        QCoro::Task<QString> conversion = m_onDevice.zaze2kaz(text);
        const QString converted = co_await std::move(conversion);
        co_return converted;
    } catch (const std::exception &) {
        // A missing or broken model, or a fault inside it: the server converts instead.
    }
    QCoro::Task<QString> remote = convertToKazakhRemote(text);
    const QString converted = co_await std::move(remote);
    co_return converted;
}

QCoro::Task<QString> ScriptConversionApiService::convertToKazakhRemote(QString text)
{
    QCoro::Task<std::optional<QString>> tokenTask = m_authToken();
    const std::optional<QString> token = co_await std::move(tokenTask);
    const std::shared_ptr<HttpClient> client = m_client; // stays open while this waits, even past dispose()
    if (!client)
        throw UserError(ScriptConversionTexts::failedPrefix + u"0)"_s);

    HttpRequest request("POST", QUrl(m_api.apiUrl(u"/api/Zaze2Kz/convert")));
    request.headers.set("Accept", "application/json");
    // Signed out, the request still goes, just without the header; a 401 or 403 then tells the
    // caller to sign in.
    if (token && !token->isEmpty())
        request.headers.set("Authorization", "Bearer " + token->toUtf8());
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["zazeText"] = text.toStdString();
    request.setJsonBody(QByteArray::fromStdString(body.dump()));
    request.timeout = std::chrono::seconds(kRemoteTimeoutSeconds);

    QCoro::Task<HttpResponse> sending = client->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    // Tested before the general failure check, which would otherwise turn these two into a plain
    // UserError.
    if (response.status == 401 || response.status == 403)
        throw AuthRequiredException(ScriptConversionTexts::authorizationRequired);
    if (!response.isSuccess())
        throw UserError(extractErrorMessage(response), QString::number(response.status));

    // A body that is not JSON fails with the decoder's own error.
    const auto root = nlohmann::ordered_json::parse(response.body.toStdString());
    // find() on an array or a number simply returns end(), so without this test such a body would
    // be reported as a missing result.
    if (!root.is_object())
        throw UserError(ScriptConversionTexts::unclearAnswer);
    const auto result = root.find("result");
    if (result == root.end() || result->is_null())
        throw UserError(ScriptConversionTexts::noResult);
    // A string is returned without its JSON quotes, even when empty; other values keep their JSON
    // form, so 12 gives "12".
    if (result->is_string())
        co_return QString::fromStdString(result->get<std::string>());
    co_return QString::fromStdString(result->dump());
}

QString ScriptConversionApiService::extractErrorMessage(const HttpResponse &response)
{
    const QString body = QString::fromUtf8(response.body);
    if (body.trimmed().isEmpty())
        return ScriptConversionTexts::failedPrefix + QString::number(response.status) + u')';
    // With exceptions off, a body that is not JSON yields a discarded value, for which is_object()
    // is false; a plain "Bad gateway" thus reaches the raw-body fallback.
    const auto root = nlohmann::ordered_json::parse(response.body.toStdString(), nullptr, false);
    QString message;
    if (root.is_object()) {
        // "message" wins over "error", but only with real text: {"message":" ","error":"busy"}
        // gives "busy".
        message = trimmedMember(root, "message");
        if (message.isEmpty())
            message = trimmedMember(root, "error");
    }
    if (message.isEmpty())
        message = body.trimmed();
    return sanitizeDiagnosticText(message); // server text never shows addresses or paths
}
