/*
 * Keeps one bookshelf filled and current: start shows the saved snapshot, listens to the backend's
 * streams and launches refreshes, and dispose ends this for good. Books come in from the snapshot
 * or the book stream and are restricted and ranked before they are shown; a refresh result changes
 * flags and the repair count but leaves the books alone. Coroutines that call the backend hold
 * their own share of it, and after a wait they test that the controller exists and is not disposed
 * before touching its members. State changes are announced through changed.
 */
#include "app/controllers/bookshelf/bookshelf_controller.h"

#include "app/controllers/bookshelf/bookshelf_catalog.h"
#include "app/controllers/bookshelf/bookshelf_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/time_limit.h"
#include "app/utils/errors/exception_text.h"

#include <QDebug>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

QString boolText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

} // namespace

// The downloads helper is declared last in the class, so the books, pauses and frame hook passed
// to it are already built here, and it is destroyed before them.
BookshelfController::BookshelfController(
    Clock &clock, std::shared_ptr<BookshelfBackend> backend, BookshelfOpening opening, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_backend(std::move(backend))
    , m_opening(std::move(opening))
    , m_downloads(std::make_unique<BookshelfDownloads>(*this, m_backend, m_books, m_pauses, m_frameEnd))
{
}

BookshelfController::~BookshelfController()
{
    // Does nothing more when dispose has already been called.
    dispose();
}

void BookshelfController::start()
{
    if (m_started || m_disposed)
        return;
    m_started = true;
    // Set before hydration, which takes the snapshot's categories only if none are there yet.
    m_categories = m_opening.categories;
    armSlowNetworkHint();
    GlobalErrorHandler::startGuarded(hydrateFromOfflineSnapshot());
    startWatchers();
    GlobalErrorHandler::startGuarded(refreshBookshelfRecommendations());
    GlobalErrorHandler::startGuarded(runInitialBackgroundSync());
    // A tick that falls into a refresh or a bulk download is dropped, not postponed; the next
    // chance comes 900 seconds later.
    m_periodicRefreshTimer = m_clock.periodic(kPeriodicRefresh, [this] {
        if (!m_isRefreshing && !m_downloads->isBulkBusy())
            GlobalErrorHandler::startGuarded(triggerRefresh());
    });
}

void BookshelfController::didChangeAppLifecycleState(AppLifecycleState state)
{
    // Before start there is nothing to bring up to date. Unlike the periodic timer, a resume does
    // not hold back for a running refresh or bulk download.
    if (state == AppLifecycleState::Resumed && m_started && !m_disposed)
        GlobalErrorHandler::startGuarded(triggerRefresh());
}

void BookshelfController::dispose()
{
    if (m_disposed)
        return;
    // Set first, so callbacks and coroutines that run during the steps below already see the
    // controller as gone.
    m_disposed = true;
    m_downloads->dispose();
    // The listeners capture this, so they go before the streams they are attached to.
    m_subscriptions.clear();
    m_bookStream.reset();
    m_categoryStream.reset();
    m_jobStream.reset();
    m_stalledJobTimer.cancel();
    m_slowNetworkTimer.cancel();
    m_periodicRefreshTimer.cancel();
    // Last: a resumed pause finds the controller disposed.
    m_pauses.endAll();
}

void BookshelfController::say(BookshelfMessage message)
{
    // The parameter hides the signal of the same name, hence this-> in the emit.
    if (!m_disposed)
        emit this->message(message);
}

void BookshelfController::setExporting(bool exporting)
{
    m_isExporting = exporting;
    emit changed();
}

// ---- filling the shelf ----

QList<BookModel> BookshelfController::rank(const QList<BookModel> &books, const QStringList &overrideIds) const
{
    // The callback runs inside rankBooks, before this method returns, so a plain backend pointer
    // is enough.
    const QList<BookCategory> categories = m_categories;
    BookshelfBackend *backend = m_backend.get();
    return bookshelfCatalog::rankBooks(books, overrideIds.isEmpty() ? m_recommendedBookIds : overrideIds,
        [backend, categories](
            const QList<BookModel> &kept) { return backend->localRecommendedBookIds(kept, categories); });
}

// Shows the last saved shelf while fresher data is on its way. The stream may deliver during the
// waits, so the snapshot fills gaps and does not replace books or recommendation ids that came in
// meanwhile.
QCoro::Task<> BookshelfController::hydrateFromOfflineSnapshot()
{
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    // Ranking asks the backend for local recommendations, so interests are loaded first; a failure
    // is logged and the snapshot is still read.
    try {
        QCoro::Task<> interests = backend->ensureInterestsLoaded();
        co_await std::move(interests);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Bookshelf] interests not loaded:" << error.what();
    }
    QCoro::Task<BookshelfSnapshotData> reading = backend->readBookshelfSnapshot();
    const BookshelfSnapshotData snapshot = co_await std::move(reading);
    // self is tested first: once the object is destroyed, m_disposed can no longer be read.
    if (!self || m_disposed)
        co_return;
    if (!m_opening.categoryIds && !m_opening.downloadedOnly && m_categories.isEmpty())
        m_categories = snapshot.categories;
    const QList<BookModel> books
        = bookshelfCatalog::restrictBooks(snapshot.books, m_opening.categoryIds, m_opening.downloadedOnly);
    if (books.isEmpty()) {
        // For a downloaded-only shelf, a snapshot with books but none that fit is a real answer,
        // so loading ends. Otherwise an empty result settles nothing, and the shelf goes on
        // waiting for the stream or a refresh.
        if (m_opening.downloadedOnly && !snapshot.books.isEmpty()) {
            m_isLoading = false;
            clearSlowNetworkHint();
        }
        emit changed();
        co_return;
    }
    const QList<BookModel> ranked = rank(books, snapshot.recommendedBookIds);
    if (m_recommendedBookIds.isEmpty() && !snapshot.recommendedBookIds.isEmpty())
        m_recommendedBookIds = snapshot.recommendedBookIds;
    // A shelf already filled by the stream is newer than the snapshot.
    if (m_books.isEmpty()) {
        m_books = ranked;
        m_isLoading = false;
    }
    clearSlowNetworkHint();
    emit changed();
}

