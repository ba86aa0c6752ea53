#pragma once

#include "app/models/books/transfer_job.h"

#include <QWidget>
#include <functional>

// The banner over the shelf for the most recently updated unfinished transfer job: its progress while it runs,
// and for a stalled or failed job a warning with "Қайта көру", which retries it.
class BookshelfJobBanner : public QWidget {
    Q_OBJECT

public:
    BookshelfJobBanner(TransferJob job, std::function<void(const TransferJob &)> retry, QWidget *parent = nullptr);

    static bool needsAttention(const TransferJob &job) { return job.isStalled() || job.isFailed(); }
};
