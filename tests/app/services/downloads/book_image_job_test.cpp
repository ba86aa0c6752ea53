#include "app/services/books/transfer_job_recorder.h"
#include "app/services/downloads/book_image_job.h"
#include "app/services/downloads/image_downloader.h"
#include "tests/app/services/downloads/download_harness.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The job rows as the repository would keep them.
class RecordedJobs final : public TransferJobRecorder {
public:
    QCoro::Task<> upsertJob(TransferJob job) override
    {
        // Only this call can refuse. The status calls keep working, so a job whose row could not
        // be stored can still be marked as failed.
        if (refuse)
            throw std::runtime_error("database is locked");
        jobs[job.id] = job;
        co_return;
    }
    QCoro::Task<> updateJobProgress(QString jobId, qint64 completed, qint64 total) override
    {
        TransferJob &job = jobs[jobId];
        job.completed = completed;
        job.total = total;
        job.status = u"running"_s;
        progress.push_back(completed);
        co_return;
    }
    QCoro::Task<> markJobStatus(QString jobId, QString status, std::optional<QString> message) override
    {
        // Creates an empty row if the id is unknown, which is what lets a test see the failed
        // status after upsertJob has thrown.
        TransferJob &job = jobs[jobId];
        job.status = status;
        if (message)
            job.message = message;
        co_return;
    }

    std::map<QString, TransferJob> jobs;
    std::vector<qint64> progress;
    bool refuse = false;
};

// A content document whose image segments name these sources.
QByteArray documentOf(const QStringList &sources)
{
    nlohmann::ordered_json segments = nlohmann::ordered_json::array();
    segments.push_back({{"id", 0}, {"type", "paragraph"}, {"text", "Кіріспе"}});
    for (const QString &source : sources)
        segments.push_back({{"id", segments.size()}, {"type", "image"}, {"url", source.toStdString()}});
    return QByteArray::fromStdString(segments.dump());
}

// Looks again after every 100 ms of the clock's time and has no limit of its own. The condition is
// taken by value so that it lives in the coroutine's frame across the pauses; the clock must
// outlive the task.
QCoro::Task<> waitUntil(Clock &clock, std::function<bool()> done)
{
    while (!done()) {
        QCoro::Task<> pause = clock.delay(100ms);
        co_await std::move(pause);
    }
}

class BookImageJobTest : public testing::Test, public DownloadHarness {
protected:
    BookImageJob job()
    {
        BookImageJob::Hooks hooks;
        hooks.isShown = [this] { return shown; };
        hooks.downloaderFor = [this](QString bookId, QString folder) {
            // A reference to the map's slot, so filling it below stores the downloader. Later
            // calls for the same book get the same one until finalize erases it.
            auto &downloader = downloaders[bookId];
            if (!downloader) {
                downloader = std::make_shared<ImageDownloader>(
                    bookId, folder, ImageDownloader::Dependencies {api, clock, clients()});
            }
            return downloader;
        };
        // Each call is noted, so comparing with a one-element list also proves that the book was
        // finalized just once.
        hooks.finalize = [this](QString bookId) {
            finalized.append(bookId);
            downloaders.erase(bookId);
        };
        return BookImageJob(recorded, clock, hooks);
    }

    BookModel book(const QString &bookId, QStringList imagePaths = {})
    {
        return BookModel {.id = bookId, .title = u"Абай жолы"_s, .imagePaths = std::move(imagePaths)};
    }

    void writeDocument(const QString &bookId, const QByteArray &document)
    {
        writeFile(bookDir(bookId) + u"/segments/book_segments.json"_s, document);
    }

    // p1.png .. pN.png in the document, each served as a picture.
    void bookWithPictures(const QString &bookId, int count)
    {
        QStringList sources;
        for (int number = 1; number <= count; ++number) {
            sources.append(u"p%1.png"_s.arg(number));
            standIn.route("GET", u"/uploads/%1/images/p%2.png"_s.arg(bookId).arg(number), picture(pngBytes()));
        }
        writeDocument(bookId, documentOf(sources));
    }

