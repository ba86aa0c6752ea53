/*
 * Builds the HTTP client and the token reader that uploads share, and hands them to newly made
 * upload services. The two factories read members that make() fills, so they are for its result: a
 * default-constructed UploadClients has a null api, which both dereference.
 */
#include "app/services/media/upload_clients.h"

#include "app/services/media/image_upload_service.h"
#include "app/services/media/media_upload_service.h"
#include "app/storage/token_store.h"

UploadClients UploadClients::make(UploadClientParts parts)
{
    UploadClients made;
    made.api = &parts.routing.api;
    // Taken before stores is moved from below. The lambda keeps this pointer by value and looks
    // the token up at each call instead of once here.
    TokenStore *tokens = parts.stores.tokens;
    made.client = RoutingHttpClient::create(parts.routing, std::move(parts.transport), std::move(parts.stores));
    made.storedToken = [tokens]() -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> token = co_await TokenStore::accessTokenOf(tokens);
        co_return token;
    };
    return made;
}

std::unique_ptr<ImageUploadService> UploadClients::imageUploads() const
{
    return std::make_unique<ImageUploadService>(client, *api);
}

std::unique_ptr<MediaUploadService> UploadClients::mediaUploads(Clock &clock) const
{
    return std::make_unique<MediaUploadService>(MediaUploadService::Context {client, *api, clock, storedToken});
}
