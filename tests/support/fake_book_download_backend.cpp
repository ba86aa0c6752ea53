/*
 * Plays a book download from scripted fields and records what the page asked for. A download sends
 * its first reports at once, waits one second on the clock, then either throws or sends the late
 * reports and returns the result.
 */
#include "tests/support/fake_book_download_backend.h"

#include "app/utils/async/clock.h"

using namespace Qt::StringLiterals;

FakeDownloadBackend::FakeDownloadBackend(Clock &clock)
    : m_clock(clock)
{
}

QCoro::Task<> FakeDownloadBackend::refreshSessionIfExpiringSoon(std::chrono::seconds threshold)
{
    // Recorded before the scripted failure, so a refused refresh still shows its threshold in
    // seconds.
    refreshThresholds << threshold.count();
    if (refreshFails)
        throw std::runtime_error("refresh failed");
    co_return;
}

QCoro::Task<bool> FakeDownloadBackend::checkBookDownloaded(QString)
{
    const bool present = onDisk;
    co_return present;
}

QCoro::Task<double> FakeDownloadBackend::getReadingProgress(QString)
{
    const double progress = readingProgress;
    co_return progress;
}

QCoro::Task<DownloadResult> FakeDownloadBackend::downloadBookWithProgress(
    BookModel book, DownloadProgressCallback onProgress)
{
    downloads << book.id;
    // A copy, so a callback that changes the script cannot disturb the loop.
    const QList<DownloadProgress> sent = reports;
    for (const DownloadProgress &report : sent)
        onProgress(report);
    co_await m_clock.delay(std::chrono::seconds(1));
    // A failing download ends here and never sends its late reports.
    if (throwText)
        throw std::runtime_error(throwText->toStdString());
    const QList<DownloadProgress> after = late;
    for (const DownloadProgress &report : after)
        onProgress(report);
    // Read after the wait, so a test may still change the result while the download runs.
    const DownloadResult answer = result;
    co_return answer;
}

QCoro::Task<std::optional<QString>> FakeDownloadBackend::supportPath()
{
    const std::optional<QString> path = support;
    co_return path;
}

QCoro::Task<> FakeDownloadBackend::recordDownloaded(QString bookId, QString localFilePath)
{
    // Recorded as one string: id "b1" and path "/x" give "b1 -> /x".
    recorded << bookId + u" -> "_s + localFilePath;
    co_return;
}

void FakeDownloadBackend::cacheCoverInBackground(BookModel book)
{
    covers << book.id;
}
