#include "app/services/media/media_progress_service.h"

#include "app/services/startup/service_registry.h"

MediaProgressService &MediaProgressService::instance()
{
    return ServiceRegistry::current().get<MediaProgressService>(
        [] { return std::make_shared<MediaProgressService>(); });
}

QCoro::Task<QList<MediaProgressEntry>> MediaProgressService::loadContinueWatching()
{
    co_return QList<MediaProgressEntry> {};
}

QCoro::Task<MediaProgressSummary> MediaProgressService::loadSummary()
{
    co_return MediaProgressSummary {};
}
