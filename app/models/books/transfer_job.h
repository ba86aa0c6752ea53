#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// A background transfer of a book's files that the bookshelf tracks, kept as a row of the library database.
// It starts "running" and ends "completed" or "failed"; a running job that stops changing becomes "stalled".
struct TransferJob {
    QString id {};
    // The only kind the application creates is "book_images".
    QString type {};
    std::optional<QString> bookId {};
    qint64 total = 0;
    qint64 completed = 0;
    // "running", "completed", "failed" or "stalled".
    QString status = QStringLiteral("running");
    // UTC epoch milliseconds of the last change.
    qint64 updatedAt = 0;
    std::optional<QString> message {};

    static TransferJob fromDbMap(const ordered_json &row);
    ordered_json toDbMap() const;

    bool isStalled() const { return status == u"stalled"; }
    bool isFailed() const { return status == u"failed"; }

    bool operator==(const TransferJob &) const = default;
};
