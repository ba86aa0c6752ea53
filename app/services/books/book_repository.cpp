/*
 * Keeps the stored book catalogue in step with the back end and announces each write. A full
 * refresh fetches books and categories side by side; a merge then reads the stored rows, has a
 * plan worked out, writes it and raises a change event. The events carry no data, so a listener
 * reads the database again for itself. The full refresh and the preview share one running flag,
 * and a call that finds it set returns at once instead of waiting. Job updates follow the same
 * write-then-announce order, and cover calls pass straight to the cover cache.
 */
#include "app/services/books/book_repository.h"

#include "app/services/books/book_catalogue_merge.h"
#include "app/services/books/book_cover_cache.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_remote_api.h"
#include "app/services/books/book_service.h"
#include "app/storage/storage_paths.h"
#include "app/utils/async/clock.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString kRunning = u"running"_s;
const QString kStalled = u"stalled"_s;

void logRepositoryFailure(const QString &prefix, const std::exception_ptr &failure)
{
    // A throwaway failed result is built just to reuse its error wording, so the log and the
    // refresh results describe a failure alike.
    qDebug().noquote() << prefix + RefreshResult {true, false, failure}.errorText();
}

// What the two fetches of a full refresh brought; the first failure recorded wins.
struct CatalogueFetch {
    // No value means the fetch failed, while an empty list means the back end answered with
    // nothing. The merge step relies on that difference.
    std::optional<QList<BookModel>> books;
    std::optional<QList<BookCategory>> categories;
    std::exception_ptr failure;
};

// Stores the list or records the failure, and does not rethrow a standard exception, so a failed
// book fetch leaves the category fetch free to finish. The shared pointer is taken by value
// because the coroutine outlives the call that started it.
QCoro::Task<> fetchBooksInto(std::shared_ptr<CatalogueFetch> fetch, QCoro::Task<QList<BookModel>> task)
{
    try {
        fetch->books = co_await std::move(task);
    } catch (const std::exception &) {
        logRepositoryFailure(u"Books refresh failed: "_s, std::current_exception());
        if (!fetch->failure)
            fetch->failure = std::current_exception();
    }
}

QCoro::Task<> fetchCategoriesInto(std::shared_ptr<CatalogueFetch> fetch, QCoro::Task<QList<BookCategory>> task)
{
    try {
        fetch->categories = co_await std::move(task);
    } catch (const std::exception &) {
        logRepositoryFailure(u"Categories refresh failed: "_s, std::current_exception());
        if (!fetch->failure)
            fetch->failure = std::current_exception();
    }
}

// Deletes a cache folder and what it holds without following links: a link inside is removed, not its target.
void removeTreeWithoutFollowingLinks(const QString &path)
{
    const QFileInfo info(path);
    // The link test has to come first: isDir() follows links, so a link to a folder would
    // otherwise be entered and its target emptied.
    if (info.isSymLink() || !info.isDir()) {
        QFile::remove(path);
        return;
    }
    // Hidden and system entries are listed too, the latter covering broken links on Unix. Any
    // entry left out here would stay behind and make the rmdir below fail.
    const QFileInfoList entries
        = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        removeTreeWithoutFollowingLinks(entry.filePath());
    // rmdir removes only an empty folder, which is why the children go first.
    QDir().rmdir(path);
}

} // namespace

// The database reference is bound from m_context, so m_context must stay declared before m_db in
// the class. The two callbacks given to the cover cache capture this, which ties them to the
// lifetime of the repository.
BookRepository::BookRepository(Context context, Transports transports)
    : m_context(std::move(context))
    , m_db(m_context.db ? *m_context.db : BookLocalDb::instance())
    , m_remote(std::make_unique<BookRemoteApi>(
          BookRemoteApi::Context {m_context.routing, m_context.tokens}, std::move(transports.catalogue)))
    , m_bookService(std::make_unique<BookService>(BookService::Context {m_context.routing, m_context.preferences,
                                                      m_context.tokens, nullptr, m_context.supportPath},
          std::move(transports.bookService)))
    , m_covers(std::make_unique<BookCoverCache>(
          BookCoverCache::Context {m_context.routing.api, m_context.routing.clock, m_db, m_context.tokens,
              m_context.assetRoot, [this] { return supportDirectory(); }, [this] { notifyBooksChangedDebounced(); }},
          RoutingHttpClient::create(
              m_context.routing, std::move(transports.covers), {m_context.preferences, m_context.tokens})))
{
}