    RecordedJobs recorded;
    bool shown = true;
    std::map<QString, std::shared_ptr<ImageDownloader>> downloaders;
    QStringList finalized;
};

TEST_F(BookImageJobTest, TwentyPicturesBeforeTheAnswerAndTheRestInTheBackground)
{
    bookWithPictures(u"b1"_s, 25);
    BookImageJob images = job();

    // The return value is the number of pictures still to come: 25 in the document less the 20
    // fetched before the answer leaves 5.
    EXPECT_EQ(run(images.downloadBookImages(book(u"b1"_s), bookDir(u"b1"_s))), 5);

    EXPECT_EQ(standIn.requests().size(), 20u);
    // The reference stays valid while the background part updates the row, because std::map does
    // not move its elements.
    TransferJob &row = recorded.jobs[u"book_images_b1"_s];
    EXPECT_EQ(row.type, u"book_images"_s);
    EXPECT_EQ(row.bookId, u"b1"_s);
    EXPECT_EQ(row.total, 25);
    EXPECT_EQ(row.completed, 20);
    EXPECT_EQ(row.status, u"running"_s);

    run(waitUntil(clock, [&row] { return row.status != u"running"_s; }));
    EXPECT_EQ(row.status, u"completed"_s);
    EXPECT_EQ(row.completed, 25);
    EXPECT_EQ(recorded.progress.size(), 25u);
    EXPECT_EQ(entriesOf(bookDir(u"b1"_s) + u"/images"_s).size(), 25);
    EXPECT_EQ(finalized, QStringList {u"b1"_s});
}

TEST_F(BookImageJobTest, AFailedPictureCountsAsAttempted)
{
    bookWithPictures(u"b1"_s, 3);
    // Set after bookWithPictures, since it has to take the place of the picture route made there
    // for p2.png.
    standIn.route("GET", u"/uploads/b1/images/p2.png"_s, StandInAnswer::text("gone", 404));
    BookImageJob images = job();

    EXPECT_EQ(run(images.downloadBookImages(book(u"b1"_s), bookDir(u"b1"_s), true)), 0);

    // Progress counts attempts, not successes: it reaches 3 although only two files are on disk.
    EXPECT_EQ(recorded.progress, (std::vector<qint64> {1, 2, 3}));
    EXPECT_EQ(recorded.jobs[u"book_images_b1"_s].status, u"completed"_s);
    EXPECT_EQ(entriesOf(bookDir(u"b1"_s) + u"/images"_s), (QStringList {u"p1.png"_s, u"p3.png"_s}));
}

TEST_F(BookImageJobTest, WaitingForTheRestFinishesTheJobBeforeTheAnswer)
{
    bookWithPictures(u"b1"_s, 22);
    BookImageJob images = job();
    // The result is still 22 - 20 = 2 with waiting turned on, even though those two are done by
    // the time it is returned.
    EXPECT_EQ(run(images.downloadBookImages(book(u"b1"_s), bookDir(u"b1"_s), true)), 2);
    EXPECT_EQ(recorded.jobs[u"book_images_b1"_s].status, u"completed"_s);
    EXPECT_EQ(recorded.jobs[u"book_images_b1"_s].completed, 22);
    EXPECT_EQ(finalized, QStringList {u"b1"_s});
}

