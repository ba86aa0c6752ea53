#pragma once

#include "app/controllers/bookshelf/bookshelf_backend.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BookshelfController;
class DisposablePauses;

// The shelf's downloads and deletions: one book or all of them (also on the shelf's own auto-download), the
// progress and status of each card, the pictures downloaded after a book's content, a failed transfer job retried,
// and the questions before a deletion. It marks the shelf's books downloaded or not; the shelf redraws on its
// `changed`.
class BookshelfDownloads : public QObject {
public:
    // A yes-or-no question; true only for an explicit yes.
    using Ask = std::function<QCoro::Task<bool>(QString title, QString text)>;

    BookshelfDownloads(BookshelfController &shelf, std::shared_ptr<BookshelfBackend> backend, QList<BookModel> &books,
        DisposablePauses &pauses, const std::function<QCoro::Task<>()> &frameEnd);

    void setAsk(Ask ask) { m_ask = std::move(ask); }
    // Lets the picture downloaders go.
    void dispose();

    QCoro::Task<> downloadBook(BookModel book, bool bulk = false);
    QCoro::Task<> downloadAllBooks();
    // Once per shelf: downloads every book when the shelf was opened to do so.
    void triggerAutoBulkDownloadIfNeeded();
    QCoro::Task<> confirmDeleteBook(BookModel book);
    QCoro::Task<> deleteDownloadedBook(BookModel book, bool showSnackBar = true);
    QCoro::Task<> confirmClearAllDownloaded();
    QCoro::Task<> clearAllDownloadedBooks();
    QCoro::Task<> retryJob(TransferJob job);
    // Ends the book's download state on the card and lets its picture downloader go.
    void finalizeImageDownload(const QString &bookId);

    const QMap<QString, double> &downloadProgress() const { return m_downloadProgress; }
    const QMap<QString, QString> &downloadStatus() const { return m_downloadStatus; }
    bool isDownloading(const QString &bookId) const { return m_downloadProgress.contains(bookId); }
    bool isBulkBusy() const { return m_isBulkBusy; }

private:
    QCoro::Task<> runAutoBulkDownload();
    void updateDownloadStatus(const QString &bookId, const QString &status, std::optional<double> fraction = {});
    void setBookDownloaded(const QString &bookId, bool downloaded);
    void reportDownloadFailure(
        const QString &bookId, const QString &failure, std::optional<double> fraction, const QString &status);
    BookImageJob::Hooks imageJobHooks();

    BookshelfController &m_shelf;
    std::shared_ptr<BookshelfBackend> m_backend;
    QList<BookModel> &m_books;
    DisposablePauses &m_pauses;
    const std::function<QCoro::Task<>()> &m_frameEnd;
    Ask m_ask;
    QMap<QString, double> m_downloadProgress;
    QMap<QString, QString> m_downloadStatus;
    QHash<QString, std::shared_ptr<ImageDownloader>> m_imageDownloaders;
    bool m_isBulkBusy = false;
    bool m_autoBulkTriggered = false;
};