void BookshelfController::startWatchers()
{
    // Restricted and downloaded-only shelves offer no category filter, so they need no category
    // stream.
    if (!m_opening.categoryIds && !m_opening.downloadedOnly) {
        m_categoryStream = m_backend->watchCategories();
        m_subscriptions.push_back(m_categoryStream->listen([this](const QList<BookCategory> &list) {
            // An empty list does not wipe categories already known, which would take the chips
            // away.
            if (m_disposed || (list.isEmpty() && !m_categories.isEmpty()))
                return;
            m_categories = list;
            if (m_selectedCategoryId) {
                // The offered chips are compared, not the raw categories: a selected category that
                // was deleted, or whose name now belongs to another chip, would leave a filter
                // with no chip to show it. Dropping the selection brings back the whole shelf.
                const QList<BookCategory> offered = catalogCategories();
                const bool stillOffered = std::any_of(offered.begin(), offered.end(),
                    [this](const BookCategory &category) { return category.id == *m_selectedCategoryId; });
                if (!stillOffered)
                    m_selectedCategoryId.reset();
            }
            emit changed();
        }));
    }
    m_bookStream = m_backend->watchBooks();
    m_subscriptions.push_back(m_bookStream->listen([this](const QList<BookModel> &list) { applyBookList(list); },
        [this](std::exception_ptr error) {
            if (m_disposed)
                return;
            qDebug().noquote() << "[Bookshelf] book stream failed:" << exceptionText(error);
            // Before a refresh has been attempted, books on show outlive a failing stream. After
            // one, or with nothing on show, the shelf is emptied and loading ends.
            if (!m_books.isEmpty() && !m_refreshAttempted)
                return; // the shown shelf stays
            m_books.clear();
            m_isLoading = m_isRefreshing = false;
            clearSlowNetworkHint();
            emit changed();
        }));
    m_jobStream = m_backend->watchJobs();
    m_subscriptions.push_back(m_jobStream->listen(
        [this](const QList<TransferJob> &jobs) {
            if (m_disposed)
                return;
            m_jobs = jobs;
            emit changed();
        },
        [this](std::exception_ptr) {
            if (m_disposed)
                return;
            m_jobs.clear();
            emit changed();
        }));
    // Captures the backend and not the controller, so a tick does not depend on this object being
    // alive.
    m_stalledJobTimer = m_clock.periodic(
        kStalledJobCheck, [backend = m_backend] { GlobalErrorHandler::startGuarded(backend->markStalledJobs()); });
}