// Coroutines that are still suspended hold their own copy of the shared flag. They see false when
// they resume and leave before touching a member.
BookRepository::~BookRepository()
{
    *m_alive = false;
}

// Gives the folder from the injected locator, or the platform one if none was set. An unknown
// folder becomes an empty string, which callers must test before building a path from it.
QCoro::Task<QString> BookRepository::supportDirectory()
{
    QCoro::Task<std::optional<QString>> locating
        = m_context.supportPath ? m_context.supportPath() : getSupportPathOrNull();
    const std::optional<QString> folder = co_await std::move(locating);
    co_return folder.value_or(QString());
}

void BookRepository::notifyBooksChanged()
{
    m_booksChanged.add({});
}

void BookRepository::notifyBooksChangedDebounced()
{
    // A burst of saved covers becomes one re-read of the book list.
    if (m_booksChangedTimer.isActive())
        return;
    // The delay counts from the first saved cover and later ones do not extend it: saves at 0, 100
    // and 250 ms give one notice at 280 ms. A steady flow of covers therefore cannot hold the
    // notice back for ever.
    m_booksChangedTimer = m_context.routing.clock.singleShot(kBooksNoticeDelay, [this] { notifyBooksChanged(); });
}

// Runs the action, and if it throws a standard exception, waits and runs it once more. The action
// is a factory rather than a task because a task can be awaited for one run only, so the second
// try needs a fresh one.
template<typename T>
QCoro::Task<T> BookRepository::retry(std::function<QCoro::Task<T>()> action)
{
    try {
        QCoro::Task<T> first = action();
        T value = co_await std::move(first);
        co_return value;
    } catch (const std::exception &) {
    }
    // The pause stands after the handler because C++ does not allow co_await inside a catch block.
    QCoro::Task<> pause = m_context.routing.clock.delay(kRetryPause);
    co_await std::move(pause);
    // This attempt has no handler, so a second failure reaches the caller.
    QCoro::Task<T> second = action();
    T value = co_await std::move(second);
    co_return value;
}

// ---- refreshes ----

QCoro::Task<RefreshResult> BookRepository::refreshAll(std::chrono::milliseconds timeout)
{
    if (m_refreshRunning)
        co_return RefreshResult::notAttempted();
    // Set before the first suspension. On the single UI thread no other refresh can get in between
    // the test and this line.
    m_refreshRunning = true;
    RefreshResult result;
    try {
        QCoro::Task<RefreshResult> running = runRefreshAll(timeout);
        result = co_await std::move(running);
    } catch (const std::exception &) {
        result = RefreshResult {true, false, std::current_exception()};
    }
    // The handler above turns a failure into a result and falls through to here. A flag left set
    // would make each later refresh report that it was not attempted.
    m_refreshRunning = false;
    co_return result;
}

QCoro::Task<RefreshResult> BookRepository::runRefreshAll(std::chrono::milliseconds timeout)
{
    // A failed health answer does not stop the fetches; it only counts in the final result. An
    // exception from the check does end the run and is caught in refreshAll.
    QCoro::Task<bool> checking = m_remote->checkHealth(timeout);
    const bool healthy = co_await std::move(checking);

    auto fetch = std::make_shared<CatalogueFetch>();
    BookRemoteApi *remote = m_remote.get();
    // QCoro tasks start running when they are created, so both fetches are under way before the
    // first is awaited below. The waiting time is that of the slower one, not the sum.
    QCoro::Task<> books
        = fetchBooksInto(fetch, retry<QList<BookModel>>([remote, timeout] { return remote->fetchBooks(timeout); }));
    QCoro::Task<> categories = fetchCategoriesInto(
        fetch, retry<QList<BookCategory>>([remote, timeout] { return remote->fetchCategories(timeout); }));
    co_await std::move(books);
    co_await std::move(categories);

    // Each list is merged on its own. If only the categories arrived, the stored books are left
    // untouched rather than compared with nothing.
    if (fetch->categories) {
        QCoro::Task<> merging = mergeCategories(*fetch->categories);
        co_await std::move(merging);
    }
    if (fetch->books) {
        QCoro::Task<> merging = mergeBooks(*fetch->books, DeleteMissing::Yes);
        co_await std::move(merging);
    }
    // One list is enough for success: with the books failed and the categories in, the result is
    // positive and the books failure is only logged. With neither in, the health answer decides
    // and the first recorded failure goes along.
    const bool arrived = fetch->books || fetch->categories;
    co_return RefreshResult {true, healthy || arrived, arrived ? nullptr : fetch->failure};
}

