#include "app/services/media/media_progress_service.h"

MediaProgressService &MediaProgressService::instance()
{
    static MediaProgressService service;
    return service;
}

QCoro::Task<QList<MediaProgressEntry>> MediaProgressService::loadContinueWatching()
{
    co_return QList<MediaProgressEntry> {};
}

QCoro::Task<MediaProgressSummary> MediaProgressService::loadSummary()
{
    co_return MediaProgressSummary {};
}
