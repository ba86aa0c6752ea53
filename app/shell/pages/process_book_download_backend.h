/*
 * Binds the download page's abstract backend to two services borrowed from the application's
 * owner, which has to outlive this object and the requests it is still running.
 */
#pragma once

#include "app/controllers/books/book_download_backend.h"

#include <memory>

class AppServices;
class BookService;
class UserService;

// The download page's services in the running program: the owner's book and user services and book repository.
class ProcessBookDownloadBackend final : public BookDownloadBackend {
public:
    explicit ProcessBookDownloadBackend(AppServices &services);
    ~ProcessBookDownloadBackend() override;

    QCoro::Task<> refreshSessionIfExpiringSoon(std::chrono::seconds threshold) override;
    // Can answer late: a shipped book's placement is waited for before the check.
    QCoro::Task<bool> checkBookDownloaded(QString bookId) override;
    QCoro::Task<double> getReadingProgress(QString bookId) override;
    QCoro::Task<DownloadResult> downloadBookWithProgress(BookModel book, DownloadProgressCallback onProgress) override;
    QCoro::Task<std::optional<QString>> supportPath() override;
    QCoro::Task<> recordDownloaded(QString bookId, QString localFilePath) override;
    // Returns no task, so the caller can neither wait for the cover nor learn whether it was
    // stored.
    void cacheCoverInBackground(BookModel book) override;

private:
    // The owner's.
    BookService *m_books;
    UserService *m_users;
};
