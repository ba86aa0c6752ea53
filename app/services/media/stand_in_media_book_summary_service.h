#pragma once

#include "app/services/media/media_book_summary_service.h"

// Until the media catalogue exists: nothing stored, and a stream of one empty list.
class StandInMediaBookSummaryService : public MediaBookSummaryService {
public:
    QCoro::Task<QList<MediaBookSummary>> readCached() override;
    QCoro::Task<> load(OnList onList) override;
};
