/*
 * Checks how a TransferJob crosses the database boundary and how its status text is interpreted. A
 * job goes through toDbMap into an ordered row and back through fromDbMap, and the reader is also
 * fed nulls and mistyped values, which have to become defaults instead of errors. The status is
 * then compared as plain text.
 */
#include "app/models/books/transfer_job.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(TransferJobRow, RoundTripsInColumnOrder)
{
    const TransferJob job {.id = u"book_images_b1"_s,
        .type = u"book_images"_s,
        .bookId = u"b1"_s,
        .total = 12,
        .completed = 5,
        .status = u"failed"_s,
        .updatedAt = 1'714'557'600'000,
        .message = u"timeout"_s};
    const ordered_json row = job.toDbMap();
    EXPECT_EQ(json::compact(row),
        R"({"id":"book_images_b1","type":"book_images","bookId":"b1","total":12,"completed":5,"status":"failed",)"
        R"("updatedAt":1714557600000,"message":"timeout"})");
    EXPECT_TRUE(TransferJob::fromDbMap(row) == job);
}

TEST(TransferJobRow, NullsAndTextsReadAsDefaults)
{
    // The text "7" is parsed to 7, while "x" and the fractional 3.5 fall back to 0. A null id
    // becomes empty text, but a null bookId stays unset.
    const TransferJob job = TransferJob::fromDbMap(ordered_json::parse(
        R"({"id": null, "type": null, "bookId": null, "total": "7", "completed": "x", "status": null,
            "updatedAt": 3.5, "message": null})"));
    EXPECT_EQ(job.id, u""_s);
    EXPECT_EQ(job.type, u""_s);
    EXPECT_EQ(job.bookId, std::nullopt);
    EXPECT_EQ(job.total, 7);
    EXPECT_EQ(job.completed, 0);
    EXPECT_EQ(job.status, u"running"_s);
    EXPECT_EQ(job.updatedAt, 0);
    EXPECT_EQ(job.message, std::nullopt);
}

TEST(TransferJob, StalledAndFailedFollowTheStatus)
{
    // "Stalled" with a capital counts as neither state, so the match is case-sensitive.
    const struct {
        const char *status;
        bool stalled;
        bool failed;
    } rows[] = {{"running", false, false}, {"completed", false, false}, {"failed", false, true},
        {"stalled", true, false}, {"Stalled", false, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.status);
        const TransferJob job {.status = QString::fromLatin1(row.status)};
        EXPECT_EQ(job.isStalled(), row.stalled);
        EXPECT_EQ(job.isFailed(), row.failed);
    }
}
