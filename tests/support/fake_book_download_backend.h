#pragma once

#include "app/controllers/books/book_download_backend.h"

#include <QList>
#include <QStringList>
#include <optional>

class Clock;

// The download page's services for tests: the content may already be on disk; a download sends its reports, waits a
// second of the fake clock and answers the scripted result.
class FakeDownloadBackend : public BookDownloadBackend {
public:
    explicit FakeDownloadBackend(Clock &clock);

    QCoro::Task<> refreshSessionIfExpiringSoon(std::chrono::seconds threshold) override;
    QCoro::Task<bool> checkBookDownloaded(QString bookId) override;
    QCoro::Task<double> getReadingProgress(QString bookId) override;
    QCoro::Task<DownloadResult> downloadBookWithProgress(BookModel book, DownloadProgressCallback onProgress) override;
    QCoro::Task<std::optional<QString>> supportPath() override;
    QCoro::Task<> recordDownloaded(QString bookId, QString localFilePath) override;
    void cacheCoverInBackground(BookModel book) override;

    bool onDisk = false;
    bool refreshFails = false;
    QList<DownloadProgress> reports;
    QList<DownloadProgress> late;
    DownloadResult result {.success = true};
    double readingProgress = 0.42;
    std::optional<QString> throwText;
    std::optional<QString> support = QStringLiteral("/support");
    QList<qint64> refreshThresholds;
    QStringList downloads;
    QStringList recorded;
    QStringList covers;

private:
    Clock &m_clock;
};
