/*
 * Stands in for the services behind the bookshelf, answering from public fields and recording
 * calls in counters and lists. Watch calls hand out streams that the test also holds, so it can
 * push books, categories and jobs itself. Slow work waits on the injected clock, so a test sees
 * the state in between by advancing time. Where an answer is scripted, it is mostly read before
 * such a wait, so later changes affect the next call.
 */
#include "tests/support/fake_bookshelf_backend.h"

#include "app/utils/async/clock.h"
#include "app/utils/books/book_id.h"
#include "app/utils/errors/user_error.h"

FakeBookshelfBackend::FakeBookshelfBackend(Clock &clock)
    : m_clock(clock)
{
}

QCoro::Task<> FakeBookshelfBackend::ensureInterestsLoaded()
{
    co_return;
}

QStringList FakeBookshelfBackend::localRecommendedBookIds(const QList<BookModel> &, const QList<BookCategory> &)
{
    // The books and categories passed in play no part; the scripted ids come back as they are.
    return localIds;
}

QCoro::Task<QStringList> FakeBookshelfBackend::fetchRecommendedBookIds(int)
{
    const QStringList ids = feedIds;
    co_return ids;
}

QCoro::Task<BookshelfSnapshotData> FakeBookshelfBackend::readBookshelfSnapshot()
{
    // Taken before the wait: a snapshot changed during the delay is seen by the next read only.
    const BookshelfSnapshotData data = snapshot;
    co_await m_clock.delay(snapshotDelay);
    co_return data;
}

void FakeBookshelfBackend::saveBookshelfSnapshot(QList<BookModel>, QStringList)
{
    ++snapshotSaves;
}

std::shared_ptr<BookshelfBackend::BookStream> FakeBookshelfBackend::watchBooks()
{
    // Each watch makes a new stream and the field keeps the latest, so after a second watch the
    // test's pushes no longer reach the first stream. The field can be used for pushing only once
    // a watch has been made.
    books = std::make_shared<BookStream>();
    return books;
}

std::shared_ptr<BookshelfBackend::CategoryStream> FakeBookshelfBackend::watchCategories()
{
    categories = std::make_shared<CategoryStream>();
    return categories;
}

std::shared_ptr<BookshelfBackend::JobStream> FakeBookshelfBackend::watchJobs()
{
    jobs = std::make_shared<JobStream>();
    return jobs;
}

QCoro::Task<> FakeBookshelfBackend::markStalledJobs()
{
    ++stalledChecks;
    co_return;
}

QCoro::Task<> FakeBookshelfBackend::markJobStatus(QString jobId, QString status)
{
    jobStatuses.append({jobId, status});
    co_return;
}

QCoro::Task<RefreshResult> FakeBookshelfBackend::refreshPreview(std::chrono::milliseconds)
{
    ++previewCalls;
    // With the queue empty, a refresh answers this default, so a test queues only the results that
    // differ.
    RefreshResult answer {true, true, nullptr};
    if (!previewAnswers.empty()) {
        answer = previewAnswers.front();
        // The answer leaves the queue before the wait, so two overlapping refreshes take the first
        // and second answers in call order, not in the order they finish.
        previewAnswers.pop_front();
    }
    co_await m_clock.delay(refreshDelay);
    co_return answer;
}

QCoro::Task<RefreshResult> FakeBookshelfBackend::refreshAll(std::chrono::milliseconds)
{
    // Works as refreshPreview does, with its own counter and queue but the same refreshDelay.
    ++allCalls;
    RefreshResult answer {true, true, nullptr};
    if (!allAnswers.empty()) {
        answer = allAnswers.front();
        allAnswers.pop_front();
    }
    co_await m_clock.delay(refreshDelay);
    co_return answer;
}

void FakeBookshelfBackend::cacheMissingCovers(QList<BookModel>, int)
{
}

QCoro::Task<int> FakeBookshelfBackend::warmCoverCache(QList<BookModel> books, int)
{
    co_await m_clock.delay(std::chrono::seconds(1));
    // Reports the whole list as warmed: three books give 3 after one second, an empty list gives
    // 0.
    co_return int(books.size());
}

QCoro::Task<> FakeBookshelfBackend::resetOfflineStorage()
{
    ++resets;
    co_return;
}

QCoro::Task<> FakeBookshelfBackend::clearContentCache()
{
    ++contentCacheClears;
    co_return;
}

QCoro::Task<bool> FakeBookshelfBackend::reportError(QString message, QString, ErrorReportOptions options)
{
    // Logged whether or not the report is accepted, so a test can count refused attempts too.
    reports.append({message, options});
    const bool accepted = reportAccepted;
    co_return accepted;
}