// Treats a list from the book stream in one of three ways: an empty one may be ignored, one whose
// first covers are not at hand is held back while they load, and the rest are shown at once.
void BookshelfController::applyBookList(const QList<BookModel> &list)
{
    if (m_disposed)
        return;
    // Restricting comes before ranking, so the pinned books and the ranking window are counted
    // among this shelf's books alone.
    QList<BookModel> ranked
        = rank(bookshelfCatalog::restrictBooks(list, m_opening.categoryIds, m_opening.downloadedOnly));
    // A momentary empty answer before any refresh does not blank the shown shelf.
    if (ranked.isEmpty() && !m_books.isEmpty() && !m_refreshAttempted)
        return;
    // Holding back needs books already on show, which stay while the covers load. A first list is
    // shown at once, since the alternative is an empty shelf.
    if (!ranked.isEmpty() && !m_books.isEmpty() && !bookshelfCatalog::visibleBooksAppearReady(ranked)) {
        m_isLoading = m_isRefreshing = false;
        emit changed();
        GlobalErrorHandler::startGuarded(applyDeferredBookUpdate(std::move(ranked)));
        clearSlowNetworkHint();
        return;
    }
    applyBooks(std::move(ranked), true);
}

// Makes a list from the stream the shown shelf, directly or after cover warming. The flags are
// cleared before changed is emitted, so a redraw sees books and flags that agree.
void BookshelfController::applyBooks(QList<BookModel> ranked, bool cacheCovers)
{
    m_books = std::move(ranked);
    m_isLoading = m_isRefreshing = false;
    emit changed();
    // Deferred lists come with cacheCovers off, as their first covers have just been through
    // warming.
    if (cacheCovers)
        m_backend->cacheMissingCovers(m_books, kCoverBackfillLimit);
    // An empty shelf is not saved, so it does not replace the last snapshot that had books.
    if (!m_books.isEmpty())
        m_backend->saveBookshelfSnapshot(m_books, m_recommendedBookIds);
    clearSlowNetworkHint();
    m_downloads->triggerAutoBulkDownloadIfNeeded();
}

// Takes the list by value, since the caller has returned by the time the warming ends.
QCoro::Task<> BookshelfController::applyDeferredBookUpdate(QList<BookModel> list)
{
    QPointer self = this;
    // The newest deferred list wins: if one list takes number 4 and the next takes 5, the first
    // wakes to find 5 and gives up, however late its covers arrive.
    const qint64 generation = ++m_deferredUpdateGeneration;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    const qsizetype count = std::min<qsizetype>(bookshelfCatalog::kReadyPreviewBooks, list.size());
    if (count > 0) {
        try {
            QCoro::Task<int> warming
                = withinTimeLimit(m_clock, kCoverWarmLimit, backend->warmCoverCache(list.mid(0, count), int(count)));
            co_await std::move(warming);
        } catch (const std::exception &) {
            // The list is shown with whatever covers arrived in time.
        }
    }
    if (!self || m_disposed || generation != m_deferredUpdateGeneration)
        co_return; // closed, or a newer list owns the shelf
    applyBooks(std::move(list), false);
}

QCoro::Task<> BookshelfController::runInitialBackgroundSync()
{
    QPointer self = this;
    // A zero-length pause stands in where the screen lent no frame hook.
    QCoro::Task<> frame = m_frameEnd ? m_frameEnd() : m_pauses.pause(std::chrono::milliseconds(0));
    co_await std::move(frame);
    // Disposal ends the pauses early, so waking up does not prove that the time has passed; hence
    // a test after each wait.
    if (!self || m_disposed)
        co_return;
    QCoro::Task<> pause = m_pauses.pause(kInitialSyncDelay);
    co_await std::move(pause);
    if (!self || m_disposed)
        co_return;
    // Not awaited, so the region check below runs beside the refresh.
    GlobalErrorHandler::startGuarded(triggerRefresh());
    QCoro::Task<> region = maybeEnableChinaDefaultOffline();
    co_await std::move(region);
}

// ---- refresh ----

