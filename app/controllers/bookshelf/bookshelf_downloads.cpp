/*
 * Downloads and deletes a shelf's books and keeps the state shown on their cards. An entry in the
 * progress map is what makes a book count as downloading: downloadBook adds it before its first
 * wait, and finalizeImageDownload or the failure path removes it. Bulk download and bulk clearing
 * share one busy flag and go through the single-book methods, which catch exceptions for each
 * book. Results are written by id into the shelf's own list, followed by its `changed`. This
 * object can go away during a wait, so coroutines that go on using it hold a QPointer and test it
 * first.
 */
#include "app/controllers/bookshelf/bookshelf_downloads.h"

#include "app/controllers/bookshelf/bookshelf_controller.h"
#include "app/controllers/bookshelf/bookshelf_texts.h"
#include "app/services/books/book_service_texts.h"
#include "app/services/downloads/book_download_queue.h"
#include "app/services/downloads/image_downloader.h"
#include "app/services/downloads/reader_facing_failure.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/books/book_id.h"
#include "app/utils/errors/user_error.h"

#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The user-facing text of a failure: a UserError's own sentence, else the exception's text.
QString downloadFailureText(const std::exception &error)
{
    if (const auto *userError = dynamic_cast<const UserError *>(&error))
        return userError->message();
    return QString::fromUtf8(error.what());
}

// Shortest form that reads back as the same number, with at least one digit after the point.
QString fractionText(double fraction)
{
    // Seventeen significant digits restore any finite double, so this is the fallback while the
    // loop looks for a shorter form. For 0.37, one digit gives "0.4", which reads back
    // differently; two give "0.37" and end the loop.
    QString text = QString::number(fraction, 'g', 17);
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(fraction, 'g', precision);
        if (candidate.toDouble() == fraction) {
            text = candidate;
            break;
        }
    }
    // A whole number such as 1 comes out as "1" and becomes "1.0". Exponent forms such as "1e-05"
    // stay as they are, since a suffix after the exponent would spoil the number.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

// <support>/books/<id>, through the identifier check every book path takes.
QString bookFolderOf(const QString &supportPath, const QString &bookId)
{
    requireValidBookId(bookId);
    return supportPath + u"/books/"_s + bookId;
}

// Turns a task with a result into one without, the type startGuarded is given here. Taking the
// task by value keeps it alive in this coroutine's frame until it ends.
QCoro::Task<> awaitReport(QCoro::Task<bool> reporting)
{
    co_await std::move(reporting);
}

// A task that is already finished, for the queue to await when the shelf's downloads object is
// gone.
QCoro::Task<> noDownload()
{
    co_return;
}

} // namespace

// The shelf, the book list, the pauses and `frameEnd` are kept by reference, so they must outlive
// this object. A function assigned to the caller's `frameEnd` later is therefore the one
// runAutoBulkDownload uses.
BookshelfDownloads::BookshelfDownloads(BookshelfController &shelf, std::shared_ptr<BookshelfBackend> backend,
    QList<BookModel> &books, DisposablePauses &pauses, const std::function<QCoro::Task<>()> &frameEnd)
    : m_shelf(shelf)
    , m_backend(std::move(backend))
    , m_books(books)
    , m_pauses(pauses)
    , m_frameEnd(frameEnd)
{
}

void BookshelfDownloads::dispose()
{
    // A running picture job may share ownership of its downloader, so clearing the map alone might
    // not end it; each one is disposed first.
    for (const std::shared_ptr<ImageDownloader> &downloader : std::as_const(m_imageDownloaders))
        downloader->dispose();
    m_imageDownloaders.clear();
}

void BookshelfDownloads::updateDownloadStatus(
    const QString &bookId, const QString &status, std::optional<double> fraction)
{
    if (m_shelf.isDisposed())
        return;
    m_downloadStatus.insert(bookId, status);
    // Without a fraction the stored progress stays as it was, so a change of status text does not
    // move the bar.
    if (fraction)
        m_downloadProgress.insert(bookId, *fraction);
    emit m_shelf.changed();
}

void BookshelfDownloads::finalizeImageDownload(const QString &bookId)
{
    if (m_shelf.isDisposed())
        return;
    m_downloadProgress.remove(bookId);
    m_downloadStatus.remove(bookId);
    emit m_shelf.changed();
    // `take` gives a null pointer when the book never had a picture downloader, which is the usual
    // case when only its content was downloaded.
    if (const std::shared_ptr<ImageDownloader> downloader = m_imageDownloaders.take(bookId))
        downloader->dispose();
}

