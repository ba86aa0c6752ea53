/*
 * Answers without storage or network: the cached read gives an empty list, and a load passes one
 * empty list to its callback, if set, and finishes.
 */
#include "app/services/media/stand_in_media_book_summary_service.h"

QCoro::Task<QList<MediaBookSummary>> StandInMediaBookSummaryService::readCached()
{
    co_return QList<MediaBookSummary>();
}

QCoro::Task<> StandInMediaBookSummaryService::load(OnList onList)
{
    if (onList)
        onList({});
    // With no co_await in the body, this keyword is what makes the function a coroutine.
    co_return;
}
