/*
 * Drives the home page: it owns the shared row state, the loaders that fill it, the background
 * queue, and the current user and tab. `start()` subscribes to outside events and runs the local
 * preview; after that preview and one frame the start-up loads are queued, and the catalog
 * watchers begin once the catalog is bootstrapped. Later refreshes come from a timer, a long
 * absence, or a closed book or editor. Changes to the rows are announced through `changed()`.
 * `dispose()` closes everything, and code that resumes after a wait tests both `self` and
 * `m_disposed` before it touches a member.
 */
#include "app/controllers/home/home_page_controller.h"

#include "app/config/installed_sanitizers.h"
#include "app/controllers/home/home_article_feed.h"
#include "app/controllers/home/home_book_feed.h"
#include "app/controllers/home/home_failure_text.h"
#include "app/controllers/home/home_media_summaries.h"
#include "app/controllers/home/home_offline_bundle.h"
#include "app/controllers/home/home_recommendation_feed.h"
#include "app/controllers/navigation/destinations.h"
#include "app/models/error_reporting/error_report_model.h"
#include "app/services/books/home_discovery_selection.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_background_queue.h"
#include "app/services/home/home_book_rows.h"
#include "app/services/home/home_texts.h"
#include "app/services/media/media_book_summary_service.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/exception_text.h"

#include <QDebug>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// A task that is already finished, so callers can await or queue an optional step without a case
// of their own.
QCoro::Task<> nothingToDo()
{
    co_return;
}

// Runs the work, or nothing when it is not given.
QCoro::Task<> runIfGiven(const HomePageController::Work &work)
{
    // Hands the task on and is no coroutine itself, so the reference to `work` is not needed after
    // the return.
    return work ? work() : nothingToDo();
}

} // namespace

QString homeFailureText(std::exception_ptr error)
{
    // The two maskers run one over the result of the other; logs and snack bars take their failure
    // text from here.
    return sanitizeDiagnosticText(ErrorReport::sanitizeMessage(exceptionText(error)));
}