QCoro::Task<RefreshResult> BookRepository::refreshPreview(std::chrono::milliseconds timeout)
{
    if (m_refreshRunning)
        co_return RefreshResult::notAttempted();
    m_refreshRunning = true;
    RefreshResult result;
    try {
        QCoro::Task<RefreshResult> running = runRefreshPreview(timeout);
        result = co_await std::move(running);
    } catch (const std::exception &) {
        logRepositoryFailure(u"Books preview refresh failed: "_s, std::current_exception());
        result = RefreshResult {true, false, std::current_exception()};
    }
    m_refreshRunning = false;
    co_return result;
}

// Makes a single attempt without a retry. A thrown error is logged and turned into a result by
// refreshPreview.
QCoro::Task<RefreshResult> BookRepository::runRefreshPreview(std::chrono::milliseconds timeout)
{
    QCoro::Task<QList<BookModel>> fetching = m_remote->fetchBooksPreview(timeout);
    const QList<BookModel> books = co_await std::move(fetching);
    // An empty preview merges nothing and is reported as unsuccessful, but without a failure
    // attached.
    if (!books.isEmpty()) {
        QCoro::Task<> merging = mergeBooks(books, DeleteMissing::No);
        co_await std::move(merging);
    }
    co_return RefreshResult {true, !books.isEmpty(), nullptr};
}

// ---- merges and other fetches ----

QCoro::Task<> BookRepository::mergeBooks(BookList incoming, DeleteMissing deleteMissing)
{
    // The stored rows are read first because the plan is a comparison of the incoming list with
    // them. DeleteMissing::Yes is meant for a complete list; a partial one must pass No, or books
    // it merely leaves out could count as removed.
    QCoro::Task<QMap<QString, BookModel>> reading = m_db.getBooksMap();
    const QMap<QString, BookModel> stored = co_await std::move(reading);
    QCoro::Task<QString> locating = supportDirectory();
    const QString support = co_await std::move(locating);
    // Ten thousand books take longer than a frame to compare: the plan is made on a worker.
    QCoro::Task<BookCatalogueMerge::BookPlan> planning = threadHandOff::run(
        [incoming = std::move(incoming), stored, deleting = deleteMissing == DeleteMissing::Yes, support] {
            // The worker uses the lambda's own copies, so it shares no repository member with the
            // UI thread.
            return BookCatalogueMerge::planBooks(incoming, stored, deleting, support);
        });
    BookCatalogueMerge::BookPlan plan = co_await std::move(planning);
    // An empty plan writes and announces nothing, so a refresh that finds no change causes no
    // re-read in the watchers.
    if (!plan.writes.isEmpty()) {
        QCoro::Task<> writing = m_db.upsertBooks(std::move(plan.writes));
        co_await std::move(writing);
        notifyBooksChanged();
    }
    if (!plan.deletes.isEmpty()) {
        QCoro::Task<> deleting = m_db.markBooksDeleted(std::move(plan.deletes));
        co_await std::move(deleting);
        // A second notice is needed because a watcher may have re-read the list after the upsert,
        // before these rows were marked.
        notifyBooksChanged();
    }
}