TEST_F(BookImageJobTest, PictureSourcesOfTheDocument)
{
    // Sources keep the document's order and their duplicates. The url field wins over path, and
    // path is used only when url is absent: a null url beside a path gives nothing. Text that is
    // not JSON gives an empty list, not an error.
    const struct {
        const char *name;
        QByteArray document;
        QStringList sources;
    } rows[] = {
        {"bareListInOrder",
            R"([{"type":"image","url":"a.png"},{"type":"paragraph","url":"x.png"},{"type":"image","path":"b.png"},)"
            R"({"type":"image","url":"a.png"}])",
            {u"a.png"_s, u"b.png"_s, u"a.png"_s}},
        {"segmentsObject", R"({"segments":[{"type":"image","url":"c.png","path":"d.png"}]})", {u"c.png"_s}},
        {"imgIsNoImage", R"([{"type":"img","url":"e.png"}])", {}},
        {"sourceNotText", R"([{"type":"image","url":7},{"type":"image","url":null,"path":"f.png"}])", {}},
        {"notJson", "<html>", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Replaces the previous row's document, since all rows share the book b1.
        writeDocument(u"b1"_s, row.document);
        EXPECT_EQ(run(BookImageJob::extractImagePathsFromSegments(bookDir(u"b1"_s), u"b1"_s)), row.sources);
    }
    EXPECT_EQ(run(BookImageJob::extractImagePathsFromSegments(bookDir(u"missing"_s), u"missing"_s)), QStringList());

    // A document past 45 MiB is not read.
    const QString large = bookDir(u"b2"_s) + u"/segments/book_segments.json"_s;
    writeFile(large, R"([{"type":"image","url":"a.png"}])");
    // One byte past the limit, reached by changing the file's length instead of building that much
    // data in memory.
    QFile(large).resize(BookImageJob::kMaxDocumentBytes + 1);
    EXPECT_EQ(run(BookImageJob::extractImagePathsFromSegments(bookDir(u"b2"_s), u"b2"_s)), QStringList());
}

TEST_F(BookImageJobTest, SourcesUnderImagesGiveWayToTheRecordsList)
{
    // This source already starts with images/, so the list in the book's record is used in its
    // place. The single request for new.png shows that old.png was not tried as well.
    writeDocument(u"b1"_s, documentOf({u"images/old.png"_s}));
    standIn.route("GET", u"/uploads/b1/images/new.png"_s, picture(pngBytes()));
    BookImageJob images = job();
    EXPECT_EQ(run(images.downloadBookImages(book(u"b1"_s, {u"new.png"_s}), bookDir(u"b1"_s))), 0);
    ASSERT_EQ(standIn.requests().size(), 1u);
    EXPECT_EQ(standIn.requests()[0].path, u"/uploads/b1/images/new.png"_s);
}

TEST_F(BookImageJobTest, NoJobWithoutPicturesOrScreen)
{
    BookImageJob images = job();
    writeDocument(u"b1"_s, documentOf({}));
    run(images.downloadImagesAfterContent(book(u"b1"_s), bookDir(u"b1"_s), false));
    EXPECT_TRUE(recorded.jobs.empty());
    EXPECT_EQ(finalized, QStringList {u"b1"_s}); // nothing left: the book's download state ends at once

    bookWithPictures(u"b2"_s, 1);
    // The hook reads this member at each call, so the job created above sees the change. The book
    // has a picture to fetch, which leaves the hidden screen as the reason that nothing is
    // recorded or requested.
    shown = false;
    EXPECT_EQ(run(images.downloadBookImages(book(u"b2"_s), bookDir(u"b2"_s))), 0);
    EXPECT_TRUE(recorded.jobs.empty());
    EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(BookImageJobTest, AFailureOfTheJobMarksItFailed)
{
    bookWithPictures(u"b1"_s, 1);
    recorded.refuse = true;
    BookImageJob images = job();
    // The exception from upsertJob does not reach the caller here. It ends up as the row's
    // message, and the book is still finalized, so its download state does not linger after a
    // failure.
    run(images.downloadImagesAfterContent(book(u"b1"_s), bookDir(u"b1"_s), true));
    EXPECT_EQ(recorded.jobs[u"book_images_b1"_s].status, u"failed"_s);
    EXPECT_EQ(recorded.jobs[u"book_images_b1"_s].message, u"database is locked"_s);
    EXPECT_EQ(finalized, QStringList {u"b1"_s});
}

} // namespace
