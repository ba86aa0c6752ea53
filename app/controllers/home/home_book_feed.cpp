/*
 * Fills two book rows in the shared HomeRowsState and announces changes through the controller's
 * changed(). Continue reading is read for the locally stored user. The new-books sync fetches the
 * newest books, merges them, and queues a cover task for each one not yet shown with a cover;
 * those tasks collect finished books and publish them in small batches. The coroutines can be
 * overtaken by a dispose, a newer call or the feed's own destruction, so after awaiting they test
 * a QPointer, the disposed flag and, where results are stored, a generation counter.
 */
#include "app/controllers/home/home_book_feed.h"

#include "app/controllers/home/home_failure_text.h"
#include "app/controllers/home/home_page_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_article_lists.h"
#include "app/services/home/home_article_rows.h"
#include "app/services/home/home_book_rows.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/time_limit.h"

#include <QDebug>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// If every attempt times out, one book takes about 37.2 s: three limits of 12 s plus pauses of 400
// ms and 800 ms. The path lookups between them have no limit.
constexpr int kCoverAttempts = 3;
constexpr std::chrono::seconds kCoverAttemptLimit {12};
constexpr std::chrono::milliseconds kCoverRetryStep {400};
// A row is published as soon as this many covers are ready.
constexpr int kReadyRowSize = 3;

// Starts a log line such as "attempt 2/3 for", followed by the shortened id and the quoted short
// title.
QString coverAttemptPrefix(int attempt, const BookModel &book)
{
    return u"[NewBooks]   attempt "_s + QString::number(attempt) + u"/"_s + QString::number(kCoverAttempts) + u" for "_s
        + homeBookRows::shortIdForLog(book.id) + u" \""_s + homeBookRows::shortTitleForLog(book.title) + u"\""_s;
}

QString failureWhat(std::exception_ptr error)
{
    return homeFailureText(error);
}

} // namespace

// Keeps references only, so the controller, clock, pauses, dependencies and rows must all outlive
// the feed.
HomeBookFeed::HomeBookFeed(HomePageController &home, Clock &clock, DisposablePauses &pauses,
    const HomePageDependencies &deps, HomeRowsState &rows)
    : m_home(home)
    , m_clock(clock)
    , m_pauses(pauses)
    , m_deps(deps)
    , m_rows(rows)
{
}

bool HomeBookFeed::bookCoverIsPresentable(const BookModel &book)
{
    return homeBookRows::coverIsPresentable(book, m_coverFileExists, m_deps.rows.fileExists);
}

// Reads the stored user first and then that user's entries, and replaces the row only if neither
// the user nor the generation changed meanwhile.
QCoro::Task<> HomeBookFeed::loadContinueBooks()
{
    QPointer self = this;
    // Raising the counter makes an earlier call still waiting give up at its next check, so a slow
    // old answer cannot overwrite a newer one.
    const int generation = ++m_continueReadingGeneration;
    const std::optional<QString> remembered = m_home.currentUser() ? m_home.currentUser()->id : std::nullopt;
    if (!m_deps.account.loadLocalUser || !m_deps.account.continueReadingOf)
        co_return;
    QCoro::Task<std::optional<UserModel>> loading = m_deps.account.loadLocalUser();
    std::optional<UserModel> stored = co_await std::move(loading);
    if (!self || m_home.isDisposed() || generation != m_continueReadingGeneration)
        co_return;
    const std::optional<QString> storedId = stored ? stored->id : std::nullopt;
    // The device holds a different user than the controller knew when the call began. The row
    // belongs to the old user, so it is emptied before the stored user is handed over, and this
    // call loads no entries for the new one.
    if (storedId != remembered) {
        m_rows.continueReading.clear();
        emit m_home.changed();
        m_home.applyCurrentUser(std::move(stored));
        co_return;
    }
    // With nobody stored, or an empty id, the row is emptied; changed() is emitted only if there
    // was something to remove.
    if (!storedId || storedId->isEmpty()) {
        if (!m_rows.continueReading.isEmpty()) {
            m_rows.continueReading.clear();
            emit m_home.changed();
        }
        co_return;
    }
    QList<BookContinueReadingEntry> entries;
    try {
        QCoro::Task<QList<BookContinueReadingEntry>> reading = m_deps.account.continueReadingOf(*storedId);
        entries = co_await std::move(reading);
    } catch (...) {
        co_return; // a failing load changes nothing
    }
    if (!self || m_home.isDisposed() || generation != m_continueReadingGeneration)
        co_return;
    // The controller's user can change during the read without a new call here, which the
    // generation would not reveal. The entries belong to storedId, so they are dropped in that
    // case.
    if ((m_home.currentUser() ? m_home.currentUser()->id : std::nullopt) != storedId)
        co_return;
    m_rows.continueReading = entries;
    emit m_home.changed();
}

