// The recipes of the services the owner makes: each takes its collaborators and the owner's clock from the owner,
// and its place in AppServices::end() says when it goes.

#include "app/config/api_config.h"
#include "app/services/books/book_local_db.h"
#include "app/services/downloads/download_client.h"
#include "app/services/downloads/download_manager.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/downloads/image_cache_manager.h"
#include "app/services/downloads/image_downloader.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/services/startup/service_registry.h"
#include "app/shell/app_services.h"
#include "app/storage/storage_paths.h"
#include "app/storage/token_store.h"

// Downloads.

HttpClientFactory processDownloadClients()
{
    return []() -> std::unique_ptr<HttpClient> { return RoutingHttpClient::create(); };
}

ImageCacheManager &ImageCacheManager::instance()
{
    return ServiceRegistry::current().get<ImageCacheManager>([] {
        return std::make_shared<ImageCacheManager>(
            ImageCacheManager::Dependencies {AppServices::current().clock(), getSupportPathOrNull});
    });
}

DownloadManager &DownloadManager::instance()
{
    return ServiceRegistry::current().get<DownloadManager>([] {
        return std::make_shared<DownloadManager>(DownloadManager::Dependencies {
            .api = ApiConfig::instance(),
            .clock = AppServices::current().clock(),
            .makeClient = processDownloadClients(),
            .readToken = []() -> QCoro::Task<std::optional<QString>> {
                QCoro::Task<TokenStore *> opening = TokenStore::getInstance();
                TokenStore *tokens = co_await std::move(opening);
                QCoro::Task<std::optional<QString>> reading = tokens->readToken();
                std::optional<QString> token = co_await std::move(reading);
                co_return token;
            },
            .supportPath = getSupportPathOrNull,
            .findBook = [](QString bookId) { return BookLocalDb::instance().getBookById(std::move(bookId)); },
            .storeBook = [](BookModel book) { return BookLocalDb::instance().upsertBooks({std::move(book)}); },
        });
    });
}

GalleryExportService &GalleryExportService::instance()
{
    return ServiceRegistry::current().get<GalleryExportService>(
        [] { return std::make_shared<GalleryExportService>(AppServices::current().clock()); });
}

ImageDownloader::Dependencies ImageDownloader::Dependencies::process()
{
    return Dependencies {ApiConfig::instance(), AppServices::current().clock(), processDownloadClients()};
}
