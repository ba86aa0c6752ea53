#pragma once

#include "app/models/books/transfer_job.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The transfer-job operations of the book catalogue: where background transfers (a book's pictures) record
// their rows, which the bookshelf's banner shows. The book repository implements them over the library database;
// every write notifies the job watchers.
class TransferJobRecorder {
public:
    virtual ~TransferJobRecorder() = default;

    // Stores the job's row (insert or replace).
    virtual QCoro::Task<> upsertJob(TransferJob job) = 0;
    // Sets completed, total, status "running" and the update time.
    virtual QCoro::Task<> updateJobProgress(QString jobId, qint64 completed, qint64 total) = 0;
    // Sets the status and the update time, and the message when one is given.
    virtual QCoro::Task<> markJobStatus(QString jobId, QString status, std::optional<QString> message) = 0;
};