void BookshelfDownloads::setBookDownloaded(const QString &bookId, bool downloaded)
{
    // Looks the book up by id in the shelf's live list, because callers hold copies and the list
    // may have changed while they waited. An id no longer on the shelf changes no book.
    for (BookModel &book : m_books) {
        if (book.id == bookId)
            book.isDownloaded = downloaded;
    }
    emit m_shelf.changed();
}

// The hooks are handed to backend jobs that can outlast this object, so each one captures the
// guarded pointer instead of `this`, and the downloader hook also has its own share of the
// backend.
BookImageJob::Hooks BookshelfDownloads::imageJobHooks()
{
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    return BookImageJob::Hooks {
        .isShown = [self] { return self && !self->m_shelf.isDisposed(); },
        .downloaderFor =
            [self, backend](QString bookId, QString bookDir) {
                // With the shelf closed the job still gets a downloader, but it is not stored, as
                // nothing here would dispose of it later. While the shelf is open, repeated
                // requests for one book get the same downloader until finalizeImageDownload takes
                // it out.
                if (!self || self->m_shelf.isDisposed())
                    return backend->makeImageDownloader(bookId, bookDir);
                std::shared_ptr<ImageDownloader> &downloader = self->m_imageDownloaders[bookId];
                if (!downloader)
                    downloader = backend->makeImageDownloader(bookId, bookDir);
                return downloader;
            },
        .finalize =
            [self](QString bookId) {
                if (self)
                    self->finalizeImageDownload(bookId);
            },
    };
}

// With `bulk` set, a book already downloaded is skipped, messages to the reader are left out,
// since downloadAllBooks sums up at the end, and the pictures are awaited. A single call downloads
// the book again even when it is marked downloaded. `book` is taken by value so that it survives
// the waits in the coroutine's frame.
QCoro::Task<> BookshelfDownloads::downloadBook(BookModel book, bool bulk)
{
    const QString bookId = book.id;
    if (m_shelf.isDisposed() || isDownloading(bookId) || (bulk && book.isDownloaded))
        co_return;
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    // This entry makes isDownloading true before the first wait, so a second call for the same
    // book returns at once.
    m_downloadProgress.insert(bookId, 0.0);
    m_downloadStatus.insert(bookId, BookshelfTexts::downloadStarted);
    emit m_shelf.changed();
    try {
        QCoro::Task<std::optional<QString>> locating = backend->supportPath();
        const std::optional<QString> support = co_await std::move(locating);
        if (!self || m_shelf.isDisposed())
            co_return;
        if (!support) {
            finalizeImageDownload(bookId);
            if (!bulk)
                m_shelf.say(
                    {BookshelfMessage::Kind::Plain, BookshelfTexts::storageRestricted, BookshelfMessage::kLong});
            co_return;
        }
        const QString folder = bookFolderOf(*support, bookId);
        updateDownloadStatus(bookId, BookshelfTexts::contentDownloading);
        // Progress may be reported after this object is gone, hence the test. The fraction is
        // clamped, so 1.02 is stored as 1.0.
        QCoro::Task<> downloading = backend->downloadBook(bookId, [self, bookId](double fraction) {
            if (self)
                self->updateDownloadStatus(bookId, BookshelfTexts::contentDownloading, std::clamp(fraction, 0.0, 1.0));
        });
        co_await std::move(downloading);
        if (self)
            updateDownloadStatus(bookId, BookshelfTexts::preparing, 1.0);
        // Runs even if the shelf closed during the download: the content has arrived, and the
        // local state must record it. That is why it goes through the local `backend` and only the
        // card updates depend on `self`.
        QCoro::Task<> recording
            = backend->updateBookLocalState(bookId, true, folder + u"/segments/book_segments.json"_s);
        co_await std::move(recording);
        if (self && !m_shelf.isDisposed()) {
            // The local copy is marked too, because it is the one passed to
            // downloadImagesAfterContent below; setBookDownloaded changes only the shelf's list.
            book.isDownloaded = true;
            setBookDownloaded(bookId, true);
            if (!bulk)
                m_shelf.say({BookshelfMessage::Kind::Success, BookshelfTexts::bookReady});
        }
        backend->toggleContentSave(bookId, true);
        if (!self || m_shelf.isDisposed())
            co_return;
        // The content phase ends here, before the pictures start, so the card stops showing a
        // download and the book no longer counts as downloading.
        finalizeImageDownload(bookId);
        QCoro::Task<> pictures = backend->downloadImagesAfterContent(book, folder, bulk, imageJobHooks());
        // A bulk run waits for the pictures before the queue's task for this book ends. A single
        // download returns now and leaves them to the guarded start, so their failure does not
        // reach the catch below.
        if (bulk)
            co_await std::move(pictures);
        else
            GlobalErrorHandler::startGuarded(std::move(pictures));
    } catch (const std::exception &error) {
        if (!self || m_shelf.isDisposed())
            co_return;
        const QString failure = downloadFailureText(error);
        // Progress and status are read before they are removed, because the report needs them. If
        // bulk pictures fail after finalizeImageDownload, there is no entry left and the report
        // carries an empty progress.
        const std::optional<double> fraction
            = m_downloadProgress.contains(bookId) ? std::optional(m_downloadProgress.value(bookId)) : std::nullopt;
        const QString status = m_downloadStatus.value(bookId);
        m_downloadProgress.remove(bookId);
        m_downloadStatus.remove(bookId);
        emit m_shelf.changed();
        reportDownloadFailure(bookId, failure, fraction, status);
        if (const std::shared_ptr<ImageDownloader> downloader = m_imageDownloaders.take(bookId))
            downloader->dispose();
        if (bulk)
            co_return;
        // The missing-content case is recognised by its exact text, so the thrown message and this
        // constant must stay equal. Other failures stay until dismissed and carry the book with
        // them.
        if (failure == BookServiceTexts::noContent)
            m_shelf.say({BookshelfMessage::Kind::Warning, BookshelfTexts::noBook});
        else
            m_shelf.say({BookshelfMessage::Kind::Error, BookshelfTexts::downloadFailed,
                BookshelfMessage::kUntilDismissed, book});
    }
}

