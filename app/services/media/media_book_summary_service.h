#pragma once

#include "app/models/media/media_book_summary.h"

#include <QList>
#include <functional>
#include <qcoro/qcorotask.h>

// The home page's loader of book summaries: the stored ones at once, then the fresh ones. The home page makes its
// own and disposes of it with the page.
class MediaBookSummaryService {
public:
    // Called with each list in turn; answering false cancels the rest of the stream.
    using OnList = std::function<bool(QList<MediaBookSummary>)>;

    virtual ~MediaBookSummaryService() = default;

    // The summaries of the stored catalogue and uploads, without network.
    virtual QCoro::Task<QList<MediaBookSummary>> readCached() = 0;
    // Gives the stored summaries, then the fetched ones, and completes when the stream ends; a failure throws.
    virtual QCoro::Task<> load(OnList onList) = 0;
    virtual void dispose() { }
};
