// The home page's book rows: continue reading, the new-books sync that shows a book only with its cover, and the
// day's recommendation feed applied to books and articles.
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

// With the limits below, one book takes at most about 37 seconds of caching and waiting: three
// attempts of 12 s plus pauses of 400 ms and 800 ms. The path lookup after an attempt has no limit
// of its own and comes on top.
constexpr int kCoverAttempts = 3;
constexpr std::chrono::seconds kCoverAttemptLimit {12};
constexpr std::chrono::milliseconds kCoverRetryStep {400};
// A row is published as soon as this many covers are ready.
constexpr int kReadyRowSize = 3;

// Gives the common start of a cover's log lines, such as "attempt 2/3 for", then the short id and
// quoted title; the caller appends the outcome.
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

// Decides from the book, the controller's m_coverFileExists and the file check handed in with the
// rows. refreshHomeRecommendations uses it to keep library books without a usable cover out of the
// merge.
bool HomePageController::bookCoverIsPresentable(const BookModel &book)
{
    return homeBookRows::coverIsPresentable(book, m_coverFileExists, m_deps.rows.fileExists);
}

// Reads the stored user first and the entries second, and checks after both waits that the answer
// still belongs here. A newer call, a dispose or a change of user in between makes the older call
// end without touching the list.
QCoro::Task<> HomePageController::loadContinueBooks()
{
    QPointer self = this;
    // Raised before the dependency check, so a new call outdates a load still under way even when
    // it returns early itself.
    const int generation = ++m_continueReadingGeneration;
    // Taken before the first wait, so the stored user is compared with the one the page had when
    // this load began.
    const std::optional<QString> remembered = m_currentUser ? m_currentUser->id : std::nullopt;
    if (!m_deps.account.loadLocalUser || !m_deps.account.continueReadingOf)
        co_return;
    QCoro::Task<std::optional<UserModel>> loading = m_deps.account.loadLocalUser();
    std::optional<UserModel> stored = co_await std::move(loading);
    // self must be tested first: once the controller is destroyed, reading m_disposed or the
    // generation would touch freed memory. The same order holds after the other waits.
    if (!self || m_disposed || generation != m_continueReadingGeneration)
        co_return;
    const std::optional<QString> storedId = stored ? stored->id : std::nullopt;
    // With "a" remembered and "b" stored, the old entries are cleared at once and the new user is
    // applied; this call then ends without reading entries for "b". storedId is a copy, so moving
    // stored away afterwards does no harm.
    if (storedId != remembered) {
        m_continueReading.clear();
        emit changed();
        applyCurrentUser(std::move(stored));
        co_return;
    }
    // Nobody is signed in, or the id is empty. The change is announced only if there was something
    // to clear, which spares listeners a pointless update.
    if (!storedId || storedId->isEmpty()) {
        if (!m_continueReading.isEmpty()) {
            m_continueReading.clear();
            emit changed();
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
    if (!self || m_disposed || generation != m_continueReadingGeneration)
        co_return;
    // The generation covers newer loads but not a user replaced during the second wait, so the id
    // is compared again before one reader's entries are shown to another.
    if ((m_currentUser ? m_currentUser->id : std::nullopt) != storedId)
        co_return;
    m_continueReading = entries;
    emit changed();
}

// Fetches and merges the newest books, then queues a cover task for those not yet shown with a
// cover. It doesn't wait for these tasks: the running flag drops while covers may still be
// loading, and a later sync outdates them by raising the generation.
QCoro::Task<> HomePageController::runIncrementalNewBooksSync()
{
    if (m_newBooksSyncRunning || m_disposed || !m_deps.rows.fetchNewestBooks)
        co_return;
    QPointer self = this;
    m_newBooksSyncRunning = true;
    const quint64 generation = ++m_newBooksSyncGeneration;
    m_pendingReadyBooks.clear();
    QList<BookModel> fetched;
    std::exception_ptr failure;
    bool stopped = false;
    try {
        QCoro::Task<QList<BookModel>> fetching = m_deps.rows.fetchNewestBooks();
        fetched = co_await std::move(fetching);
        stopped = !self || m_disposed || generation != m_newBooksSyncGeneration;
        if (!stopped) {
            // Sorted before the merge and the loop below, so cover tasks are queued in this order
            // too.
            homeBookRows::sortBooksByDate(fetched);
            if (m_deps.rows.mergeIncomingBooks) {
                QCoro::Task<> merging = m_deps.rows.mergeIncomingBooks(fetched);
                co_await std::move(merging);
            }
            stopped = !self || m_disposed || generation != m_newBooksSyncGeneration;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure may also arrive after the controller is gone, so this test comes before any member
    // is used, whatever the outcome was.
    if (!self)
        co_return;
    if (stopped && !failure) {
        m_newBooksSyncRunning = false;
        co_return;
    }
    if (!failure) {
        QList<BookModel> fresh;
        for (const BookModel &book : fetched) {
            if (!homeBookRows::isAlreadyShownWithCover(book, m_books))
                fresh.append(book);
        }
        // Exactly one task carries the last flag, the one at the highest index; with five fresh
        // books that is index 4. An empty list queues nothing, so nothing is published either.
        for (qsizetype i = 0; i < fresh.size(); ++i) {
            const BookModel book = fresh[i];
            const bool last = i == fresh.size() - 1;
            // The generation is part of the key, so the same book queued by sync 7 and by sync 8
            // gets two different keys and the later task isn't mistaken for the earlier one.
            const QString key = u"book-cover:"_s + QString::number(generation) + u":"_s + book.id;
            GlobalErrorHandler::startGuarded(queueHomeTask(
                key, [this, generation, book, last] { return runNewBookCoverTask(generation, book, last); }, 2));
        }
    }
    try {
        // Success reports whether the fetch brought any books, not whether any were new: ten books
        // that are all on the page already still count as fetched. An exception here is caught so
        // that the running flag below is still lowered; left up, it would turn away later syncs.
        applyRefreshResult(failure ? RefreshResult {true, false, failure} : RefreshResult {true, !fetched.isEmpty()});
    } catch (...) {
        qDebug().noquote() << u"[NewBooks] reporting the result failed"_s;
    }
    m_newBooksSyncRunning = false;
}

// Tests the generation twice: on starting, because the task may have waited in the queue, and
// after the cover work, because that can take many seconds. If five covers succeed one after
// another, the third task publishes three books and the fifth the remaining two.
QCoro::Task<> HomePageController::runNewBookCoverTask(quint64 generation, BookModel book, bool last)
{
    QPointer self = this;
    if (m_disposed || generation != m_newBooksSyncGeneration)
        co_return;
    QCoro::Task<std::optional<BookModel>> preparing = ensureBookCoverReady(book);
    const std::optional<BookModel> ready = co_await std::move(preparing);
    if (!self || m_disposed || generation != m_newBooksSyncGeneration)
        co_return;
    // A book whose cover failed is simply not added, so it stays out of the row. Publishing swaps
    // the pending list for an empty one, so a book isn't handed over twice.
    if (ready)
        m_pendingReadyBooks.append(*ready);
    // The last task publishes what is pending, even when its own cover failed.
    if (m_pendingReadyBooks.size() >= kReadyRowSize || last)
        publishReadyBookRow(std::exchange(m_pendingReadyBooks, {}));
}

// Success is judged by the local path lookup, not by how the caching went. Gives the book with its
// path filled in, or nothing for a blank id, a missing lookup, a dispose or three attempts without
// a file.
QCoro::Task<std::optional<BookModel>> HomePageController::ensureBookCoverReady(BookModel book)
{
    QPointer self = this;
    Clock &clock = m_clock;
    const QString id = book.id.trimmed();
    if (id.isEmpty() || !m_deps.rows.localCoverPathForBook)
        co_return std::nullopt;
    for (int attempt = 1; attempt <= kCoverAttempts && self && !m_disposed; ++attempt) {
        // Without a caching function the attempts still run, and simply look again for a file
        // after the pauses. A timeout or an error is logged and falls through to the lookup, since
        // a file may be there all the same.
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
            if (!self || m_disposed)
                co_return std::nullopt;
        }
        QCoro::Task<std::optional<QString>> reading = m_deps.rows.localCoverPathForBook(id);
        const std::optional<QString> path = co_await std::move(reading);
        if (!self || m_disposed)
            co_return std::nullopt;
        // A blank path counts as no file. The book itself is left as it was; the path goes into a
        // copy.
        if (path && !path->trimmed().isEmpty()) {
            const BookModel withCover = book.copyWith({.localCoverPath = *path});
            co_return withCover;
        }
        // The pause grows with the attempt: 400 ms after the first, 800 ms after the second. After
        // the third there is nothing left to wait for.
        if (attempt < kCoverAttempts) {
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

// Merges the ready books into the visible ones and puts them in home order. When the result equals
// what is shown, it stops there: no signal and no snapshot writes.
void HomePageController::publishReadyBookRow(QList<BookModel> ready)
{
    if (ready.isEmpty() || m_disposed)
        return;
    const QList<BookModel> merged = homeBookRows::orderForHome(homeBookRows::mergeIncremental(m_books, ready));
    if (homeBookRows::listsAreEqual(merged, m_books)) {
        qDebug().noquote() << u"[NewBooks]   row published into already-up-to-date grid (no visible delta)"_s;
        return;
    }
    QStringList titles;
    for (const BookModel &book : ready)
        titles.append(u"\""_s + homeBookRows::shortTitleForLog(book.title) + u"\""_s);
    qDebug().noquote() << u"[NewBooks]   row added to grid: "_s + titles.join(u", "_s) + u" — totalVisible="_s
            + QString::number(merged.size());
    // The members are set before the signal, so listeners that read them see the new row, and a
    // first row also ends the loading state.
    m_books = merged;
    m_loadingBooks = false;
    emit changed();
    saveHomeSnapshot(HomeSnapshotUpdate {.books = merged, .recommendedBookIds = m_recommendedBookIds});
    if (m_deps.rows.saveBookshelfSnapshot)
        m_deps.rows.saveBookshelfSnapshot({.books = merged, .recommendedBookIds = m_recommendedBookIds});
    resetSlowNetworkHintIfReady();
}

// Loads the hidden ids and interests, fetches the feed, completes its books from the library, and
// then applies everything in one stretch without a wait. Listeners therefore don't see new ids
// beside old rows.
QCoro::Task<> HomePageController::refreshHomeRecommendations()
{
    QPointer self = this;
    const Rows &rows = m_deps.rows;
    // Comes first because the filters and orderings below leave out articles by these ids.
    QCoro::Task<QSet<QString>> hiding = loadHiddenHomeArticleIds();
    co_await std::move(hiding);
    if (!self || m_disposed)
        co_return;
    if (rows.ensureInterestLoaded) {
        QCoro::Task<> interests = rows.ensureInterestLoaded();
        co_await std::move(interests);
    }
    if (!self || m_disposed || !rows.fetchDailyFeed)
        co_return;
    // Remembered before the fetch, so that a feed requested for one reader isn't applied after the
    // page has passed to another.
    const std::optional<QString> owner = m_ownerId;
    QCoro::Task<std::optional<RecommendationFeedResult>> fetching = rows.fetchDailyFeed();
    const std::optional<RecommendationFeedResult> feed = co_await std::move(fetching);
    if (!self || m_disposed || m_ownerId != owner)
        co_return; // another reader's feed, or the page is gone
    const QSet<QString> &hidden = m_hiddenHomeArticleIds;
    // Without a feed, the general and story articles are just put in order again by the ids the
    // page can work out itself. Books, stored ids and snapshots stay as they are.
    if (!feed) {
        const QStringList ids = effectiveRecommendedArticleIds();
        if (ids.isEmpty())
            co_return;
        if (!m_articles.isEmpty())
            m_articles = homeArticleRows::orderForHome(m_articles, ids, hidden);
        if (!m_storyArticles.isEmpty())
            m_storyArticles = homeArticleRows::orderForFamily(m_storyArticles, ArticleModel::kStoryFamily, ids, hidden);
        emit changed();
        co_return;
    }
    // An empty list in the feed means "keep what we have" here, for books, articles and media
    // alike, so a partial feed doesn't erase earlier recommendations.
    const QStringList bookIds = feed->recommendedBookIds.isEmpty() ? m_recommendedBookIds : feed->recommendedBookIds;
    const QStringList articleIds
        = feed->recommendedArticleIds.isEmpty() ? m_recommendedArticleIds : feed->recommendedArticleIds;
    // Courses stand before media, and the first of two equal ids stays: c1, c2 and then c2, m1
    // become c1, c2, m1.
    QStringList mediaIds = feed->recommendedCourseIds + feed->recommendedMediaIds;
    mediaIds.removeDuplicates();
    if (mediaIds.isEmpty())
        mediaIds = m_recommendedMediaIds;

    QList<BookModel> books = m_books;
    QStringList missing;
    // Collects recommended ids the page has no book for, comparing trimmed ids. With b1 shown, the
    // ids " b1", "b2", "b2" and "" leave just b2 to read.
    for (const QString &id : bookIds) {
        const QString trimmed = id.trimmed();
        const bool known = std::any_of(
            books.cbegin(), books.cend(), [&trimmed](const BookModel &book) { return book.id.trimmed() == trimmed; });
        if (!trimmed.isEmpty() && !known && !missing.contains(trimmed))
            missing.append(trimmed);
    }
    if (!missing.isEmpty() && rows.getBooksByIds) {
        try {
            QCoro::Task<QList<BookModel>> reading = rows.getBooksByIds(missing);
            const QList<BookModel> stored = co_await std::move(reading);
            if (!self)
                co_return;
            // Library books pass the same cover rule as the page. If the read throws, the feed is
            // still applied with the books at hand.
            QList<BookModel> presentable;
            for (const BookModel &book : stored) {
                if (bookCoverIsPresentable(book))
                    presentable.append(book);
            }
            if (!presentable.isEmpty())
                books = homeBookRows::mergeIncremental(books, presentable);
        } catch (...) {
            qDebug().noquote() << u"[Home] recommended books from the library failed"_s;
        }
    }
    // The library read was another wait, so the page and its owner are checked once more before
    // any member changes.
    if (!self || m_disposed || m_ownerId != owner)
        co_return;

    const QList<ArticleModel> feedArticles = feed->articleItemsAsModels();
    using homeArticleRows::filterByFamily;
    const QList<ArticleModel> general
        = homeArticleLists::mergeArticleLists(filterByFamily(m_articles, ArticleModel::kGeneralFamily, hidden),
            filterByFamily(feedArticles, ArticleModel::kGeneralFamily, hidden));
    const QList<ArticleModel> stories = homeArticleLists::mergeArticleLists(
        m_storyArticles, filterByFamily(feedArticles, ArticleModel::kStoryFamily, hidden));
    const QList<ArticleModel> currentAffairs = homeArticleLists::mergeArticleLists(
        m_currentAffairsArticles, filterByFamily(feedArticles, ArticleModel::kCurrentAffairsFamily, hidden));
    // Worked out from the new ids and the merged articles, since the members still hold the old
    // values at this point.
    const QStringList effective = effectiveRecommendedArticleIds(articleIds, general + stories + currentAffairs);

    m_recommendedBookIds = bookIds;
    m_recommendedArticleIds = articleIds;
    m_recommendedMediaIds = mediaIds;
    // A row is replaced only by a non-empty list, so a feed without, say, stories doesn't clear
    // the row.
    if (!books.isEmpty())
        m_books = homeBookRows::orderForHome(books);
    if (!general.isEmpty())
        m_articles = homeArticleRows::orderForHome(general, effective, hidden);
    if (!stories.isEmpty())
        m_storyArticles = homeArticleRows::orderForFamily(stories, ArticleModel::kStoryFamily, effective, hidden);
    if (!currentAffairs.isEmpty()) {
        m_currentAffairsArticles
            = homeArticleRows::orderForFamily(currentAffairs, ArticleModel::kCurrentAffairsFamily, effective, hidden);
    }
    emit changed();

    // Rows that are empty are left out of the update instead of being written as empty lists;
    // authorArticles is the one list set to empty on purpose.
    HomeSnapshotUpdate update {.authorArticles = QList<ArticleModel>(),
        .recommendedBookIds = m_recommendedBookIds,
        .recommendedArticleIds = m_recommendedArticleIds};
    if (!m_books.isEmpty())
        update.books = m_books;
    if (!m_articles.isEmpty())
        update.articles = m_articles;
    if (!m_storyArticles.isEmpty())
        update.storyArticles = m_storyArticles;
    if (!m_currentAffairsArticles.isEmpty())
        update.currentAffairsArticles = m_currentAffairsArticles;
    saveHomeSnapshot(std::move(update));
    if (!m_books.isEmpty() && rows.saveBookshelfSnapshot)
        rows.saveBookshelfSnapshot({.books = m_books, .recommendedBookIds = m_recommendedBookIds});
    cacheThumbnails(visibleHomeArticleSeeds(), 24);
    prefetchBodies(12, 120);
}