// The bundle and the summaries helper store references to `m_deps` and `m_rows`, so both members
// must outlive them.
HomePageController::HomePageController(Clock &clock, Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_deps(std::move(dependencies))
    , m_articleFeed(std::make_unique<HomeArticleFeed>(*this, clock, m_deps, m_rows))
    , m_bookFeed(std::make_unique<HomeBookFeed>(*this, clock, m_pauses, m_deps, m_rows))
    , m_recommendationFeed(std::make_unique<HomeRecommendationFeed>(*this, m_deps, m_rows))
    , m_offlineBundle(std::make_unique<HomeOfflineBundle>(*this, clock, m_deps, m_rows))
    , m_mediaSummaries(std::make_unique<HomeMediaSummaries>(*this, m_deps, m_rows))
{
    adoptRowLoads();
}

void HomePageController::adoptRowLoads()
{
    // A load the dependencies give wins; otherwise the loaders' own runs where its source is there.
    const Rows &rows = m_deps.rows;
    Loads &loads = m_deps.loads;
    // Fills a slot only when it is empty and its source exists. Without `fetchArticles`, for
    // example, the three article loads stay empty unless the dependencies gave them, and
    // `runIfGiven` later turns each into a finished task.
    const auto own = [](Work &slot, bool available, Work run) {
        if (!slot && available)
            slot = std::move(run);
    };
    // The closures capture these raw pointers by value. That holds because this controller owns
    // both the helpers and the slots the closures are stored in.
    HomeArticleFeed *articles = m_articleFeed.get();
    HomeBookFeed *books = m_bookFeed.get();
    HomeMediaSummaries *summaries = m_mediaSummaries.get();
    HomeOfflineBundle *offline = m_offlineBundle.get();
    own(loads.recommendations, bool(rows.fetchDailyFeed),
        [feed = m_recommendationFeed.get()] { return feed->refreshHomeRecommendations(); });
    // Needs no helper of the page: the source already has the shape of a load and is copied as it
    // is.
    if (!loads.categories && rows.refreshCategories)
        loads.categories = rows.refreshCategories;
    own(loads.books, bool(rows.fetchNewestBooks), [books] { return books->runIncrementalNewBooksSync(); });
    own(loads.articles, bool(rows.fetchArticles), [articles] { return articles->loadArticles(); });
    own(loads.stories, bool(rows.fetchArticles), [articles] { return articles->loadStoryArticles(); });
    own(loads.currentAffairs, bool(rows.fetchArticles), [articles] { return articles->loadCurrentAffairsArticles(); });
    own(loads.mediaBookSummaries, bool(rows.mediaBookSummaries),
        [summaries] { return summaries->loadMediaBookSummaries(); });
    own(loads.cachedMediaBookSummaries, bool(rows.mediaBookSummaries),
        [summaries] { return summaries->readCachedMediaBookSummaries(); });
    own(loads.continueReading, bool(m_deps.account.continueReadingOf), [books] { return books->loadContinueBooks(); });
    own(loads.cachedArticles, bool(rows.readHomePreview),
        [articles] { return articles->applyUpdatedArticleRowsFromSnapshot(); });
    own(loads.articleVisibility, bool(rows.loadHiddenArticleIds),
        [articles] { return articles->refreshHomeArticleVisibilityFromLocalProgress(); });
    own(m_deps.localPreview, bool(rows.readHomePreview), [offline] { return offline->hydrateFromOfflineSnapshot(); });
    own(m_deps.region, bool(rows.detectCountryCode), [offline] { return offline->maybeEnableChinaDefaultOffline(); });
    // The cover check, order and save of the book watch are filled in only for a page that has a
    // stored preview.
    if (rows.readHomePreview) {
        if (!loads.coverPresentable)
            loads.coverPresentable = [books](const BookModel &book) { return books->bookCoverIsPresentable(book); };
        if (!loads.orderBooks)
            loads.orderBooks = [](QList<BookModel> books) { return homeBookRows::orderForHome(books); };
        // One of the two saves is enough to install the closure, which then passes the same books
        // and ids to both snapshots.
        if (!loads.saveBooks && (rows.saveHomeSnapshot || rows.saveBookshelfSnapshot)) {
            loads.saveBooks = [this](const QList<BookModel> &books, const QStringList &ids) {
                saveHomeSnapshotIfKept(m_deps.rows, HomeSnapshotUpdate {.books = books, .recommendedBookIds = ids});
                if (m_deps.rows.saveBookshelfSnapshot)
                    m_deps.rows.saveBookshelfSnapshot({.books = books, .recommendedBookIds = ids});
            };
        }
    }
}

HomePageController::~HomePageController()
{
    // `dispose()` returns at once when it has already run, so an earlier explicit call does no
    // work twice.
    dispose();
}

void HomePageController::start()
{
    // Works once in the controller's life: a second call would subscribe twice, and a disposed
    // page is not revived.
    if (m_started || m_disposed)
        return;
    m_started = true;
    const Support &support = m_deps.support;
    if (support.start)
        support.start();
    // The listeners capture `this`, so their handles are kept in `m_subscriptions`, which
    // `dispose()` clears first.
    if (support.listenReadingOpenRequests) {
        m_subscriptions.push_back(support.listenReadingOpenRequests([this](QMap<QString, QString> request) {
            GlobalErrorHandler::startGuarded(openReadingReminder(request));
        }));
    }
    if (support.listenOpenRequests) {
        m_subscriptions.push_back(support.listenOpenRequests(
            [this](std::optional<QString> ownerId) { GlobalErrorHandler::startGuarded(openSupportChat(ownerId)); }));
    }
    armSlowNetworkHint();
    if (m_deps.listenContinueReadingChanges)
        m_subscriptions.push_back(m_deps.listenContinueReadingChanges([this] { reloadContinueReading(); }));
    if (m_deps.account.listenSessionChanges) {
        // A change of session does not set the user directly; it queues `loadUserStatus`, which
        // reads the account again.
        m_subscriptions.push_back(m_deps.account.listenSessionChanges([this] {
            GlobalErrorHandler::startGuarded(queueHomeTask(u"profile"_s, [this] { return loadUserStatus(); }));
        }));
    }
    if (m_deps.listenLocalActions) {
        m_subscriptions.push_back(m_deps.listenLocalActions(
            [this] { GlobalErrorHandler::startGuarded(runIfGiven(m_deps.loads.articleVisibility)); }));
    }
    // The preview is started here and awaited by the background sync, which then schedules the start-up loads.
    GlobalErrorHandler::startGuarded(runInitialBackgroundSync(runIfGiven(m_deps.localPreview)));
    // A tick that falls into a running load is dropped, not postponed: the next chance comes a
    // full period later.
    m_periodicRefreshTimer = m_clock.periodic(kPeriodicRefresh, [this] {
        if (!isLoading())
            GlobalErrorHandler::startGuarded(triggerRefresh());
    });
}

void HomePageController::afterFirstFrame()
{
    if (!m_disposed && m_deps.support.flushPendingOpens)
        m_deps.support.flushPendingOpens();
}

void HomePageController::dispose()
{
    if (m_disposed)
        return;
    // Set before anything is torn down, so a callback triggered by the steps below already finds
    // the page disposed.
    m_disposed = true;
    // The handles go before the two streams they listen to.
    m_subscriptions.clear();
    m_homeBooks.reset();
    m_categoryStream.reset();
    m_slowNetworkHintTimer.cancel();
    m_periodicRefreshTimer.cancel();
    // The queue is made on first use and may not exist yet; `backgroundQueue()` closes one that is
    // made after this point.
    if (m_homeBackgroundQueue)
        m_homeBackgroundQueue->dispose();
    if (m_deps.rows.mediaBookSummaries)
        m_deps.rows.mediaBookSummaries->dispose();
    // Last: a resumed pause finds the controller disposed and the queue closed, and ends its loop.
    m_pauses.endAll();
}

// ---- start-up ----

QCoro::Task<> HomePageController::runInitialBackgroundSync(QCoro::Task<> localPreview)
{
    // The preview arrives as a task that `start()` created; this coroutine waits for its end,
    // successful or not.
    QPointer self = this;
    try {
        co_await std::move(localPreview);
    } catch (...) {
        const QString text = homeFailureText(std::current_exception());
        qDebug().noquote() << u"[Home] local preview failed: "_s + text;
        if (!self || m_disposed)
            co_return;
        // The preview ends these flags itself when it succeeds. After a failure it may not have
        // got that far, so they are ended here and the start-up still goes on.
        m_rows.loadingBooks = m_rows.loadingCategories = m_rows.loadingArticles = false;
        emit changed();
    }
    if (!self || m_disposed)
        co_return;
    // Gives the page one frame to show the preview's rows before the loads begin; without a frame
    // source a pause of zero length stands in.
    QCoro::Task<> frame = m_deps.frameEnd ? m_deps.frameEnd() : m_pauses.pause(std::chrono::milliseconds(0));
    co_await std::move(frame);
    if (!self || m_disposed)
        co_return;
    scheduleStartUp();
}

void HomePageController::scheduleStartUp()
{
    GlobalErrorHandler::startGuarded(queueHomeTask(
        u"local-details"_s, [this] { return loadLocalDetails(); }, -1));
    GlobalErrorHandler::startGuarded(queueHomeTask(
        u"local-catalog"_s, [this] { return loadLocalCatalog(); }, -1));
    GlobalErrorHandler::startGuarded(triggerRefresh());
    GlobalErrorHandler::startGuarded(queueHomeTask(
        u"app-update"_s, [this] { return m_deps.checkForUpdates ? m_deps.checkForUpdates(false) : nothingToDo(); }, 1));
    GlobalErrorHandler::startGuarded(queueHomeTask(u"contacts"_s, m_deps.fetchContact, 1));
    GlobalErrorHandler::startGuarded(queueHomeTask(u"article-index"_s, m_deps.warmArticleIndex, 2));
    GlobalErrorHandler::startGuarded(queueHomeTask(u"region"_s, m_deps.region, 1));
    // Comes last, after the local reads, the refresh and the single tasks have all been asked for.
    backgroundQueue().start();
}

QCoro::Task<> HomePageController::loadLocalDetails()
{
    QPointer self = this;
    if (m_deps.account.loadLocalUser) {
        QCoro::Task<std::optional<UserModel>> loading = m_deps.account.loadLocalUser();
        std::optional<UserModel> user = co_await std::move(loading);
        if (!self || m_disposed)
            co_return;
        // The user goes first: a change of owner clears the continue-reading row, which would wipe
        // entries loaded before it.
        applyCurrentUser(std::move(user));
    }
    QCoro::Task<> summaries = runIfGiven(m_deps.loads.cachedMediaBookSummaries);
    co_await std::move(summaries);
    if (!self || m_disposed)
        co_return;
    // Neither the cached read nor an absent load ends this flag, so it is ended here for both.
    m_rows.mediaBookSummariesLoading = false;
    emit changed();
    QCoro::Task<> reading = runIfGiven(m_deps.loads.continueReading);
    co_await std::move(reading);
}

QCoro::Task<> HomePageController::loadLocalCatalog()
{
    QPointer self = this;
    QCoro::Task<> bootstrap = runIfGiven(m_deps.bootstrapCatalog);
    // The watchers are attached only after the bootstrap has ended; when none is given this
    // finishes at once.
    co_await std::move(bootstrap);
    if (self && !m_disposed)
        startWatchers();
}

void HomePageController::startWatchers()
{
    // The stored stream doubles as a marker, so each watcher is attached at most once.
    if (m_deps.watchHomeBooks && !m_homeBooks) {
        m_homeBooks = m_deps.watchHomeBooks();
        m_subscriptions.push_back(m_homeBooks->listen(
            [this](const QList<BookModel> &list) {
                // Looked up for each answer; without a cover check every book passes.
                const auto presentable = m_deps.loads.coverPresentable
                    ? m_deps.loads.coverPresentable
                    : std::function<bool(const BookModel &)>([](const BookModel &) { return true; });
                QList<BookModel> ready = HomeDiscoverySelection::coverReadyBooks(list, presentable, m_rows.books);
                if (m_deps.loads.orderBooks)
                    ready = m_deps.loads.orderBooks(std::move(ready));
                // A momentarily empty answer does not blank a shown row.
                if (ready.isEmpty() && !m_rows.books.isEmpty())
                    return;
                m_rows.books = std::move(ready);
                m_rows.loadingBooks = false;
                // An empty list is never saved, so it cannot overwrite stored books.
                if (!m_rows.books.isEmpty() && m_deps.loads.saveBooks)
                    m_deps.loads.saveBooks(m_rows.books, m_rows.recommendedBookIds);
                emit changed();
                resetSlowNetworkHintIfReady();
            },
            [this](std::exception_ptr) {
                // A failing stream leaves shown books as they are; only an empty row has its
                // loading state ended here.
                if (m_rows.books.isEmpty()) {
                    m_rows.loadingBooks = false;
                    emit changed();
                }
                resetSlowNetworkHintIfReady();
            }));
    }
    if (m_deps.watchCategories && !m_categoryStream) {
        m_categoryStream = m_deps.watchCategories();
        m_subscriptions.push_back(m_categoryStream->listen(
            [this](const QList<BookCategory> &list) {
                // The same rule as for the books: an empty answer does not replace categories that
                // are already shown.
                if (list.isEmpty() && !m_rows.categories.isEmpty())
                    return;
                m_rows.categories = list;
                m_rows.loadingCategories = false;
                if (!m_rows.categories.isEmpty() && m_deps.loads.saveCategories)
                    m_deps.loads.saveCategories(m_rows.categories);
                emit changed();
                resetSlowNetworkHintIfReady();
            },
            [this](std::exception_ptr) {
                if (m_rows.categories.isEmpty()) {
                    m_rows.loadingCategories = false;
                    emit changed();
                }
                resetSlowNetworkHintIfReady();
            }));
    }
}

// ---- the queue ----

HomeBackgroundQueue &HomePageController::backgroundQueue()
{
    // Made on first use. After `dispose()` a new queue is closed at once, so late callers still
    // get a valid reference.
    if (!m_homeBackgroundQueue) {
        m_homeBackgroundQueue = std::make_unique<HomeBackgroundQueue>([this] { return waitForHomeIdle(); },
            [this](const QString &key, std::exception_ptr error) { logFailure(key, error); });
        if (m_disposed)
            m_homeBackgroundQueue->dispose();
    }
    return *m_homeBackgroundQueue;
}

QCoro::Task<> HomePageController::queueHomeTask(QString key, Work work, int priority)
{
    // The work runs only while the page is there; once it is gone the task ends without running.
    return backgroundQueue().schedule(
        std::move(key),
        [self = QPointer(this), work = std::move(work)]() {
            // Decided when the task's turn comes, not when it is queued. An empty `work` also
            // gives a finished task, so a load without a source does not hold up those awaiting
            // it.
            return self && !self->m_disposed ? runIfGiven(work) : nothingToDo();
        },
        priority);
}

// The queue's waiting step. It ends when the page is gone, or when the list is still and the
// application resumed both before and after a frame; otherwise it starts over with another pause.
QCoro::Task<> HomePageController::waitForHomeIdle()
{
    QPointer self = this;
    Clock &clock = m_clock;
    while (self && !m_disposed) {
        QCoro::Task<> pause = m_pauses.pause(kIdlePause);
        co_await std::move(pause);
        if (!self || m_disposed)
            co_return;
        // A pause measured from the end of the last scroll as well: a poll that falls just after it must not start
        // a task while the list is still settling.
        const bool settled = !m_scrollEndedAtMicros
            || clock.steadyMicros() - *m_scrollEndedAtMicros >= std::chrono::microseconds(kIdlePause).count();
        // A scroll that ended half of `kIdlePause` ago is not settled and costs one more pause;
        // when no scroll was ever recorded, `settled` is true from the start.
        if (m_userScrolling || !m_appResumed || !settled)
            continue;
        QCoro::Task<> frame = m_deps.frameEnd ? m_deps.frameEnd() : m_pauses.pause(std::chrono::milliseconds(0));
        co_await std::move(frame);
        if (!self || m_disposed)
            co_return;
        // Asked again because a scroll or a pause of the application may have begun while the
        // frame was awaited.
        if (!m_userScrolling && m_appResumed)
            co_return;
    }
}

void HomePageController::setUserScrolling(bool scrolling)
{
    // Only the change from scrolling to still sets the time, so a repeated false does not push the
    // queue's start further back.
    if (m_userScrolling && !scrolling)
        m_scrollEndedAtMicros = m_clock.steadyMicros();
    m_userScrolling = scrolling;
}

void HomePageController::logFailure(const QString &key, std::exception_ptr error) const
{
    qDebug().noquote() << u"[Home] "_s + key + u" failed: "_s + homeFailureText(error);
}

// ---- refresh ----

QCoro::Task<> HomePageController::triggerRefresh(bool awaitResult)
{
    // Without `awaitResult` the returned task is already finished: awaiting it does not wait for
    // the refresh, and a refresh that is running makes the call do nothing. With it the caller
    // gets the refresh's own task, failure included.
    if (!awaitResult) {
        if (!m_refresh.isRunning())
            GlobalErrorHandler::startGuarded(m_refresh.run([this] { return runRefreshCycle(); }));
        return nothingToDo();
    }
    return m_refresh.run([this] { return runRefreshCycle(); });
}

QCoro::Task<> HomePageController::runRefreshCycle()
{
    QPointer self = this;
    // Tells `loadUserStatus`, which runs inside the cycle as well, that the recommendations are
    // already being queued.
    m_refreshInFlight = true;
    try {
        QCoro::Task<> refreshing = runSingleRefresh();
        co_await std::move(refreshing);
    } catch (...) {
        // Cleared on failure too; otherwise `loadUserStatus` would go on skipping its own
        // recommendations load until a later cycle ended.
        if (self)
            m_refreshInFlight = false;
        throw;
    }
    if (self)
        m_refreshInFlight = false;
}

QCoro::Task<> HomePageController::runSingleRefresh()
{
    if (m_disposed)
        co_return;
    QPointer self = this;
    // Hidden and armed anew, so each refresh gets its own full delay before the hint may appear.
    m_slowNetworkHintVisible = false;
    emit changed();
    armSlowNetworkHint();
    const Loads &loads = m_deps.loads;
    // All loads are queued before the first one is awaited, so a slow load does not keep the
    // others from being asked for.
    std::vector<QCoro::Task<>> loading;
    loading.push_back(queueHomeTask(u"profile"_s, [this] { return loadUserStatus(); }));
    loading.push_back(queueHomeTask(u"recommendations"_s, loads.recommendations));
    loading.push_back(queueHomeTask(u"categories"_s, loads.categories));
    loading.push_back(queueHomeTask(u"books"_s, loads.books));
    loading.push_back(queueHomeTask(u"articles"_s, loads.articles));
    loading.push_back(queueHomeTask(u"stories"_s, loads.stories));
    // Called directly because the page's own summaries load queues itself; queueing it again would
    // leave one queued task waiting for another.
    QCoro::Task<> summaries = runIfGiven(loads.mediaBookSummaries);
    loading.push_back(queueHomeTask(u"current-affairs"_s, loads.currentAffairs));
    // Started beside the cycle and not awaited, so the refresh can end while this row is still
    // loading.
    reloadContinueReading();
    // Queue futures never fail, so the cycle ends once every load has run; the summaries' failure reaches the
    // cycle's waiters.
    for (QCoro::Task<> &load : loading)
        co_await std::move(load);
    // From the first wait on only locals are used, as the controller may be gone by then.
    co_await std::move(summaries);
    Q_UNUSED(self);
}

void HomePageController::armSlowNetworkHint()
{
    m_slowNetworkHintTimer = m_clock.singleShot(kSlowNetworkHintDelay, [this] {
        // Judged when the delay has passed: the hint needs a page that is still loading and has no
        // data, so rows filled from the preview keep it away.
        if (m_disposed || !isLoading())
            return;
        if (!hasAnyHomeData()) {
            m_slowNetworkHintVisible = true;
            emit changed();
        }
    });
}

void HomePageController::resetSlowNetworkHintIfReady()
{
    if (m_disposed)
        return;
    // Either change is enough to drop the hint. A single category that arrives during a load
    // cancels the timer, and so does a load that ends with nothing to show.
    if (isLoading() && !hasAnyHomeData())
        return;
    m_slowNetworkHintTimer.cancel();
    if (m_slowNetworkHintVisible) {
        m_slowNetworkHintVisible = false;
        emit changed();
    }
}

bool HomePageController::hasAnyHomeData() const
{
    // Continue-reading entries, media summaries and recommended ids do not count: a page with only
    // these is still treated as empty.
    return !m_rows.books.isEmpty() || !m_rows.categories.isEmpty() || !m_rows.articles.isEmpty()
        || !m_rows.storyArticles.isEmpty() || !m_rows.currentAffairsArticles.isEmpty();
}

void HomePageController::applyRefreshResult(const RefreshResult &result)
{
    if (m_disposed)
        return;
    m_refreshAttempted = result.attempted;
    m_refreshOnline = result.online;
    if (result.error) {
        // Two texts are kept: the masked detail of the failure, and a fixed message for display. A
        // result without an error clears both, so an old failure does not linger.
        m_lastRefreshError = homeFailureText(result.error);
        m_displayErrorMessage = HomeTexts::refreshError;
    } else {
        m_lastRefreshError.reset();
        m_displayErrorMessage.reset();
    }
    // The articles' flag is left alone here; `setArticleRows` ends it when the articles arrive.
    if (result.attempted)
        m_rows.loadingBooks = m_rows.loadingCategories = false;
    emit changed();
    resetSlowNetworkHintIfReady();
}

void HomePageController::setArticleRows(
    QList<ArticleModel> general, QList<ArticleModel> stories, QList<ArticleModel> currentAffairs)
{
    // Replaces all three rows, even with empty lists, unlike the watchers, which keep a shown row
    // over an empty answer.
    m_rows.articles = std::move(general);
    m_rows.storyArticles = std::move(stories);
    m_rows.currentAffairsArticles = std::move(currentAffairs);
    m_rows.loadingArticles = false;
    emit changed();
    resetSlowNetworkHintIfReady();
}

void HomePageController::setRecommendedIds(QStringList books, QStringList articles, QStringList media)
{
    m_rows.recommendedBookIds = std::move(books);
    m_rows.recommendedArticleIds = std::move(articles);
    m_rows.recommendedMediaIds = std::move(media);
    emit changed();
}

// ---- lifecycle, user, tabs ----

void HomePageController::didChangeAppLifecycleState(AppLifecycleState state)
{
    // A window that is shown but not focused (inactive) is no absence: the queue runs on and no pause is recorded.
    m_appResumed = state == AppLifecycleState::Resumed || state == AppLifecycleState::Inactive;
    if (state == AppLifecycleState::Paused || state == AppLifecycleState::Hidden) {
        // Paused at second 10 and hidden at second 12 keeps 10, so the absence is measured from
        // its start.
        if (!m_pausedAtSteadyMicros) // a second pause keeps the first time
            m_pausedAtSteadyMicros = m_clock.steadyMicros();
        return;
    }
    // `Inactive` ends here and leaves the recorded pause in place, so a return through `Inactive`
    // to `Resumed` is still measured in full.
    if (state != AppLifecycleState::Resumed || m_disposed)
        return;
    // Reads and empties the record in one step; the next absence starts with a fresh time.
    const std::optional<qint64> pausedAt = std::exchange(m_pausedAtSteadyMicros, std::nullopt);
    // A scroll cut off by the pause may never report its end, and a flag left true would hold
    // `waitForHomeIdle` back.
    m_userScrolling = false;
    // The absence runs from the recorded pause; a return of the focus alone was none.
    const bool longAbsence
        = pausedAt && m_clock.steadyMicros() - *pausedAt >= std::chrono::microseconds(kLongAbsence).count();
    // After a short absence, or none, only the continue-reading row is read again; the full
    // refresh below is kept for a long one.
    if (!longAbsence) {
        reloadContinueReading();
        return;
    }
    ++m_homeGeneration;
    emit changed();
    GlobalErrorHandler::startGuarded(queueHomeTask(
        u"app-update"_s, [this] { return m_deps.checkForUpdates ? m_deps.checkForUpdates(false) : nothingToDo(); }, 1));
    GlobalErrorHandler::startGuarded(queueHomeTask(u"cached-articles"_s, m_deps.loads.cachedArticles));
    GlobalErrorHandler::startGuarded(triggerRefresh());
}

void HomePageController::applyCurrentUser(std::optional<UserModel> user)
{
    if (m_deps.support.bindUser)
        m_deps.support.bindUser(user);
    // A user object that is present but not logged in has no owner and is treated like a guest.
    const std::optional<QString> owner = user && user->isLoggedIn() ? user->id : std::nullopt;
    // Both comparisons need the old values, so they are made before the members are overwritten.
    // From no user to reader "7" both are true; when "7" is applied again both are false and the
    // rows stay.
    const bool ownerChanged = owner != m_ownerId;
    const bool presenceChanged = user.has_value() != m_currentUser.has_value();
    if (m_deps.account.setInterestOwner)
        m_deps.account.setInterestOwner(owner.value_or(u"guest"_s));
    m_currentUser = std::move(user);
    m_ownerId = owner;
    if (ownerChanged) {
        // Another reader's rows must not stay on the page.
        m_rows.continueReading.clear();
        m_rows.recommendedBookIds.clear();
        m_rows.recommendedArticleIds.clear();
        m_rows.recommendedMediaIds.clear();
    }
    emit changed();
    // A signed-in reader with an empty row is asked for again on each call, while a guest's row is
    // reloaded only when the owner changes.
    if (ownerChanged || (m_ownerId && m_rows.continueReading.isEmpty()))
        reloadContinueReading();
    if (ownerChanged || presenceChanged)
        reloadMediaBookSummaries();
}

QCoro::Task<> HomePageController::loadUserStatus()
{
    QPointer self = this;
    const Account &account = m_deps.account;
    // The stored user is applied first, so the page can show the reader while the account is still
    // being asked.
    if (account.loadLocalUser) {
        QCoro::Task<std::optional<UserModel>> loading = account.loadLocalUser();
        std::optional<UserModel> local = co_await std::move(loading);
        if (!self || m_disposed)
            co_return;
        // A missing stored user is not applied here: that would clear the reader's rows before the
        // account has answered.
        if (local)
            applyCurrentUser(std::move(local));
    }
    std::optional<UserModel> user;
    if (m_deps.account.currentUser) {
        QCoro::Task<std::optional<UserModel>> asking = m_deps.account.currentUser();
        user = co_await std::move(asking);
        if (!self || m_disposed)
            co_return;
    }
    // With no answer from the account the stored user decides. It is read afresh, as the first
    // copy was moved away and the store may have changed during the wait.
    if (!user && m_deps.account.loadLocalUser) {
        QCoro::Task<std::optional<UserModel>> loading = m_deps.account.loadLocalUser();
        user = co_await std::move(loading);
        if (!self || m_disposed)
            co_return;
    }
    // Taken before the move. It says that a user object exists, which is a weaker condition than
    // `isLoggedIn()`.
    const bool signedIn = user.has_value();
    applyCurrentUser(std::move(user));
    if (signedIn)
        GlobalErrorHandler::startGuarded(queueHomeTask(u"preferences"_s, m_deps.account.refreshPreferences, 1));
    // Inside a refresh cycle `runSingleRefresh` queues the recommendations itself, so they are
    // queued here only outside one.
    if (!m_refreshInFlight)
        GlobalErrorHandler::startGuarded(queueHomeTask(u"recommendations"_s, m_deps.loads.recommendations));
}

bool HomePageController::selectTab(HomeRootTab tab, bool zaze)
{
    if (tab == m_currentTab || m_disposed)
        return false;
    // A scroll on the tab being left no longer holds back the queue; unlike
    // `setUserScrolling(false)`, this records no end time.
    m_userScrolling = false;
    // From index 0 to 2 the direction is 1 and back again it is -1; with `zaze` set the two signs
    // are swapped.
    const double forward = homeRootTabIndex(tab) > homeRootTabIndex(m_currentTab) ? 1 : -1;
    m_tabSlideDirection = zaze ? -forward : forward;
    m_currentTab = tab;
    m_visitedTabs.insert(tab);
    if (tab == HomeRootTab::Home)
        ++m_homeGeneration;
    emit tabChanged(tab);
    // Emitted after tab, direction and generation are all set, so listeners of both signals see
    // the complete new state.
    emit changed();
    if (tab == HomeRootTab::Profile)
        GlobalErrorHandler::startGuarded(queueHomeTask(u"profile"_s, [this] { return loadUserStatus(); }));
    if (tab == HomeRootTab::Home) {
        reloadContinueReading();
        GlobalErrorHandler::startGuarded(queueHomeTask(u"recommendations"_s, m_deps.loads.recommendations));
    }
    return true;
}

QString HomePageController::aiHubStateKey() const
{
    if (!m_currentUser || !m_currentUser->id || m_currentUser->id->isEmpty())
        return u"guest"_s;
    const auto flag = [](bool value) { return value ? u"true"_s : u"false"_s; };
    // The key changes with the roles as well as with the reader: id "42" as an admin who is no
    // editor gives "42|true_false". A missing or empty id gives the guest key.
    return *m_currentUser->id + u"|"_s + flag(m_currentUser->isAdmin()) + u"_"_s + flag(m_currentUser->isEditor());
}

bool HomePageController::isStaff() const
{
    return m_currentUser && (m_currentUser->isAdmin() || m_currentUser->isEditor());
}

void HomePageController::reloadContinueReading()
{
    // Runs outside the page's queue and is not awaited, so it does not wait for the list to be
    // still.
    if (!m_disposed)
        GlobalErrorHandler::startGuarded(runIfGiven(m_deps.loads.continueReading));
}

void HomePageController::reloadMediaBookSummaries()
{
    if (!m_disposed)
        GlobalErrorHandler::startGuarded(runIfGiven(m_deps.loads.mediaBookSummaries));
}

// ---- opens ----

QCoro::Task<> HomePageController::openBook(BookModel book, std::optional<QString> recommendationSource)
{
    QPointer self = this;
    // A source given by the caller wins; otherwise the book's download state chooses between the
    // two defaults.
    const QString source = recommendationSource.value_or(book.isDownloaded ? u"home_open"_s : u"home_download_open"_s);
    // Tracked before the destinations are looked at, with a copy made before `book` is moved away
    // below.
    if (m_deps.account.trackBookOpen)
        GlobalErrorHandler::startGuarded(m_deps.account.trackBookOpen(book, source));
    Destinations *destinations = m_deps.destinations;
    if (!destinations)
        co_return;
    QCoro::Task<> opening = book.isDownloaded ? destinations->openBookReader(std::move(book))
                                              : destinations->openBookDownload(std::move(book));
    co_await std::move(opening);
    if (!self || m_disposed)
        co_return;
    // Runs after the opening's task has ended, when the reader's progress may have changed.
    reloadContinueReading();
    GlobalErrorHandler::startGuarded(triggerRefresh());
}

QCoro::Task<> HomePageController::openReadingReminder(QMap<QString, QString> request)
{
    QPointer self = this;
    const QString ownerId = request.value(u"ownerId"_s);
    const QString bookId = request.value(u"bookId"_s);
    if (!m_deps.account.currentUser || !m_deps.account.continueReadingOf)
        co_return;
    QCoro::Task<std::optional<UserModel>> asking = m_deps.account.currentUser();
    const std::optional<UserModel> user = co_await std::move(asking);
    // The login is tested before the id is dereferenced, which relies on a logged-in user having
    // one.
    if (!self || m_disposed || !user || !user->isLoggedIn() || *user->id != ownerId)
        co_return; // a reminder for another reader, or nobody signed in
    QCoro::Task<QList<BookContinueReadingEntry>> loading = m_deps.account.continueReadingOf(ownerId);
    const QList<BookContinueReadingEntry> entries = co_await std::move(loading);
    // The account is asked a second time because the reader may have signed out or switched while
    // the entries were loading.
    QCoro::Task<std::optional<UserModel>> askingAgain = m_deps.account.currentUser();
    const std::optional<UserModel> still = co_await std::move(askingAgain);
    if (!self || m_disposed || !still || still->id != ownerId)
        co_return; // the reader changed meanwhile
    // Only a book that is still among the reader's entries is opened, through `openBook` so that
    // tracking and reloads apply; an unknown id opens nothing.
    for (const BookContinueReadingEntry &entry : entries) {
        if (entry.book.id == bookId) {
            QCoro::Task<> opening = openBook(entry.book);
            co_await std::move(opening);
            co_return;
        }
    }
}

QCoro::Task<> HomePageController::openSupportChat(std::optional<QString> ownerId)
{
    QPointer self = this;
    if (!m_deps.account.currentUser)
        co_return;
    QCoro::Task<std::optional<UserModel>> asking = m_deps.account.currentUser();
    const std::optional<UserModel> user = co_await std::move(asking);
    if (!self || m_disposed || !user || !user->isLoggedIn() || !m_deps.destinations)
        co_return;
    const bool admin = user->isAdmin();
    if (ownerId && ownerId->trimmed().isEmpty())
        ownerId.reset(); // no thread owner: the inbox
    // An admin without an owner gets the inbox, and an admin with owner "42" gets that thread. For
    // other readers the requested owner is dropped, so they cannot be led to someone else's
    // thread.
    QCoro::Task<> opening = admin && !ownerId ? m_deps.destinations->openSupportInbox()
                                              : m_deps.destinations->openSupportChat(admin ? ownerId : std::nullopt);
    co_await std::move(opening);
}

QCoro::Task<> HomePageController::openEditorScreen()
{
    if (!isStaff() || !m_deps.destinations)
        co_return;
    QPointer self = this;
    QCoro::Task<> opening = m_deps.destinations->openArticleEditor();
    co_await std::move(opening);
    if (!self || m_disposed)
        co_return;
    // Waits for the refresh, unlike `openBook`, so this task ends only when the rows have been
    // loaded again.
    QCoro::Task<> refreshing = triggerRefresh(true);
    co_await std::move(refreshing);
}

bool HomePageController::newBooksSyncRunning() const
{
    return m_bookFeed->newBooksSyncRunning();
}

QCoro::Task<> HomePageController::prepareOfflineBundle(bool autoChinaDefault)
{
    // Passes the helper's own task on; the helper refuses a second run and a disposed page.
    return m_offlineBundle->prepareOfflineBundle(autoChinaDefault);
}

void HomePageController::updateMediaBookSummaries(QList<MediaBookSummary> summaries)
{
    m_mediaSummaries->updateMediaBookSummaries(std::move(summaries));
}

QCoro::Task<> HomePageController::openMediaBookSummary(MediaBookSummary summary)
{
    return m_mediaSummaries->openMediaBookSummary(std::move(summary));
}

QCoro::Task<> HomePageController::openAllMediaBookSummaries()
{
    return m_mediaSummaries->openAllMediaBookSummaries();
}