void BookshelfDownloads::reportDownloadFailure(
    const QString &bookId, const QString &failure, std::optional<double> fraction, const QString &status)
{
    ErrorReportOptions options;
    options.screen = u"BookshelfScreen"_s;
    options.additionalInfo = ordered_json {{"source", "book_download"}, {"bookId", bookId.toStdString()},
        {"progress", fraction ? fractionText(*fraction).toStdString() : std::string()},
        {"status", status.toStdString()}, {"baseUrl", m_backend->baseUrl().toStdString()},
        {"readBaseUrl", m_backend->readBaseUrl().toStdString()},
        {"chinaMode", m_shelf.chinaDefaultOfflineEnabled() ? "true" : "false"},
        {"bulkDownload", m_isBulkBusy ? "true" : "false"}};
    QCoro::Task<bool> reporting
        = m_backend->reportError(u"Book download failed: "_s + failure, u"Network"_s, std::move(options));
    // Reporting is not awaited, so a slow or failing report does not hold up the message to the
    // reader.
    GlobalErrorHandler::startGuarded(awaitReport(std::move(reporting)));
}

QCoro::Task<> BookshelfDownloads::downloadAllBooks()
{
    if (m_isBulkBusy || m_shelf.isDisposed())
        co_return;
    // A copy of the books to fetch, taken before any wait. Books already being downloaded one by
    // one are left out, and the closing count refers to this list alone.
    QList<BookModel> pending;
    for (const BookModel &book : std::as_const(m_books)) {
        if (!book.isDownloaded && !isDownloading(book.id))
            pending.append(book);
    }
    if (pending.isEmpty())
        co_return;
    QPointer self = this;
    m_isBulkBusy = true;
    emit m_shelf.changed();
    m_shelf.say({BookshelfMessage::Kind::Plain,
        BookshelfTexts::bulkStartedPrefix + QString::number(pending.size()) + BookshelfTexts::bulkStartedSuffix});
    try {
        QCoro::Task<> queue = runBookDownloadQueue<BookModel>(
            pending, [self] { return self && !self->m_shelf.isDisposed(); },
            [self](BookModel book) -> QCoro::Task<> {
                return self ? self->downloadBook(std::move(book), true) : noDownload();
            });
        co_await std::move(queue);
    } catch (...) {
        // Without this reset the flag would stay set and every later bulk download or clearing
        // would return at once.
        if (self && !m_shelf.isDisposed()) {
            m_isBulkBusy = false;
            emit m_shelf.changed();
        }
        throw;
    }
    if (!self || m_shelf.isDisposed())
        co_return;
    // downloadBook handles its own failures, so success is read from the shelf's list afterwards.
    // With 5 pending and 3 now marked, the message gives 3 done and 2 left; a book that has left
    // the shelf counts as not done.
    qsizetype done = 0;
    for (const BookModel &book : std::as_const(pending)) {
        const auto found = std::find_if(
            m_books.cbegin(), m_books.cend(), [&](const BookModel &shelfBook) { return shelfBook.id == book.id; });
        if (found != m_books.cend() && found->isDownloaded)
            ++done;
    }
    if (done == pending.size())
        m_shelf.say({BookshelfMessage::Kind::Success, QString::number(done) + BookshelfTexts::bulkDoneSuffix});
    else
        m_shelf.say({BookshelfMessage::Kind::Info,
            QString::number(done) + BookshelfTexts::bulkPartialMiddle + QString::number(pending.size() - done)
                + BookshelfTexts::bulkPartialSuffix});
    m_isBulkBusy = false;
    emit m_shelf.changed();
}

