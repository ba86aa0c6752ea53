/*
 * Checks how a book download turns backend reports and results into the texts, speed and errors a
 * page shows, and when it asks for the reader. The fixture owns a fake clock and a shared fake
 * backend; tests script the backend, build a controller over both, run startDownload on the clock
 * and then read the page state and the backend's records. Progress tests skip the download and
 * feed handleProgress directly. The backend outlives the controller, so its records can be read
 * even after a page is destroyed.
 */
#include "app/controllers/books/book_download_controller.h"
#include "tests/support/fake_book_download_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Counts left out stay nullopt, which means unknown; that is a different report from a count of 0.
DownloadProgress report(double progress, std::optional<qint64> bytes = {}, std::optional<qint64> total = {})
{
    return {.progress = progress, .bytesDownloaded = bytes, .totalBytes = total};
}

class BookDownloadControllerTest : public testing::Test {
protected:
    BookDownloadControllerTest()
        : backend(std::make_shared<FakeDownloadBackend>(clock))
    {
    }

    std::unique_ptr<BookDownloadController> controller()
    {
        return std::make_unique<BookDownloadController>(
            BookModel {.id = u"b1"_s, .title = u"Абай жолы"_s}, clock, backend);
    }

    // The clock is declared first because the backend is built from it and must also be destroyed
    // before it.
    FakeClock clock;
    std::shared_ptr<FakeDownloadBackend> backend;
};