QCoro::Task<bool> FakeBookshelfBackend::isChinaIp()
{
    const bool answer = china;
    co_return answer;
}

QCoro::Task<std::optional<QString>> FakeBookshelfBackend::supportPath()
{
    const std::optional<QString> path = support;
    co_return path;
}

QCoro::Task<> FakeBookshelfBackend::downloadBook(QString bookId, FractionCallback onProgress)
{
    downloads.append(bookId);
    // The failure is fixed before onProgress runs, so a callback that edits the script does not
    // change this download.
    const std::optional<QString> failure
        = downloadFailures.contains(bookId) ? std::optional(downloadFailures.value(bookId)) : std::nullopt;
    const std::chrono::milliseconds delay = downloadDelay;
    // The callback may be empty. Half progress is sent before the wait, so even a download that
    // will fail has shown 0.5.
    if (onProgress)
        onProgress(0.5);
    co_await m_clock.delay(delay);
    // Thrown after the delay, so the download first looks as if it were running. The id is already
    // in downloads, which therefore lists attempts, not successes.
    if (failure)
        throw UserError(*failure);
}

QCoro::Task<bool> FakeBookshelfBackend::isBookNoContent(QString bookId)
{
    const bool none = noContentIds.contains(bookId);
    co_return none;
}

QCoro::Task<> FakeBookshelfBackend::updateBookLocalState(QString bookId, bool isDownloaded, QString)
{
    localStates.append({bookId, isDownloaded});
    co_return;
}

QCoro::Task<> FakeBookshelfBackend::deleteBookFolder(QString bookId)
{
    // As the process's folder function: an identifier that cannot name a folder is refused.
    requireValidBookId(bookId);
    // A scripted failure comes before the record, so deletedFolders holds only the folders whose
    // deletion succeeded.
    if (deleteFailure)
        throw UserError(*deleteFailure);
    deletedFolders.append(bookId);
    co_return;
}

void FakeBookshelfBackend::toggleContentSave(QString bookId, bool enabled)
{
    saves.append({bookId, enabled});
}

void FakeBookshelfBackend::trackBookOpen(BookModel book)
{
    opened.append(book.id);
}

QCoro::Task<std::optional<int>> FakeBookshelfBackend::storedPageCount(QString bookId)
{
    // An unlisted book gives none, which stays distinct from a stored count of 0.
    const std::optional<int> pages
        = pageCounts.contains(bookId) ? std::optional(pageCounts.value(bookId)) : std::nullopt;
    co_return pages;
}

std::shared_ptr<ImageDownloader> FakeBookshelfBackend::makeImageDownloader(QString, QString)
{
    // No downloader is made, so a caller receives a null pointer.
    return nullptr;
}

QCoro::Task<> FakeBookshelfBackend::downloadImagesAfterContent(BookModel book, QString, bool, BookImageJob::Hooks hooks)
{
    imageJobs.append(book.id);
    co_await m_clock.delay(std::chrono::milliseconds(100));
    // Asked after the 100 ms wait, so a page closed in that time gets no finalize call. Both hooks
    // must be set, as calling an empty std::function throws.
    if (hooks.isShown())
        hooks.finalize(book.id);
}

QCoro::Task<> FakeBookshelfBackend::retryBookImages(BookModel book, QString, BookImageJob::Hooks)
{
    // Retries go into the same list as first downloads, so a book loaded and then retried appears
    // twice. The hooks are not called.
    imageJobs.append(book.id);
    co_return;
}

QCoro::Task<std::optional<ImageCacheStats>> FakeBookshelfBackend::imageCacheStats()
{
    const std::optional<ImageCacheStats> answer = stats;
    co_return answer;
}

QCoro::Task<> FakeBookshelfBackend::clearImageCache()
{
    ++imageCacheClears;
    co_return;
}

QCoro::Task<bool> FakeBookshelfBackend::ensureGalleryPermission()
{
    const bool granted = permission;
    co_return granted;
}

QCoro::Task<bool> FakeBookshelfBackend::savePng(QByteArray bytes, QString baseName)
{
    // Bytes and names are appended together, so equal indexes in the two lists belong to one save.
    // A save scripted to fail is recorded as well.
    savedPngs.append(bytes);
    savedNames.append(baseName);
    const bool saved = saveSucceeds;
    co_return saved;
}

QString FakeBookshelfBackend::saveSuccessMessage(const QString &message) const
{
    // Adds a fixed path on a second line: "Saved" becomes "Saved", a line break and
    // "/downloads/shelf.png".
    return message + QStringLiteral("\n/downloads/shelf.png");
}