// One sync runs at a time, and a call made meanwhile returns without queuing another. The running
// flag covers fetch, merge and report, not the cover tasks, which may still be working when it is
// cleared.
QCoro::Task<> HomeBookFeed::runIncrementalNewBooksSync()
{
    if (m_newBooksSyncRunning || m_home.isDisposed() || !m_deps.rows.fetchNewestBooks)
        co_return;
    QPointer self = this;
    m_newBooksSyncRunning = true;
    // Cover tasks left over from an earlier sync see the new number and stop; the books they had
    // collected are discarded with the pending list.
    const quint64 generation = ++m_newBooksSyncGeneration;
    m_pendingReadyBooks.clear();
    QList<BookModel> fetched;
    std::exception_ptr failure;
    bool stopped = false;
    try {
        QCoro::Task<QList<BookModel>> fetching = m_deps.rows.fetchNewestBooks();
        fetched = co_await std::move(fetching);
        // Recorded instead of returning here, so that the code after the try can still clear the
        // running flag.
        stopped = !self || m_home.isDisposed() || generation != m_newBooksSyncGeneration;
        if (!stopped) {
            homeBookRows::sortBooksByDate(fetched);
            if (m_deps.rows.mergeIncomingBooks) {
                QCoro::Task<> merging = m_deps.rows.mergeIncomingBooks(fetched);
                co_await std::move(merging);
            }
            stopped = !self || m_home.isDisposed() || generation != m_newBooksSyncGeneration;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag is a member too, so nothing may be reset once the feed is gone.
    if (!self)
        co_return;
    if (stopped && !failure) {
        m_newBooksSyncRunning = false;
        co_return;
    }
    // A failed merge also lands here as a failure, so no covers are queued even though the fetch
    // itself succeeded.
    if (!failure) {
        QList<BookModel> fresh;
        for (const BookModel &book : fetched) {
            if (!homeBookRows::isAlreadyShownWithCover(book, m_rows.books))
                fresh.append(book);
        }
        for (qsizetype i = 0; i < fresh.size(); ++i) {
            const BookModel book = fresh[i];
            const bool last = i == fresh.size() - 1;
            // The generation is part of the key, so the same book in two syncs gets two different
            // keys.
            const QString key = u"book-cover:"_s + QString::number(generation) + u":"_s + book.id;
            // Started without waiting: the result below is reported while covers may still be
            // downloading.
            GlobalErrorHandler::startGuarded(m_home.queueHomeTask(
                key, [this, generation, book, last] { return runNewBookCoverTask(generation, book, last); }, 2));
        }
    }
    // A throw from the report is logged and dropped, because the running flag must still be
    // cleared afterwards or no later sync could start. The second value tells whether the fetch
    // returned any books, not whether any of them are new to the row.
    try {
        m_home.applyRefreshResult(
            failure ? RefreshResult {true, false, failure} : RefreshResult {true, !fetched.isEmpty()});
    } catch (...) {
        qDebug().noquote() << u"[NewBooks] reporting the result failed"_s;
    }
    m_newBooksSyncRunning = false;
}

QCoro::Task<> HomeBookFeed::runNewBookCoverTask(quint64 generation, BookModel book, bool last)
{
    QPointer self = this;
    // A task that waited in the queue past a dispose or a newer sync ends before downloading
    // anything.
    if (m_home.isDisposed() || generation != m_newBooksSyncGeneration)
        co_return;
    QCoro::Task<std::optional<BookModel>> preparing = ensureBookCoverReady(book);
    const std::optional<BookModel> ready = co_await std::move(preparing);
    if (!self || m_home.isDisposed() || generation != m_newBooksSyncGeneration)
        co_return;
    // A book without a cover is left out of the batch. With seven covers ready in queue order,
    // rows are published after the third, sixth and seventh.
    if (ready)
        m_pendingReadyBooks.append(*ready);
    // The last task publishes what is pending, even when its own cover failed.
    if (m_pendingReadyBooks.size() >= kReadyRowSize || last)
        publishReadyBookRow(std::exchange(m_pendingReadyBooks, {}));
}

// Gives a copy of the book carrying its local cover path, or nothing for a blank id, a missing
// lookup, a dispose or when all attempts are used up. Download errors are logged and retried,
// while an error from the path lookup goes to the caller.
QCoro::Task<std::optional<BookModel>> HomeBookFeed::ensureBookCoverReady(BookModel book)
{
    QPointer self = this;
    Clock &clock = m_clock;
    const QString id = book.id.trimmed();
    if (id.isEmpty() || !m_deps.rows.localCoverPathForBook)
        co_return std::nullopt;
    // self is tested before m_home, which is a member and must not be read if the feed went away
    // during the pause.
    for (int attempt = 1; attempt <= kCoverAttempts && self && !m_home.isDisposed(); ++attempt) {
        if (m_deps.rows.cacheCoverForBook) {
            try {
                QCoro::Task<> caching = withinTimeLimit(clock, kCoverAttemptLimit, m_deps.rows.cacheCoverForBook(book));
                co_await std::move(caching);
            } catch (const TimeLimitExceeded &) {
                qDebug().noquote() << coverAttemptPrefix(attempt, book) + u" timed out after "_s
                        + QString::number(kCoverAttemptLimit.count()) + u"s"_s;
            } catch (...) {
                qDebug().noquote() << coverAttemptPrefix(attempt, book) + u" errored: "_s
                        + failureWhat(std::current_exception());
            }
            if (!self || m_home.isDisposed())
                co_return std::nullopt;
        }
        // The lookup alone decides success. It runs even after a timeout or error, so a cover that
        // reached the device anyway is still found.
        QCoro::Task<std::optional<QString>> reading = m_deps.rows.localCoverPathForBook(id);
        const std::optional<QString> path = co_await std::move(reading);
        if (!self || m_home.isDisposed())
            co_return std::nullopt;
        if (path && !path->trimmed().isEmpty()) {
            const BookModel withCover = book.copyWith({.localCoverPath = *path});
            co_return withCover;
        }
        if (attempt < kCoverAttempts) {
            // The pause grows with the attempt: 400 ms after the first, 800 ms after the second,
            // none after the third.
            const std::chrono::milliseconds pause = kCoverRetryStep * attempt;
            qDebug().noquote() << coverAttemptPrefix(attempt, book) + u" no cached file yet — retrying in "_s
                    + QString::number(pause.count()) + u"ms"_s;
            // One of the controller's pauses: a dispose ends it at once, and the loop then stops.
            QCoro::Task<> waiting = m_pauses.pause(pause);
            co_await std::move(waiting);
        }
    }
    co_return std::nullopt;
}

void HomeBookFeed::publishReadyBookRow(QList<BookModel> ready)
{
    if (ready.isEmpty() || m_home.isDisposed())
        return;
    // The batch is merged into the current row and put in home order; if that changes nothing,
    // nothing is emitted or saved.
    const QList<BookModel> merged = homeBookRows::orderForHome(homeBookRows::mergeIncremental(m_rows.books, ready));
    if (homeBookRows::listsAreEqual(merged, m_rows.books)) {
        qDebug().noquote() << u"[NewBooks]   row published into already-up-to-date grid (no visible delta)"_s;
        return;
    }
    QStringList titles;
    for (const BookModel &book : ready)
        titles.append(u"\""_s + homeBookRows::shortTitleForLog(book.title) + u"\""_s);
    qDebug().noquote() << u"[NewBooks]   row added to grid: "_s + titles.join(u", "_s) + u" — totalVisible="_s
            + QString::number(merged.size());
    // The row and its loading flag are set before changed(), so that listeners read the new state.
    m_rows.books = merged;
    m_rows.loadingBooks = false;
    emit m_home.changed();
    // Both snapshots get the whole merged row, not just the new batch, with the same recommended
    // ids.
    saveHomeSnapshotIfKept(
        m_deps.rows, HomeSnapshotUpdate {.books = merged, .recommendedBookIds = m_rows.recommendedBookIds});
    if (m_deps.rows.saveBookshelfSnapshot)
        m_deps.rows.saveBookshelfSnapshot({.books = merged, .recommendedBookIds = m_rows.recommendedBookIds});
    m_home.resetSlowNetworkHintIfReady();
}
