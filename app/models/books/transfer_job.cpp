/*
 * Converts a transfer job to and from its database row. Reading goes through the shared value
 * rules, so a column of an unexpected type falls back to a default or a text form.
 */
#include "app/models/books/transfer_job.h"

#include "app/models/books/book_value_rules.h"
#include "app/utils/text/content_text.h"

using contentText::member;

TransferJob TransferJob::fromDbMap(const ordered_json &row)
{
    const auto text = [&row](const char *column) { return bookValues::textOf(member(row, column)); };
    // A counter stored as the text "12" gives 12; null or a real such as 12.0 gives 0.
    const auto integer
        = [&row](const char *column) { return bookValues::storedInteger(member(row, column)).value_or(0); };
    TransferJob job;
    job.id = text("id").value_or(QString());
    job.type = text("type").value_or(QString());
    job.bookId = text("bookId");
    job.total = integer("total");
    job.completed = integer("completed");
    // Only a null status becomes "running"; an unknown one is kept as it stands.
    job.status = text("status").value_or(QStringLiteral("running"));
    job.updatedAt = integer("updatedAt");
    job.message = text("message");
    return job;
}

ordered_json TransferJob::toDbMap() const
{
    ordered_json row = ordered_json::object();
    row["id"] = id;
    row["type"] = type;
    row["bookId"] = bookId ? ordered_json(*bookId) : ordered_json();
    row["total"] = total;
    row["completed"] = completed;
    row["status"] = status;
    row["updatedAt"] = updatedAt;
    row["message"] = message ? ordered_json(*message) : ordered_json();
    return row;
}