TEST(BookDownloadFormat, BytesInUnitsOf1024)
{
    // Scaled values keep three significant digits: 1.00, 10.0 and 100. Negative sizes read as
    // zero, and GB is the largest unit, so 2 x 1024 GB stays 2048 GB.
    const struct {
        double bytes;
        const char *text;
    } rows[] = {{0, "0 B"}, {-1, "0 B"}, {512, "512 B"}, {1023, "1023 B"}, {1024, "1.00 KB"}, {1536, "1.50 KB"},
        {102400, "100 KB"}, {10485760, "10.0 MB"}, {2.0 * 1024 * 1024 * 1024 * 1024, "2048 GB"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(BookDownloadController::formatBytes(row.bytes), QString::fromUtf8(row.text));
    }
}

TEST(BookDownloadFormat, SessionFailuresAskForSigningIn)
{
    // The text may go on after the part that is recognised: the shorter "Сессия аяқталды" in the
    // failure table below counts as a session error too.
    EXPECT_TRUE(BookDownloadController::isSessionRefreshError(u"Сессия аяқталды. Қайта кіріңіз"_s));
    EXPECT_TRUE(BookDownloadController::isSessionRefreshError(u"Кіру сессиясын жаңарту мүмкін болмады"_s));
    EXPECT_FALSE(BookDownloadController::isSessionRefreshError(u"Желі қатесі"_s));
    EXPECT_FALSE(BookDownloadController::isSessionRefreshError(u"сессия аяқталды"_s)); // case-sensitive
}

TEST_F(BookDownloadControllerTest, StartsIndeterminateUntilAProgressOrATotalArrives)
{
    const auto page = controller();
    EXPECT_TRUE(page->isIndeterminate());
    EXPECT_EQ(page->state().statusText, u"Кітап түсірілуде..."_s);
    EXPECT_EQ(page->speedText(), u"Есептелуде..."_s);
    EXPECT_FALSE(page->bytesText());

    // Neither a progress of 0 nor a byte count alone ends the indeterminate state; the next report
    // does so through its progress of 0.2.
    page->handleProgress(report(0, 0));
    EXPECT_TRUE(page->isIndeterminate());
    page->handleProgress(report(0.2, 100));
    EXPECT_FALSE(page->isIndeterminate());
    EXPECT_FALSE(page->bytesText()); // still no total

    // A report without counts keeps the previous ones; a total of 0 keeps the previous total.
    page->handleProgress(report(0.3, 2048, 10240));
    page->handleProgress(report(0.4, std::nullopt, 0));
    EXPECT_EQ(page->bytesText(), u"2.00 KB / 10.0 KB"_s);
    page->handleProgress({.progress = 1.0, .isComplete = true});
    EXPECT_EQ(page->state().statusText, u"Кітап дайындалуда..."_s);
    // The out-of-range 7.0 leaves progress at 1.0, while the error flag changes the status text
    // alone.
    page->handleProgress({.progress = 7.0, .hasError = true});
    EXPECT_EQ(page->state().progress, 1.0);
    EXPECT_EQ(page->state().statusText, u"Қате пайда болды"_s);
    EXPECT_FALSE(page->state().errorText); // the error state comes from the final result only
}

TEST_F(BookDownloadControllerTest, SpeedIsTheRateBetweenTwoReportsOnTheSteadyClock)
{
    const auto page = controller();
    page->handleProgress(report(0.1, 0));
    clock.advance(std::chrono::microseconds(500));
    // The reference becomes 1000 bytes at this moment, so the next report gives (3000 - 1000) / 1
    // s = 2000. Measured from the first report it would be about 2998. The text divides by 1024:
    // 2000 / 1024 = 1.95.
    page->handleProgress(report(0.1, 1000)); // under a millisecond: speed kept, reference moved
    EXPECT_EQ(page->state().speed, 0);
    EXPECT_EQ(page->speedText(), u"Есептелуде..."_s);

    clock.setNowUtcMs(FakeClock::kDefaultStartUtcMs - 3600 * 1000); // the wall clock goes back an hour
    clock.advance(std::chrono::milliseconds(1000));
    page->handleProgress(report(0.2, 3000));
    EXPECT_EQ(page->state().speed, 2000.0);
    EXPECT_EQ(page->speedText(), u"1.95 KB/с"_s);

    clock.advance(std::chrono::milliseconds(1000));
    // 500 is below the 3000 of the last report; a plain difference would give a negative speed.
    page->handleProgress(report(0.3, 500)); // counts going back keep the speed
    EXPECT_EQ(page->state().speed, 2000.0);
}

TEST_F(BookDownloadControllerTest, ContentOnDiskOpensTheReaderOnceWithoutADownload)
{
    backend->onDisk = true;
    const auto page = controller();
    int readers = 0;
    QObject::connect(page.get(), &BookDownloadController::readerRequested, [&readers] { ++readers; });
    runTask(clock, page->startDownload());
    // The second call must neither open another reader nor fall through to a download.
    runTask(clock, page->startDownload());
    EXPECT_EQ(readers, 1);
    EXPECT_TRUE(backend->downloads.isEmpty());
    EXPECT_TRUE(page->book().isDownloaded);
    EXPECT_EQ(page->book().readingProgress, 0.42);
}

TEST_F(BookDownloadControllerTest, RecordsTheDownloadAndOpensTheReader)
{
    // A failed session refresh is tolerated: the attempt goes on to download, record the file,
    // handle the cover and open the reader.
    backend->refreshFails = true; // never blocks the download
    backend->reports = {report(0, 0), report(0.5, 512, 1024)};
    const auto page = controller();
    int readers = 0;
    QObject::connect(page.get(), &BookDownloadController::readerRequested, [&readers] { ++readers; });
    runTask(clock, page->startDownload());
    EXPECT_EQ(backend->refreshThresholds, QList<qint64> {120});
    EXPECT_EQ(backend->recorded, QStringList {u"b1 -> /support/books/b1/segments/book_segments.json"_s});
    EXPECT_EQ(backend->covers, QStringList {u"b1"_s});
    EXPECT_TRUE(page->book().isDownloaded);
    EXPECT_EQ(readers, 1);
}

TEST_F(BookDownloadControllerTest, FailuresStayOnThePageWithTheirReason)
{
    // Where a result brings no message a general text stands in, and a thrown text gets a prefix.
    // Success without a support folder is still a failure, as there is nowhere to record the file.
    // The foreign message is shown in Kazakh with its count of 3 kept.
    const struct {
        const char *name;
        DownloadResult result;
        std::optional<QString> thrown;
        std::optional<QString> support;
        QString error;
        bool session;
    } rows[] = {
        {"resultMessage", {.message = u"Сессия аяқталды"_s}, {}, u"/s"_s, u"Сессия аяқталды"_s, true},
        {"resultWithoutMessage", {}, {}, u"/s"_s, u"Кітапты түсіру сәтсіз аяқталды"_s, false},
        {"noSupportFolder", {.success = true}, {}, std::nullopt, u"Құрылғы storage рұқсаты шектеулі"_s, false},
        {"thrown", {}, u"желі үзілді"_s, u"/s"_s, u"Кітапты түсіру кезінде қате: желі үзілді"_s, false},
        {"foreignResultInKazakh", {.message = u"قايتا سىناپ كورىڭىز 3 次: 所有下载尝试都失败"_s}, {}, u"/s"_s,
            u"Жүктеу 3 рет сәтсіз аяқталды: Жүктеудің барлық әрекеті сәтсіз аяқталды"_s, false},
        {"noContentInKazakh", {.message = u"مازمۇن جوق"_s, .isPlaceholder = true}, {}, u"/s"_s,
            u"Бұл кітаптың мазмұны әзірге жоқ"_s, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The backend is shared by the rows, so what a row depends on is set again here; the
        // controller is new for each row.
        backend->result = row.result;
        backend->throwText = row.thrown;
        backend->support = row.support;
        backend->recorded.clear();
        const auto page = controller();
        int readers = 0;
        QObject::connect(page.get(), &BookDownloadController::readerRequested, [&readers] { ++readers; });
        runTask(clock, page->startDownload());
        EXPECT_EQ(page->state().errorText, row.error);
        EXPECT_EQ(page->state().isSessionError, row.session);
        EXPECT_EQ(page->state().statusText, u"Қате пайда болды"_s);
        EXPECT_TRUE(backend->recorded.isEmpty());
        EXPECT_EQ(readers, 0);
        EXPECT_FALSE(page->isIndeterminate());
    }
}

TEST_F(BookDownloadControllerTest, ADownloadEndingAfterThePageClosedRecordsNothing)
{
    backend->late = {report(1.0, 1024, 1024)};
    auto page = controller();
    // The task runs up to its first wait at once, which is why the download is already listed
    // before the clock moves. It then outlives its controller and must notice that after the wait.
    QCoro::Task<> attempt = page->startDownload();
    ASSERT_EQ(backend->downloads, QStringList {u"b1"_s});
    page.reset(); // the page closes while the download runs on
    runTask(clock, std::move(attempt));
    EXPECT_TRUE(backend->recorded.isEmpty());
    EXPECT_TRUE(backend->covers.isEmpty());
}

TEST_F(BookDownloadControllerTest, ARetryStartsAfresh)
{
    backend->result = {.message = u"Желі қатесі"_s};
    backend->reports = {report(0.5, 512, 1024)};
    const auto page = controller();
    runTask(clock, page->startDownload());
    ASSERT_TRUE(page->state().errorText);
    backend->result = {.success = true};
    backend->reports = {};
    QCoro::Task<> retry = page->startDownload();
    // Checked before the clock runs, so the old error and the progress of 0.5 have to be cleared
    // before the first wait of startDownload.
    EXPECT_FALSE(page->state().errorText);
    EXPECT_EQ(page->state().progress, 0);
    EXPECT_TRUE(page->isIndeterminate());
    runTask(clock, std::move(retry));
    EXPECT_TRUE(page->book().isDownloaded);
}

} // namespace
