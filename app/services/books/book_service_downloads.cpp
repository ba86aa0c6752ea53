// The book service's content downloads, per-book device state and deletion.
#include "app/services/books/book_content_downloader.h"
#include "app/services/books/book_service.h"
#include "app/services/books/book_service_texts.h"
#include "app/storage/prefs_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/user_error.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// 2 s after the first failed attempt, 4 s after the second.
std::chrono::milliseconds pauseAfterAttempt(int attempt)
{
    return std::chrono::seconds(2 * attempt);
}

void logStoreFailure(const QString &prefix, const std::exception &error)
{
    qDebug().noquote() << prefix + QString::fromUtf8(error.what());
}

// Turns a write answered with false into an exception, so refused and failed writes end in the
// same catch block and the same log line.
void requireStored(bool stored, const QString &key)
{
    if (!stored)
        throw std::runtime_error("the store refused " + key.toStdString());
}

// Removes the folder and what it holds; a link inside it (or the folder itself, when it is a link) is removed as
// a link, so whatever it points to stays whole.
void removeBookFolder(const QString &path)
{
    const QFileInfo folder(path);
    // The link test comes first because isDir follows links: a link to a folder would otherwise
    // reach removeRecursively, which would empty the folder it points to. A plain file at this
    // path is removed here too.
    if (folder.isSymLink() || !folder.isDir()) {
        if (!QFile::remove(path))
            throw std::runtime_error("Could not delete the book folder");
        return;
    }
    // On a failure removeRecursively still deletes what it can, so the folder may be partly
    // emptied when this throws.
    if (!QDir(path).removeRecursively())
        throw std::runtime_error("Could not delete the book folder");
}

} // namespace

QCoro::Task<> BookService::downloadBook(
    QString bookId, FractionCallback onProgress, std::optional<BookModel> record)
{
    // A book marked earlier as having no content is refused here without asking the downloader.
    QCoro::Task<bool> checking = isBookNoContent(bookId);
    if (co_await std::move(checking))
        throw UserError(BookServiceTexts::noContent);
    // Reduces each progress event to its fraction. The callback is captured by copy, and the check
    // inside lets callers leave it empty.
    const DownloadProgressCallback forward = [onProgress](const DownloadProgress &event) {
        if (onProgress)
            onProgress(event.progress);
    };
    QString lastFailure;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // Stays empty when the attempt throws, which sets that case apart from an answer that
        // reports a failure. It is declared outside the try because the steps below await, and a
        // catch handler cannot.
        std::optional<DownloadResult> result;
        try {
            // The callback and the record are passed without std::move, since a later attempt
            // needs them again.
            QCoro::Task<DownloadResult> downloading = downloader().downloadBookSegments(bookId, forward, record);
            result = co_await std::move(downloading);
        } catch (const std::exception &error) {
            // A thrown failure is a failed attempt, whatever its text: only the manager's placeholder answer
            // says the server has no content.
            lastFailure = QString::fromUtf8(error.what());
        }
        if (result && result->success) {
            qDebug().noquote() << u"book download success!: "_s + bookId;
            // updateDownloadStatus logs store failures itself, so a finished download is not
            // reported as failed because its flag could not be written.
            QCoro::Task<> marking = updateDownloadStatus(bookId, true);
            co_await std::move(marking);
            co_return;
        }
        // Ends the loop at once, since repeating would not bring content: a placeholder on attempt
        // 1 causes no pause and no second request. The mark is saved first, so the next call stops
        // at its opening check.
        if (result && result->isPlaceholder) {
            QCoro::Task<> saving = saveBookNoContentStatus(bookId);
            co_await std::move(saving);
            throw UserError(BookServiceTexts::noContent);
        }
        // Without a result the text set in the catch block stands; overwriting it here would lose
        // the reason for the failure.
        if (result)
            lastFailure = result->message.value_or(QString());
        if (attempt < kAttempts) {
            QCoro::Task<> pausing = m_context.routing.clock.delay(pauseAfterAttempt(attempt));
            co_await std::move(pausing);
        }
    }
    throw UserError(
        BookServiceTexts::retryPrefix + QString::number(kAttempts) + BookServiceTexts::attemptsSuffix + lastFailure);
}