QCoro::Task<> BookshelfController::triggerRefresh(bool awaitResult)
{
    if (m_disposed)
        co_return;
    QPointer self = this;
    m_isRefreshing = true;
    // A visible hint is taken down and has to wait another 8 seconds to return.
    m_showSlowNetworkHint = false;
    armSlowNetworkHint();
    emit changed();
    // A QCoro task starts running when it is created, so books and recommendations are fetched
    // side by side even where they are awaited one after the other.
    QCoro::Task<RefreshResult> refresh = refreshBooksWithPreview();
    QCoro::Task<> recommendations = refreshBookshelfRecommendations();
    // The caller gets control back at once, and the refresh result is applied without waiting for
    // the recommendations.
    if (!awaitResult) {
        GlobalErrorHandler::startGuarded(applyRefreshWhenDone(std::move(refresh)));
        GlobalErrorHandler::startGuarded(std::move(recommendations));
        co_return;
    }
    const RefreshResult result = co_await std::move(refresh);
    co_await std::move(recommendations);
    if (self && !m_disposed)
        applyRefreshResult(result);
}

// Owns the running task, which would otherwise end its life with triggerRefresh's own frame.
QCoro::Task<> BookshelfController::applyRefreshWhenDone(QCoro::Task<RefreshResult> refresh)
{
    QPointer self = this;
    const RefreshResult result = co_await std::move(refresh);
    if (self && !m_disposed)
        applyRefreshResult(result);
}

// Asks for a quick preview first and then for everything. An exception becomes a result that
// carries the error, so the callers' awaits need no catch of their own.
QCoro::Task<RefreshResult> BookshelfController::refreshBooksWithPreview()
{
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    try {
        QCoro::Task<RefreshResult> previewing = backend->refreshPreview(kPreviewTimeout);
        const RefreshResult preview = co_await std::move(previewing);
        // Without a connection the full refresh and its 120-second limit are not tried.
        if (!preview.online)
            co_return preview;
        // This already clears m_isRefreshing while the full refresh goes on. Its result is kept
        // out of the repair count, or one refresh could count twice.
        if (self && !m_disposed)
            applyRefreshResult(preview, RepairCount::Ignored);
        QCoro::Task<RefreshResult> refreshing = backend->refreshAll(kRefreshAllTimeout);
        const RefreshResult result = co_await std::move(refreshing);
        co_return result;
    } catch (...) {
        co_return RefreshResult {true, false, std::current_exception()};
    }
}

void BookshelfController::applyRefreshResult(const RefreshResult &result, RepairCount repairCount)
{
    // applyBookList relies on this: after an attempted refresh it accepts an empty list instead of
    // keeping the shown shelf.
    m_refreshAttempted = result.attempted;
    m_lastRefreshOnline = result.online;
    m_isRefreshing = false;
    // A refresh that was not attempted settles nothing, so loading stays as it was.
    if (result.attempted)
        m_isLoading = false;
    if (repairCount == RepairCount::Counts) {
        // Failing while online with no books to show is the sign that leads to the repair. One
        // such result raises the streak to 1, a second in a row raises it to 2 and starts the
        // repair; a different outcome of a full refresh sets it back to 0.
        if (!m_opening.downloadedOnly && result.attempted && result.online && result.error && m_books.isEmpty()) {
            ++m_emptyRefreshStreak;
            if (m_emptyRefreshStreak >= 2)
                GlobalErrorHandler::startGuarded(autoRepairStorageAndRetry());
        } else {
            m_emptyRefreshStreak = 0;
        }
    }
    // The hint and its timer are left alone just while the shelf is still loading with nothing to
    // show.
    if (!(m_isLoading && m_books.isEmpty()))
        clearSlowNetworkHint();
    emit changed();
}

// A failure or an empty answer leaves the former ids and the present ranking in place.
QCoro::Task<> BookshelfController::refreshBookshelfRecommendations()
{
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    QStringList ids;
    try {
        QCoro::Task<QStringList> fetching = backend->fetchRecommendedBookIds(kRecommendationLimit);
        ids = co_await std::move(fetching);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Bookshelf] recommendations failed:" << error.what();
        co_return;
    }
    if (!self || m_disposed || ids.isEmpty())
        co_return;
    m_recommendedBookIds = ids;
    if (!m_books.isEmpty()) {
        // rank sorts by date anew, so passing in the already ranked shelf does not pile one
        // ranking on another.
        m_books = rank(m_books, ids);
        backend->saveBookshelfSnapshot(m_books, m_recommendedBookIds);
    }
    emit changed();
}