QCoro::Task<> BookRepository::mergeCategories(QList<BookCategory> incoming)
{
    QCoro::Task<QMap<QString, BookCategory>> reading = m_db.getCategoriesMap();
    const QMap<QString, BookCategory> stored = co_await std::move(reading);
    // Unlike the book plan, this one is worked out on the calling thread. It takes no delete
    // switch either, so callers should pass a complete category list.
    BookCatalogueMerge::CategoryPlan plan = BookCatalogueMerge::planCategories(incoming, stored);
    if (!plan.writes.isEmpty()) {
        QCoro::Task<> writing = m_db.upsertCategories(std::move(plan.writes));
        co_await std::move(writing);
        m_categoriesChanged.add({});
    }
    if (!plan.deletes.isEmpty()) {
        QCoro::Task<> deleting = m_db.markCategoriesDeleted(std::move(plan.deletes));
        co_await std::move(deleting);
        m_categoriesChanged.add({});
    }
}

// For lists that cover only part of the catalogue: books they do not mention are not treated as
// missing.
QCoro::Task<> BookRepository::mergeIncomingBooks(BookList books)
{
    if (books.isEmpty())
        co_return;
    QCoro::Task<> merging = mergeBooks(std::move(books), DeleteMissing::No);
    co_await std::move(merging);
}

// Hands the list to the caller without storing it; mergeIncomingBooks is the step that would. A
// failed fetch throws to the caller.
QCoro::Task<BookRepository::BookList> BookRepository::fetchNewestBooks()
{
    QCoro::Task<BookList> fetching = m_remote->fetchBooksPreview(kNewestBooksTimeout);
    BookList books = co_await std::move(fetching);
    co_return books;
}

QCoro::Task<> BookRepository::refreshHomeCategories(std::chrono::milliseconds timeout)
{
    QCoro::Task<QList<BookCategory>> fetching = m_remote->fetchCategories(timeout);
    const QList<BookCategory> categories = co_await std::move(fetching);
    // An empty answer stops here, before any plan is made, so the stored categories stay as they
    // are.
    if (categories.isEmpty())
        co_return;
    QCoro::Task<> merging = mergeCategories(categories);
    co_await std::move(merging);
}

QCoro::Task<BookRepository::BookList> BookRepository::getBooksByIds(QStringList ids)
{
    // First appearance sets the order of the result: " 7", "7", "" and "9" become "7" and "9".
    QStringList wanted;
    for (const QString &id : ids) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !wanted.contains(trimmed))
            wanted.append(trimmed);
    }
    BookList books;
    for (const QString &id : wanted) {
        // The handler sits inside the loop, so a failed read costs that one book and the rest are
        // still returned.
        try {
            QCoro::Task<std::optional<BookModel>> reading = m_db.getBookById(id);
            std::optional<BookModel> book = co_await std::move(reading);
            if (book && !book->deleted && book->isActive)
                books.append(std::move(*book));
        } catch (const std::exception &error) {
            qDebug().noquote() << "Book read failed for" << id << error.what();
        }
    }
    co_return books;
}

QCoro::Task<> BookRepository::updateBookLocalState(QString bookId, std::optional<bool> isDownloaded,
    std::optional<QString> localFilePath, std::optional<double> readingProgress)
{
    QCoro::Task<> writing = m_db.updateBookLocalState(
        bookId, BookLocalState {std::nullopt, std::move(localFilePath), isDownloaded, readingProgress});
    // A failed write throws here and skips the notice, so watchers hear only of changes that were
    // stored.
    co_await std::move(writing);
    notifyBooksChanged();
}

// ---- transfer jobs ----

QCoro::Task<> BookRepository::upsertJob(TransferJob job)
{
    QCoro::Task<> writing = m_db.upsertJob(std::move(job));
    co_await std::move(writing);
    m_jobsChanged.add({});
}

QCoro::Task<> BookRepository::updateJobProgress(QString jobId, qint64 completed, qint64 total)
{
    ordered_json columns = ordered_json::object();
    columns["completed"] = completed;
    columns["total"] = total;
    // Each progress report also sets the status, so a job marked as stalled returns to running as
    // soon as it moves again.
    columns["status"] = kRunning;
    // This time is the sign of life that markStalledJobs measures; a transfer that stops reporting
    // will age past its limit.
    columns["updatedAt"] = m_context.routing.clock.nowUtcMs();
    QCoro::Task<> writing = m_db.updateJob(std::move(jobId), std::move(columns));
    co_await std::move(writing);
    m_jobsChanged.add({});
}

