#pragma once

#include "app/controllers/books/book_download_backend.h"

#include <memory>

class BookService;
class UserService;

// The download page's services in the running program: its own book and user services, disposed of with it, and
// the program's book repository.
class ProcessBookDownloadBackend final : public BookDownloadBackend {
public:
    ProcessBookDownloadBackend();
    ~ProcessBookDownloadBackend() override;

    QCoro::Task<> refreshSessionIfExpiringSoon(std::chrono::seconds threshold) override;
    QCoro::Task<bool> checkBookDownloaded(QString bookId) override;
    QCoro::Task<double> getReadingProgress(QString bookId) override;
    QCoro::Task<DownloadResult> downloadBookWithProgress(BookModel book, DownloadProgressCallback onProgress) override;
    QCoro::Task<std::optional<QString>> supportPath() override;
    QCoro::Task<> recordDownloaded(QString bookId, QString localFilePath) override;
    void cacheCoverInBackground(BookModel book) override;

private:
    // The application's.
    BookService *m_books;
    UserService *m_users;
};
