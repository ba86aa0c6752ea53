#pragma once

#include "app/platform/http/http_response.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;
class HttpClient;
class Zaze2KzCtcService;

// The AI hub's Zaze-to-Cyrillic conversion: on the device first, and when that fails for any reason, on the
// server.
class ScriptConversionApiService {
public:
    // The signed-in user's access token; none (or empty) when signed out.
    using AuthTokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr int kRemoteTimeoutSeconds = 30;

    ScriptConversionApiService(std::unique_ptr<HttpClient> client, const ApiConfig &api, AuthTokenSource authToken,
        Zaze2KzCtcService &onDevice);
    ~ScriptConversionApiService();

    // The production service: its own routing client chain (6 s per attempt, restrictions marked, not thrown) on
    // the process's configuration, and the process-wide on-device converter.
    static std::unique_ptr<ScriptConversionApiService> create(AuthTokenSource authToken);

    QCoro::Task<QString> convertToKazakh(QString text);
    // The server conversion alone. Throws AuthRequiredException on 401 and 403, UserError with the server's or
    // a fixed message otherwise, and HttpError when no answer came (the 30 s limit included).
    QCoro::Task<QString> convertToKazakhRemote(QString text);
    // Closes the service's own client; later remote conversions fail.
    void dispose();

    static QString extractErrorMessage(const HttpResponse &response);

private:
    std::shared_ptr<HttpClient> m_client;
    const ApiConfig &m_api;
    AuthTokenSource m_authToken;
    Zaze2KzCtcService &m_onDevice;
};