void BookshelfDownloads::triggerAutoBulkDownloadIfNeeded()
{
    // An empty shelf returns without setting the flag, so a later call, once there are books, can
    // still start the download.
    if (m_autoBulkTriggered || !m_shelf.opening().autoDownloadAll || m_books.isEmpty())
        return;
    m_autoBulkTriggered = true;
    GlobalErrorHandler::startGuarded(runAutoBulkDownload());
}

QCoro::Task<> BookshelfDownloads::runAutoBulkDownload()
{
    QPointer self = this;
    // Lets a frame finish before the work starts; without a frame function, a pause of zero
    // milliseconds still goes through the same wait.
    QCoro::Task<> frame = m_frameEnd ? m_frameEnd() : m_pauses.pause(std::chrono::milliseconds(0));
    co_await std::move(frame);
    if (!self || m_shelf.isDisposed())
        co_return;
    const bool anyMissing
        = std::any_of(m_books.cbegin(), m_books.cend(), [](const BookModel &book) { return !book.isDownloaded; });
    if (!anyMissing) {
        m_shelf.say({BookshelfMessage::Kind::Info, BookshelfTexts::allAlreadyDownloaded});
        co_return;
    }
    QCoro::Task<> downloading = downloadAllBooks();
    co_await std::move(downloading);
}

// ---- deletion ----

QCoro::Task<> BookshelfDownloads::confirmDeleteBook(BookModel book)
{
    if (!m_ask || m_shelf.isDisposed())
        co_return;
    QPointer self = this;
    QCoro::Task<bool> asking
        = m_ask(BookshelfTexts::deleteTitle, u"«"_s + book.title + BookshelfTexts::deleteQuestionSuffix);
    const bool yes = co_await std::move(asking);
    // The shelf may have closed while the question was open, so a yes alone is not enough to go
    // on.
    if (!yes || !self || m_shelf.isDisposed())
        co_return;
    QCoro::Task<> deleting = deleteDownloadedBook(std::move(book));
    co_await std::move(deleting);
}

// The folder goes first, then the mark on the shelf, then the stored state. If removing the folder
// throws, the book stays marked as downloaded. `showSnackBar` silences only the success message; a
// failure is still told.
QCoro::Task<> BookshelfDownloads::deleteDownloadedBook(BookModel book, bool showSnackBar)
{
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    const QString bookId = book.id;
    try {
        QCoro::Task<std::optional<QString>> locating = backend->supportPath();
        const std::optional<QString> support = co_await std::move(locating);
        if (!support)
            co_return;
        // The checked folder function refuses an identifier such as ".."; a folder already gone is no failure,
        // and the book is unmarked either way so that the shelf and the library agree with the disk.
        QCoro::Task<> removing = backend->deleteBookFolder(bookId);
        co_await std::move(removing);
        if (self && !m_shelf.isDisposed())
            setBookDownloaded(bookId, false);
        // As after a download, the stored state is updated even when the shelf has closed, so that
        // it does not claim a folder that is gone.
        QCoro::Task<> recording = backend->updateBookLocalState(bookId, false, QString());
        co_await std::move(recording);
        backend->toggleContentSave(bookId, false);
        if (self && !m_shelf.isDisposed() && showSnackBar)
            m_shelf.say({BookshelfMessage::Kind::Success, u"«"_s + book.title + BookshelfTexts::deletedSuffix});
    } catch (const std::exception &error) {
        if (self && !m_shelf.isDisposed())
            m_shelf.say({BookshelfMessage::Kind::Error,
                BookshelfTexts::deleteFailedPrefix + readerFacingFailure(downloadFailureText(error))});
    }
}