// ---- repair, region, report ----

QCoro::Task<> BookshelfController::autoRepairStorageAndRetry()
{
    if (m_autoRepairStarted || m_disposed)
        co_return;
    // Raised before the first wait and not lowered after a failure, so a controller resets storage
    // at most once and the retry below cannot set off another round.
    m_autoRepairStarted = true;
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    try {
        say({BookshelfMessage::Kind::Info, BookshelfTexts::autoRepairRunning});
        // The clearing steps use the local backend handle and do not test the controller in
        // between, so a shelf closed midway does not leave the cleanup half done.
        QCoro::Task<> resetting = backend->resetOfflineStorage();
        co_await std::move(resetting);
        QCoro::Task<> images = backend->clearImageCache();
        co_await std::move(images);
        // Keeps the user's own data (settings, bookmarks, reading places, drafts): it clears catalogue caches.
        QCoro::Task<> content = backend->clearContentCache();
        co_await std::move(content);
        if (!self || m_disposed)
            co_return;
        ErrorReportOptions options;
        options.forceSend = true;
        options.screen = u"BookshelfScreen"_s;
        options.additionalInfo = ordered_json {{"source", "auto_storage_cleanup"}, {"reason", "refresh_error_no_data"},
            {"baseUrl", backend->baseUrl().toStdString()}, {"booksCount", std::to_string(m_books.size())},
            {"activeJobs", std::to_string(m_jobs.size())}};
        // The answer is not looked at, so a refused report does not stop the retry; a thrown error
        // does, through the catch below.
        QCoro::Task<bool> reporting
            = backend->reportError(u"Automatic storage/cache reset executed"_s, u"Network"_s, std::move(options));
        co_await std::move(reporting);
        if (!self || m_disposed)
            co_return;
        say({BookshelfMessage::Kind::Info, BookshelfTexts::autoRepairDone});
        QCoro::Task<> refreshing = triggerRefresh(true);
        co_await std::move(refreshing);
    } catch (const std::exception &error) {
        if (self && !m_disposed)
            say({BookshelfMessage::Kind::Error,
                BookshelfTexts::autoRepairFailedPrefix + QString::fromUtf8(error.what())});
    }
}

QCoro::Task<> BookshelfController::maybeEnableChinaDefaultOffline()
{
    if (m_chinaCheckDone || m_disposed)
        co_return;
    // Set before the check and not taken back on failure, so the region is asked for once per
    // controller.
    m_chinaCheckDone = true;
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    bool china = false;
    try {
        QCoro::Task<bool> checking = backend->isChinaIp();
        china = co_await std::move(checking);
    } catch (const std::exception &) {
        china = false; // a failed check counts as another country
    }
    if (!china || !self || m_disposed)
        co_return;
    // Raises the flag and tells the reader; no download is started here.
    m_chinaDefaultOfflineEnabled = true;
    emit changed();
    say({BookshelfMessage::Kind::Info, BookshelfTexts::chinaDetected});
}