// Runs its own loop rather than calling downloadBook, because it passes whole progress events to
// the callback and returns the manager's own result.
QCoro::Task<DownloadResult> BookService::downloadBookWithProgress(
    QString bookId, DownloadProgressCallback onProgress, std::optional<BookModel> record)
{
    QCoro::Task<bool> checking = isBookNoContent(bookId);
    // Built with isPlaceholder set, so callers can handle a remembered book and a fresh
    // placeholder answer alike.
    if (co_await std::move(checking))
        co_return DownloadResult {.success = false, .message = BookServiceTexts::noContent, .isPlaceholder = true};
    DownloadResult last;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        std::optional<DownloadResult> result;
        try {
            QCoro::Task<DownloadResult> downloading = downloader().downloadBookSegments(bookId, onProgress, record);
            result = co_await std::move(downloading);
        } catch (const std::exception &error) {
            last = DownloadResult {.success = false, .message = QString::fromUtf8(error.what())};
        }
        if (result && result->success) {
            QCoro::Task<> marking = updateDownloadStatus(bookId, true);
            co_await std::move(marking);
            DownloadResult done = *result;
            co_return done;
        }
        if (result && result->isPlaceholder) {
            QCoro::Task<> saving = saveBookNoContentStatus(bookId);
            co_await std::move(saving);
            DownloadResult none = *result;
            co_return none;
        }
        if (result)
            last = *result;
        if (attempt < kAttempts) {
            QCoro::Task<> pausing = m_context.routing.clock.delay(pauseAfterAttempt(attempt));
            co_await std::move(pausing);
        }
    }
    // Holds the outcome of the latest attempt: if the first two throw and the third answers with a
    // message, the caller receives that third answer.
    co_return last;
}

QCoro::Task<bool> BookService::isBookNoContent(QString bookId)
{
    try {
        QCoro::Task<PrefsStore> opening = prefs();
        const PrefsStore store = co_await std::move(opening);
        co_return store.getStringList(kNoContentBooksKey).value_or(QStringList()).contains(bookId);
    } catch (const std::exception &) {
        // An unreadable store counts as no mark, so the download is tried and the answer to it
        // decides.
        co_return false;
    }
}

QCoro::Task<> BookService::saveBookNoContentStatus(QString bookId)
{
    try {
        QCoro::Task<PrefsStore> opening = prefs();
        PrefsStore store = co_await std::move(opening);
        QStringList ids = store.getStringList(kNoContentBooksKey).value_or(QStringList());
        // Keeps each identifier in the list once and avoids a write when it is already there.
        if (!ids.contains(bookId)) {
            ids.append(bookId);
            QCoro::Task<bool> writing = store.setStringList(kNoContentBooksKey, ids);
            requireStored(co_await std::move(writing), kNoContentBooksKey);
        }
    } catch (const std::exception &error) {
        logStoreFailure(u"Failed to save book no content status: "_s, error);
    }
}

// Records the flag beside the files. checkBookDownloaded and hydrateBooksLocalState look at the
// disk instead, so a failed write here does not change what they report.
QCoro::Task<> BookService::updateDownloadStatus(QString bookId, bool downloaded)
{
    try {
        QCoro::Task<PrefsStore> opening = prefs();
        PrefsStore store = co_await std::move(opening);
        QCoro::Task<bool> writing = store.setBool(kDownloadedPrefix + bookId, downloaded);
        requireStored(co_await std::move(writing), kDownloadedPrefix + bookId);
    } catch (const std::exception &error) {
        logStoreFailure(u"Failed to update download status: "_s, error);
    }
}

QCoro::Task<double> BookService::getReadingProgress(QString bookId)
{
    try {
        QCoro::Task<PrefsStore> opening = prefs();
        const PrefsStore store = co_await std::move(opening);
        // A book that was never opened and one whose progress cannot be read both give 0.0.
        co_return store.getDouble(kReadingProgressPrefix + bookId).value_or(0.0);
    } catch (const std::exception &) {
        co_return 0.0;
    }
}

QCoro::Task<> BookService::updateReadingProgress(QString bookId, double progress)
{
    try {
        QCoro::Task<PrefsStore> opening = prefs();
        PrefsStore store = co_await std::move(opening);
        // The value is stored as given, without clamping, under the key that getReadingProgress
        // and hydrateBooksLocalState read.
        QCoro::Task<bool> writing = store.setDouble(kReadingProgressPrefix + bookId, progress);
        requireStored(co_await std::move(writing), kReadingProgressPrefix + bookId);
    } catch (const std::exception &error) {
        logStoreFailure(u"Failed to update reading progress: "_s, error);
    }
}

QCoro::Task<> BookService::deleteBook(QString bookId)
{
    try {
        QCoro::Task<std::optional<QString>> locating = getBookDirectory(bookId);
        const std::optional<QString> folder = co_await std::move(locating);
        // exists follows links and is false for a link whose target is gone, so the second test is
        // what lets such a link be removed. With nothing at the path the deletion counts as done.
        if (folder && (QFileInfo::exists(*folder) || QFileInfo(*folder).isSymLink()))
            removeBookFolder(*folder);
    } catch (const std::exception &error) {
        throw UserError(BookServiceTexts::deleteFailedPrefix + QString::fromUtf8(error.what()));
    }
    // Placed after the try so that the flag is cleared only once the folder is gone; a failed
    // removal throws above and leaves the flag unchanged.
    QCoro::Task<> clearing = updateDownloadStatus(bookId, false);
    co_await std::move(clearing);
}