QCoro::Task<> BookshelfDownloads::confirmClearAllDownloaded()
{
    const qsizetype downloaded
        = std::count_if(m_books.cbegin(), m_books.cend(), [](const BookModel &book) { return book.isDownloaded; });
    if (downloaded == 0 || !m_ask || m_shelf.isDisposed())
        co_return;
    QPointer self = this;
    QCoro::Task<bool> asking
        = m_ask(BookshelfTexts::clearAllTitle, QString::number(downloaded) + BookshelfTexts::clearAllQuestionSuffix);
    const bool yes = co_await std::move(asking);
    if (!yes || !self || m_shelf.isDisposed())
        co_return;
    QCoro::Task<> clearing = clearAllDownloadedBooks();
    co_await std::move(clearing);
}

QCoro::Task<> BookshelfDownloads::clearAllDownloadedBooks()
{
    QList<BookModel> downloaded;
    for (const BookModel &book : std::as_const(m_books)) {
        if (book.isDownloaded)
            downloaded.append(book);
    }
    // The busy flag is shared with downloadAllBooks, so clearing does not start during a bulk
    // download, nor the other way round.
    if (m_isBulkBusy || downloaded.isEmpty() || m_shelf.isDisposed())
        co_return;
    QPointer self = this;
    m_isBulkBusy = true;
    emit m_shelf.changed();
    try {
        // Works through a copy, because each deletion changes the marks in the shelf's list. Books
        // are deleted one after another, and closing the shelf stops the loop before the next one.
        for (const BookModel &book : std::as_const(downloaded)) {
            QCoro::Task<> deleting = deleteDownloadedBook(book, false);
            co_await std::move(deleting);
            if (!self || m_shelf.isDisposed())
                co_return;
        }
    } catch (...) {
        if (self && !m_shelf.isDisposed()) {
            m_isBulkBusy = false;
            emit m_shelf.changed();
        }
        throw;
    }
    m_shelf.say({BookshelfMessage::Kind::Success, BookshelfTexts::allDeleted, BookshelfMessage::kLong});
    m_isBulkBusy = false;
    emit m_shelf.changed();
}

// ---- transfer jobs ----

QCoro::Task<> BookshelfDownloads::retryJob(TransferJob job)
{
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    const QString bookId = job.bookId.value_or(QString());
    // The test for an empty id keeps a job without a book from matching a shelf entry whose id is
    // empty.
    const auto found = std::find_if(m_books.cbegin(), m_books.cend(),
        [&](const BookModel &book) { return !bookId.isEmpty() && book.id == bookId; });
    if (found == m_books.cend()) {
        QCoro::Task<> marking = backend->markJobStatus(job.id, u"running"_s);
        co_await std::move(marking);
        co_return;
    }
    // The book is copied and the hooks are made before the wait that follows. From there on only
    // locals and parameters are used, so the retry can finish and mark its job even if this object
    // is gone.
    const BookModel book = *found;
    const BookImageJob::Hooks hooks = imageJobHooks();
    QCoro::Task<std::optional<QString>> locating = backend->supportPath();
    const std::optional<QString> support = co_await std::move(locating);
    // A missing support path counts as a failure, just like an exception from the retry. The
    // folder is built inside the try, so an exception for a refused id also ends with the job
    // marked failed.
    bool failed = !support;
    if (support) {
        try {
            QCoro::Task<> pictures = backend->retryBookImages(book, bookFolderOf(*support, bookId), hooks);
            co_await std::move(pictures);
        } catch (const std::exception &) {
            failed = true;
        }
    }
    if (failed) {
        QCoro::Task<> marking = backend->markJobStatus(job.id, u"failed"_s);
        co_await std::move(marking);
    }
}
