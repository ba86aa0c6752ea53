#pragma once

#include "app/services/server_access/routing_http_client.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class ImageUploadService;
class MediaUploadService;

// Where the upload clients send: the routing context, the transport and the session's stores.
struct UploadClientParts {
    RoutingHttpClient::Context routing = RoutingHttpClient::Context::process();
    // Null: the platform client.
    std::unique_ptr<HttpClient> transport {};
    // Null members: the process's stores.
    AccountSessionStores stores {};
};

// What the upload dialogs and the article editor send through: the program's chain (routing, whose 6 s limit
// applies to routed reads only and never cuts an upload's body, over the account-security layer, which acts on
// restriction codes and revoked sessions, over the platform client) and the stored sign-in token for the
// requests that carry none of their own (the category list).
struct UploadClients {
    static UploadClients make(UploadClientParts parts = {});

    std::unique_ptr<ImageUploadService> imageUploads() const;
    std::unique_ptr<MediaUploadService> mediaUploads(Clock &clock) const;

    std::shared_ptr<HttpClient> client;
    std::function<QCoro::Task<std::optional<QString>>()> storedToken;
    const ApiConfig *api = nullptr;
};
