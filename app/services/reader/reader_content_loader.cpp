/*
 * Brings a book's document from disk or download to a parsed result. One pass finds the folder,
 * downloads a missing file, records it and parses it on a worker. If parsing is refused for the
 * first time, the file is renamed aside, the book is marked as not downloaded and a second pass
 * runs, which downloads because the file is now missing. The outcome starts as Abandoned, so
 * returning early when the screen has closed needs no extra step.
 */
#include "app/services/reader/reader_content_loader.h"

#include "app/services/downloads/reader_facing_failure.h"
#include "app/services/reader/reader_texts.h"
#include "app/utils/books/book_id.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The worker's answer: a refusal travels as text.
struct DocumentRead {
    std::optional<ReaderDocument> document;
    QString brokenReason;
};

DocumentRead readOnWorker(const QString &path)
{
    // Only the refusal of a document is turned into a value; any other exception leaves this
    // function as it is.
    try {
        return {ReaderDocument::readFile(path), {}};
    } catch (const BrokenReaderDocument &error) {
        return {std::nullopt, error.message()};
    }
}

ReaderDocument errorParagraph(const QString &reason)
{
    // The message becomes the book's single paragraph, so the reader can show it like ordinary
    // text.
    ReaderDocument document;
    SegmentFields fields;
    fields.type = u"paragraph"_s;
    fields.index = 0;
    fields.text = ReaderTexts::openFailedPrefix + readerFacingFailure(reason);
    document.segments.append(Segment(std::move(fields)));
    return document;
}

} // namespace

ReaderContentLoader::ReaderContentLoader(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

QCoro::Task<> ReaderContentLoader::markDownloaded(QString bookId, bool downloaded)
{
    // A clean-up step: its failure leaves the rest to the next load.
    try {
        QCoro::Task<> marking = m_dependencies.updateDownloadStatus(bookId, downloaded);
        co_await std::move(marking);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Reader: download state not changed:" << error.what();
    }
}

QCoro::Task<ReaderContent> ReaderContentLoader::load(BookModel book, std::function<bool()> alive)
{
    QCoro::Task<ReaderContent> first = loadOnce(std::move(book), alive, false);
    ReaderContent content = co_await std::move(first);
    co_return content;
}

QCoro::Task<ReaderContent> ReaderContentLoader::loadOnce(BookModel book, std::function<bool()> alive, bool replacing)
{
    const QString bookId = book.id;
    ReaderContent content;
    QString documentPath;
    try {
        // Before any folder is made: an identifier that cannot name a path touches nothing.
        requireValidBookId(bookId);
        QCoro::Task<std::optional<QString>> locating = m_dependencies.bookDirectory(bookId);
        const std::optional<QString> folder = co_await std::move(locating);
        if (!alive())
            co_return content;
        if (!folder) {
            qDebug() << "Reader: no application-support folder";
            content.outcome = ReaderContent::Outcome::NoSupportFolder;
            co_return content;
        }
        // The empty entry stands for the book's folder itself; mkpath also succeeds when a folder
        // exists.
        for (const QString &sub : {QString(), u"/segments"_s, u"/images"_s})
            QDir().mkpath(*folder + sub);
        content.bookDirectoryPath = *folder;
        documentPath = *folder + kDocumentPath;
        if (!QFileInfo::exists(documentPath)) {
            QCoro::Task<> downloading = m_dependencies.downloadBook(book);
            co_await std::move(downloading);
            // A download that returns normally without leaving the file in place counts as a
            // failure.
            if (!QFileInfo::exists(documentPath))
                throw UserError(ReaderTexts::contentNotFound);
        }
        // Runs for a file that was already on disk too, so the library's record is renewed with
        // each load.
        QCoro::Task<> recording = m_dependencies.recordDownloaded(bookId, documentPath);
        co_await std::move(recording);
    } catch (const std::exception &error) {
        // User errors carry their own message; for others the exception's text is used and made
        // presentable further down.
        const UserError *userError = dynamic_cast<const UserError *>(&error);
        content.error = userError ? userError->message() : QString::fromUtf8(error.what());
    }
    if (!content.error.isEmpty()) {
        qDebug().noquote() << "Reader: content load failed:" << content.error;
        content.error = readerFacingFailure(content.error);
        if (replacing && !documentPath.isEmpty() && QFile::exists(documentPath + kAsideSuffix)) {
            // Offline or a failed download: the book that opened before comes back.
            QFile::remove(documentPath);
            // QFile::rename does not overwrite, so whatever the failed download left at the path
            // is removed first. The book is then marked as downloaded again, since the first pass
            // had cleared that mark.
            QFile::rename(documentPath + kAsideSuffix, documentPath);
            QCoro::Task<> restoring = markDownloaded(bookId, true);
            co_await std::move(restoring);
        }
        if (alive())
            content.outcome = ReaderContent::Outcome::Failed;
        co_return content;
    }

    const QFileInfo info(documentPath);
    qDebug().noquote() << "Reader: document" << info.size() << "bytes, modified" << info.lastModified();
    QCoro::Task<DocumentRead> reading = threadHandOff::run([documentPath] { return readOnWorker(documentPath); });
    DocumentRead read = co_await reading;
    if (read.document) {
        // The replacement reads, so the old broken copy is no longer needed, even if the screen
        // has closed.
        if (replacing)
            QFile::remove(documentPath + kAsideSuffix);
        if (!alive())
            co_return content; // the file stays as it is
        content.outcome = ReaderContent::Outcome::Loaded;
        content.document = std::move(*read.document);
        co_return content;
    }

    qDebug().noquote() << "Reader: broken document:" << read.brokenReason;
    // The flag belongs to the loader, not to one load: a later load that meets a broken document
    // ends here without another download.
    if (m_brokenFileRetryUsed) {
        if (replacing)
            QFile::remove(documentPath + kAsideSuffix);
        content.outcome = ReaderContent::Outcome::Broken;
        content.document = errorParagraph(read.brokenReason);
        content.error = readerFacingFailure(read.brokenReason);
        co_return content;
    }
    // Set before the second pass, which limits the recursion to one level.
    m_brokenFileRetryUsed = true;
    qDebug() << "Reader: downloading the document again";
    // A copy left from an earlier run would make the rename below fail.
    QFile::remove(documentPath + kAsideSuffix);
    if (!QFile::exists(documentPath) || QFile::rename(documentPath, documentPath + kAsideSuffix)) {
        QCoro::Task<> marking = markDownloaded(bookId, false);
        co_await std::move(marking);
    } else {
        // The file stays in place, so the second pass finds it, skips the download and reads it
        // once more.
        qDebug() << "Reader: the broken document cannot be moved aside";
    }
    QCoro::Task<ReaderContent> reloading = loadOnce(std::move(book), alive, true);
    ReaderContent reloaded = co_await std::move(reloading);
    // An abandoned pass can end before the download and skip the restore in the failure branch.
    // The old file is put back here, but only if nothing has taken its place.
    if (reloaded.outcome == ReaderContent::Outcome::Abandoned && !QFile::exists(documentPath))
        QFile::rename(documentPath + kAsideSuffix, documentPath); // closed before a replacement arrived
    co_return reloaded;
}