QCoro::Task<> BookshelfController::reportChinaIssue(QString source)
{
    // A second request is ignored while the first is still being sent.
    if (m_isReportingIssue || m_disposed)
        co_return;
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    m_isReportingIssue = true;
    emit changed();
    QStringList statusLines;
    // downloadStatus returns a reference, so both iterators belong to one map; if it returned a
    // copy, the loop would compare iterators of two different maps.
    for (auto it = downloadStatus().cbegin(); it != downloadStatus().cend(); ++it)
        statusLines.append(it.key() + u": "_s + it.value());
    ErrorReportOptions options;
    options.forceSend = true;
    options.screen = u"BookshelfScreen"_s;
    options.stackTrace = statusLines.join(u'\n');
    // The figures are gathered before the wait, so the report describes the moment it was asked
    // for.
    options.additionalInfo = ordered_json {{"source", source.toStdString()},
        {"baseUrl", backend->baseUrl().toStdString()}, {"readBaseUrl", backend->readBaseUrl().toStdString()},
        {"categoryId", ""}, {"categoryName", m_opening.title.value_or(QString()).toStdString()},
        {"refreshAttempted", boolText(m_refreshAttempted).toStdString()},
        {"lastRefreshOnline", boolText(m_lastRefreshOnline).toStdString()},
        {"chinaDefaultOfflineEnabled", boolText(m_chinaDefaultOfflineEnabled).toStdString()},
        {"showSlowNetworkHint", boolText(m_showSlowNetworkHint).toStdString()},
        {"booksCount", std::to_string(m_books.size())}, {"activeJobs", std::to_string(m_jobs.size())},
        {"downloadingBooks", std::to_string(downloadProgress().size())},
        {"time", m_clock.nowLocal().toString(Qt::ISODateWithMs).toStdString()}};
    const QString message = m_lastRefreshOnline ? u"Bookshelf China issue reported manually"_s
                                                : u"Bookshelf offline/connection issue reported manually"_s;
    bool accepted = false;
    // An exception is treated like a refusal, so the code below still lowers m_isReportingIssue;
    // left raised, it would block further reports.
    try {
        QCoro::Task<bool> reporting = backend->reportError(message, u"Network"_s, std::move(options));
        accepted = co_await std::move(reporting);
    } catch (const std::exception &) {
        accepted = false;
    }
    if (!self || m_disposed)
        co_return;
    m_isReportingIssue = false;
    emit changed();
    if (accepted)
        say({BookshelfMessage::Kind::Success, BookshelfTexts::reportSent});
    else
        say({BookshelfMessage::Kind::Error, BookshelfTexts::reportNotSent});
}

// ---- slow-network hint ----

void BookshelfController::armSlowNetworkHint()
{
    m_slowNetworkTimer = m_clock.singleShot(kSlowNetworkHintDelay, [this] {
        // Tested when the time is up, not when the timer is armed: a shelf that got books or
        // stopped loading within the 8 seconds shows no hint.
        if (m_disposed || !m_isLoading || !m_books.isEmpty())
            return;
        m_showSlowNetworkHint = true;
        emit changed();
    });
}

void BookshelfController::clearSlowNetworkHint()
{
    m_slowNetworkTimer.cancel();
    // Several paths call this as a matter of course, so changed is emitted just when a visible
    // hint goes away.
    if (m_showSlowNetworkHint && !m_disposed) {
        m_showSlowNetworkHint = false;
        emit changed();
    }
}

// ---- categories ----

void BookshelfController::selectCategory(std::optional<QString> categoryId)
{
    // Choosing the current chip again neither scrolls nor redraws; an unset id stands for the
    // whole shelf.
    if (categoryId == m_selectedCategoryId)
        return;
    // The jump comes before the new filter takes hold and is skipped when the screen lent none.
    if (m_scrollToTop)
        m_scrollToTop();
    m_selectedCategoryId = std::move(categoryId);
    emit changed();
}

QList<BookModel> BookshelfController::visibleBooks() const
{
    // m_books stays unfiltered and the filter runs on each call, so switching chips loses no
    // books.
    return bookshelfCatalog::visibleBooks(m_books, m_categories, m_selectedCategoryId);
}

QList<BookCategory> BookshelfController::catalogCategories() const
{
    return bookshelfCatalog::catalogCategories(m_categories);
}

bool BookshelfController::showCategoryFilter() const
{
    // startWatchers uses the same test to decide whether to listen for categories, so the two must
    // stay in step.
    return !m_opening.categoryIds && !m_opening.downloadedOnly;
}

std::optional<QString> BookshelfController::activeAuthorCategoryScope() const
{
    // The opening's title stands in for a category name while no chip is selected.
    return bookshelfCatalog::authorCategoryScope(m_categories, m_selectedCategoryId, m_opening.title);
}

QList<BookModel> BookshelfController::authorCircleBooks() const
{
    // Works on a copy, so the replaced categories do not reach m_books.
    QList<BookModel> books = visibleBooks();
    for (BookModel &book : books) {
        // Ids are compared as stored, without trimming. A book with no match keeps the category it
        // came with.
        const auto found = std::find_if(m_categories.cbegin(), m_categories.cend(),
            [&](const BookCategory &category) { return book.categoryId && category.id == *book.categoryId; });
        if (found != m_categories.cend())
            book.category = *found;
    }
    return books;
}