QCoro::Task<> BookRepository::markJobStatus(QString jobId, QString status, std::optional<QString> message)
{
    ordered_json columns = ordered_json::object();
    columns["status"] = status;
    columns["updatedAt"] = m_context.routing.clock.nowUtcMs();
    // The column is named only when there is a message, so a plain status change does not send an
    // empty one.
    if (message)
        columns["message"] = *message;
    QCoro::Task<> writing = m_db.updateJob(std::move(jobId), std::move(columns));
    co_await std::move(writing);
    m_jobsChanged.add({});
}

QCoro::Task<> BookRepository::markStalledJobs()
{
    QCoro::Task<QList<TransferJob>> reading = m_db.getJobs();
    const QList<TransferJob> jobs = co_await std::move(reading);
    // One reading of the clock serves the whole sweep, so all jobs are judged against the same
    // moment.
    const qint64 now = m_context.routing.clock.nowUtcMs();
    bool changed = false;
    for (const TransferJob &job : jobs) {
        // The limit itself still passes: a running job last updated 30000 ms ago is left alone,
        // one at 30001 ms is marked. Jobs in another status are skipped whatever their age.
        if (job.status != kRunning || now - job.updatedAt <= kStalledAfterMs)
            continue;
        ordered_json columns = ordered_json::object();
        columns["status"] = kStalled;
        columns["updatedAt"] = now;
        // A message the job already has is kept; the status word fills in only where there was
        // none.
        columns["message"] = job.message.value_or(kStalled);
        QCoro::Task<> writing = m_db.updateJob(job.id, std::move(columns));
        co_await std::move(writing);
        changed = true;
    }
    // One event covers the sweep however many jobs were marked, and none is sent if nothing
    // changed.
    if (changed)
        m_jobsChanged.add({});
}

// ---- reset ----

QCoro::Task<> BookRepository::resetOfflineStorage()
{
    QCoro::Task<> clearing = m_db.clearOfflineData();
    co_await std::move(clearing);
    QCoro::Task<QString> locating = supportDirectory();
    const QString support = co_await std::move(locating);
    // Without this test an empty folder name would turn the paths below into ones at the root of
    // the file system, such as "/image_cache".
    if (!support.isEmpty()) {
        QCoro::Task<void> removing = threadHandOff::run([support] {
            for (const QString &folder : {BookCoverCache::kCoverFolder, u"article_thumbnails"_s, u"image_cache"_s}) {
                const QString path = support + u'/' + folder;
                // exists() follows links and is false for one whose target is gone, so the link
                // test is needed to remove broken links as well.
                if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
                    removeTreeWithoutFollowingLinks(path);
            }
        });
        co_await std::move(removing);
    }
    // All three events go out even when no support folder was found, because the database was
    // cleared in any case.
    notifyBooksChanged();
    m_categoriesChanged.add({});
    m_jobsChanged.add({});
}

// ---- cover cache ----

QCoro::Task<> BookRepository::cacheMissingCovers(BookList books, int limit)
{
    // This and the four calls below return the cache's own task without awaiting it, so a failure
    // surfaces where the caller awaits.
    return m_covers->cacheMissingCovers(std::move(books), limit);
}

QCoro::Task<int> BookRepository::warmCoverCache(BookList books, int limit)
{
    return m_covers->warmCoverCache(std::move(books), limit);
}

QCoro::Task<bool> BookRepository::cacheCoverForBook(BookModel book, bool forceRefresh)
{
    return m_covers->cacheCoverForBook(std::move(book), forceRefresh);
}

QCoro::Task<std::optional<QString>> BookRepository::localCoverPathForBook(QString bookId)
{
    return m_covers->localCoverPathForBook(std::move(bookId));
}

QCoro::Task<HttpHeaders> BookRepository::coverRequestHeaders(QUrl url)
{
    return m_covers->coverRequestHeaders(std::move(url));
}
