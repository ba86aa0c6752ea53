/*
 * Drives HomePageController through start-up, refresh, resume, account changes, scrolling,
 * navigation and disposal, with fakes in place of its loads and screens. The fixture hands the
 * controller callbacks that count their calls, note the running queue key and then wait a second
 * on a shared fake clock. Tests advance that clock and compare counts, keys and opened screens.
 * The loads deliver no rows, so a test that needs loading to end applies the results itself. Cases
 * that skip start() must start the background queue by hand before queued work can run.
 */
#include "app/controllers/home/home_page_controller.h"
#include "app/controllers/navigation/destinations.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_background_queue.h"
#include "app/utils/async/one_shot_signal.h"
#include "tests/support/captured_debug_output.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QStringList>
#include <deque>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace home_page_controller_test {
namespace {

UserModel user(QString id, QStringList roles = {})
{
    UserModel model;
    model.id = std::move(id);
    model.roles = std::move(roles);
    return model;
}

// The flag picks the screen openBook leads to: a book that is not downloaded opens the download
// page.
BookModel book(QString id, bool downloaded = true)
{
    BookModel model;
    model.id = std::move(id);
    model.title = u"Кітап"_s;
    model.isDownloaded = downloaded;
    return model;
}

// Records every screen the page opens; each closes after a second.
struct FakeDestinations : Destinations {
    FakeClock &clock;
    QStringList opened;
    explicit FakeDestinations(FakeClock &clock)
        : clock(clock)
    {
    }
    // The entry is appended before the wait, so an opening is visible at once, while the caller
    // stays suspended until the screen closes.
    QCoro::Task<> open(QString what)
    {
        opened.append(what);
        co_await clock.delay(1s);
    }
    QCoro::Task<> openBookReader(BookModel book) override { return open(u"reader:"_s + book.id); }
    QCoro::Task<> openBookDownload(BookModel book) override { return open(u"download:"_s + book.id); }
    QCoro::Task<> openSupportInbox() override { return open(u"inbox"_s); }
    // An absent owner is recorded as "own", so chat:own means the reader's own thread and chat:9
    // the thread of user 9.
    QCoro::Task<> openSupportChat(std::optional<QString> ownerId) override
    {
        return open(u"chat:"_s + ownerId.value_or(u"own"_s));
    }
    QCoro::Task<> openArticleEditor() override { return open(u"editor"_s); }
    QCoro::Task<> openBookshelf(BookshelfOpening opening) override
    {
        return open(u"bookshelf:"_s + opening.title.value_or(u"all"_s));
    }
    QCoro::Task<> openArticle(ArticleModel article) override { return open(u"article:"_s + article.id); }
    QCoro::Task<> openSpecialArticles(QString family, QList<ArticleModel>) override
    {
        return open(u"articles:"_s + family);
    }
    QCoro::Task<> openAuthorProfile(QString name) override { return open(u"author:"_s + name); }
};

// A controller whose every load records the queue key it ran under and takes a second; frames end 16 ms after
// they are asked for, or when the test says so.
class HomePageControllerTest : public testing::Test {
protected:
    // The loads and frames still waiting end here, so no coroutine outlives the test.
    ~HomePageControllerTest() override
    {
        // Disposing first stops new work from being queued while the remaining waits are released
        // below.
        if (controller)
            controller->dispose();
        // The list is moved out before the loop because completing a frame resumes its waiter at
        // once, and that code may ask for another frame and push to the member during the
        // iteration.
        for (const std::shared_ptr<OneShotSignal> &frame : std::exchange(frames, {}))
            frame->complete();
        // Runs timers until none is left, with a cap of 1000 steps so that a timer that keeps
        // re-arming itself cannot hang the test.
        for (int step = 0; step < 1000 && clock.advanceToNextTimer(); ++step) { }
    }
    // The lambda calls a member coroutine instead of being one. The name is copied into that
    // coroutine's own frame, so a running load does not depend on the lambda staying alive.
    HomePageController::Work load(QString name)
    {
        return [this, name] { return recordLoad(name); };
    }
    QCoro::Task<> recordLoad(QString name)
    {
        note();
        // Counted at the start, so a load still inside its second is already included.
        ++calls[name];
        co_await clock.delay(1s);
    }
    // The first time a queue key runs, in order.
    void note()
    {
        // The pointer is assigned after the controller's constructor returns, so a callback made
        // during construction finds it null.
        if (!controller)
            return;
        const std::optional<QString> key = controller->backgroundQueue().runningKey();
        if (key && !ran.contains(*key))
            ran.append(*key);
    }
    QCoro::Task<std::optional<UserModel>> userAnswer()
    {
        note();
        co_await clock.delay(1s);
        // Read after the wait, so the answer reflects who is signed in when the second ends, not
        // when the question was asked.
        const std::optional<UserModel> answer = signedIn;
        co_return answer;
    }
    // In manual mode the frame lasts until a test completes its signal; the deque and this
    // coroutine share ownership, so removing it from the deque does not destroy it under the
    // waiter.
    QCoro::Task<> frame()
    {
        if (!manualFrames) {
            co_await clock.delay(16ms);
            co_return;
        }
        auto signal = std::make_shared<OneShotSignal>();
        frames.push_back(signal);
        co_await signal->wait();
    }
    QCoro::Task<> updateCheck(bool)
    {
        note();
        ++calls[u"app-update"_s];
        co_await clock.delay(1s);
    }

    // The callbacks capture the fixture, and the destinations are passed as a plain pointer, so
    // the fixture must outlive the controller. Tests may change single entries before calling
    // make().
    HomePageController::Dependencies dependencies()
    {
        HomePageController::Dependencies deps;
        deps.frameEnd = [this] { return frame(); };
        deps.bootstrapCatalog = load(u"bootstrap"_s);
        deps.fetchContact = load(u"contacts"_s);
        deps.warmArticleIndex = load(u"article-index"_s);
        deps.region = load(u"region"_s);
        deps.checkForUpdates = [this](bool force) { return updateCheck(force); };
        deps.destinations = &destinations;
        deps.support.bindUser = [this](const std::optional<UserModel> &bound) { boundUsers.append(bound); };
        deps.account.loadLocalUser = [this] { return userAnswer(); };
        deps.account.currentUser = [this] { return userAnswer(); };
        deps.account.setInterestOwner = [this](const QString &owner) { interestOwner = owner; };
        deps.account.refreshPreferences = load(u"preferences"_s);
        deps.account.continueReadingOf
            = [this](QString) -> QCoro::Task<QList<BookContinueReadingEntry>> { return continueReadingAnswer(); };
        HomePageController::Loads &loads = deps.loads;
        loads.recommendations = load(u"recommendations"_s);
        loads.categories = load(u"categories"_s);
        loads.books = load(u"books"_s);
        loads.articles = load(u"articles"_s);
        loads.stories = load(u"stories"_s);
        loads.currentAffairs = load(u"current-affairs"_s);
        loads.mediaBookSummaries = load(u"media-summaries"_s);
        loads.continueReading = load(u"continue-reading"_s);
        loads.cachedArticles = load(u"cached-articles"_s);
        return deps;
    }
    QCoro::Task<QList<BookContinueReadingEntry>> continueReadingAnswer()
    {
        co_await clock.delay(1s);
        const QList<BookContinueReadingEntry> answer = reading;
        co_return answer;
    }

    void make(HomePageController::Dependencies deps)
    {
        controller = std::make_unique<HomePageController>(clock, std::move(deps));
    }
    // Sixty seconds let the start-up cycle finish: each fake load takes one second, and the queue
    // adds short waits between tasks.
    void startAndLoad()
    {
        make(dependencies());
        controller->start();
        clock.advance(60s);
    }

    // Declared first and so destroyed last: the destinations and the controller below both refer
    // to this clock.
    FakeClock clock;
    FakeDestinations destinations {clock};
    std::optional<UserModel> signedIn;
    QList<BookContinueReadingEntry> reading;
    QStringList ran;
    QMap<QString, int> calls;
    QList<std::optional<UserModel>> boundUsers;
    QString interestOwner;
    bool manualFrames = false;
    std::deque<std::shared_ptr<OneShotSignal>> frames;
    // Declared last so that it is destroyed before the state its callbacks write to.
    std::unique_ptr<HomePageController> controller;
};

TEST_F(HomePageControllerTest, StartUpRunsTheLocalStepsThenTheRefreshThenTheRest)
{
    make(dependencies());
    controller->start();
    // Advancing by zero runs what is already due without letting the 16 ms frame end.
    clock.advance(0ms);
    EXPECT_TRUE(controller->backgroundQueue().isStarted() == false) << "the queue waits for a frame after the preview";
    clock.advance(60s);
    // These are queue keys, not load names: local-details, local-catalog and profile match no load
    // in the fixture. Each is listed once, at its first run, so the list shows order and not how
    // often a key ran.
    EXPECT_EQ(ran,
        (QStringList {u"local-details"_s, u"local-catalog"_s, u"profile"_s, u"recommendations"_s, u"categories"_s,
            u"books"_s, u"articles"_s, u"stories"_s, u"current-affairs"_s, u"app-update"_s, u"contacts"_s, u"region"_s,
            u"article-index"_s}));
    EXPECT_FALSE(controller->refreshInFlight());
    EXPECT_EQ(calls[u"media-summaries"_s], 1) << "outside the queue, once for the cycle";
}

TEST_F(HomePageControllerTest, TwoTriggersRunOneCycleAndAnAwaitingCallerWaitsForIt)
{
    startAndLoad();
    const int before = calls[u"books"_s];
    GlobalErrorHandler::startGuarded(controller->triggerRefresh());
    EXPECT_TRUE(controller->refreshInFlight());
    bool awaited = false;
    // The page and flag are parameters, not captures. The temporary lambda is destroyed after this
    // statement, and a suspended coroutine would then read captures that no longer exist.
    GlobalErrorHandler::startGuarded([](HomePageController &page, bool &done) -> QCoro::Task<> {
        co_await page.triggerRefresh(true);
        done = true;
    }(*controller, awaited));
    // One second covers a single load at most, so the cycle is still running and the awaiting
    // caller must not have resumed.
    clock.advance(1s);
    EXPECT_FALSE(awaited);
    clock.advance(60s);
    EXPECT_TRUE(awaited);
    EXPECT_EQ(calls[u"books"_s], before + 1);
    EXPECT_FALSE(controller->refreshInFlight());

    runTask(clock, controller->triggerRefresh(true));
    EXPECT_EQ(calls[u"books"_s], before + 2) << "an awaited trigger after the cycle starts a new one";
}

TEST_F(HomePageControllerTest, TheSlowNetworkHintShowsAfterEightSecondsOnlyWhileRowsLoadWithNothingToShow)
{
    // The hint needs both conditions at once: rows still loading and no books on the page. The
    // second and third rows each remove one of them.
    const struct {
        const char *name;
        bool booksArrive;
        bool rowsDone;
        bool shown;
    } rows[] = {
        {"nothingYet", false, false, true}, {"booksShown", true, false, false}, {"nothingLoading", false, true, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new stream for each row keeps books added in one case from showing up in the next.
        auto stream = std::make_shared<HomePageController::BookStream>();
        HomePageController::Dependencies deps = dependencies();
        deps.watchHomeBooks = [stream] { return stream; };
        make(std::move(deps));
        if (row.booksArrive)
            stream->add({book(u"b1"_s)});
        controller->start();
        if (row.rowsDone) {
            // Both calls are needed to end loading: one settles the article rows, the other the
            // books.
            controller->setArticleRows({}, {}, {});
            controller->applyRefreshResult({.attempted = true, .online = false});
        }
        // The start-up cycle re-arms the hint one frame after the start.
        clock.advance(7900ms);
        EXPECT_FALSE(controller->slowNetworkHintVisible());
        // With the hint re-armed at 16 ms, its eight seconds end at about 8016 ms, between the
        // checks at 7900 and 8100 ms.
        clock.advance(200ms);
        EXPECT_EQ(controller->slowNetworkHintVisible(), row.shown);
        // The old controller goes first, then the clock runs out its remaining waits, so nothing
        // from this row fires during the next.
        controller.reset();
        clock.advance(60s);
    }
}

TEST_F(HomePageControllerTest, AnErrorResultShowsTheLoadingFailureAndTheNextResultClearsIt)
{
    make(dependencies());
    // The reader gets a general message, while the exception's own text is kept separately for
    // reports. A failed result also ends the loading state.
    controller->applyRefreshResult(
        {.attempted = true, .online = false, .error = std::make_exception_ptr(std::runtime_error("offline"))});
    EXPECT_EQ(controller->displayErrorMessage(), u"Кітаптарды жүктеу кезінде қате пайда болды"_s);
    EXPECT_EQ(controller->lastRefreshError(), u"offline"_s);
    EXPECT_FALSE(controller->loadingBooks());
    EXPECT_FALSE(controller->refreshOnline());
    controller->applyRefreshResult({.attempted = true, .online = true});
    EXPECT_EQ(controller->displayErrorMessage(), std::nullopt);
    EXPECT_EQ(controller->lastRefreshError(), std::nullopt);
}

// Fixed fault: a window that only lost the focus counted as a long absence, so every return of the focus rotated
// the shelves and started a full refresh.
TEST_F(HomePageControllerTest, AResumeIsLongOnlyFifteenSecondsAfterTheRecordedPause)
{
    const struct {
        const char *name;
        std::optional<std::chrono::milliseconds> away; // none: only inactive, for a minute
        bool longAbsence;
    } rows[] = {{"after14_9s", 14900ms, false}, {"after15s", 15000ms, true}, {"onlyInactive", std::nullopt, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row because the cached-articles check below compares with an absolute
        // count, not with a baseline.
        calls.clear();
        startAndLoad();
        const int generation = controller->homeGeneration();
        const int books = calls[u"books"_s];
        const int reading = calls[u"continue-reading"_s];
        const int updates = calls[u"app-update"_s];
        if (row.away) {
            controller->didChangeAppLifecycleState(AppLifecycleState::Paused);
            // The absence is split around a second lifecycle change. For 15000 ms this gives 7500
            // + 7500: if Hidden restarted the measurement, only 7500 ms would count and the row
            // would fail.
            clock.advance(*row.away / 2);
            controller->didChangeAppLifecycleState(AppLifecycleState::Hidden); // the first pause counts
            clock.advance(*row.away - *row.away / 2);
            EXPECT_FALSE(controller->appResumed());
        } else {
            controller->didChangeAppLifecycleState(AppLifecycleState::Inactive);
            GlobalErrorHandler::startGuarded(controller->queueHomeTask(u"while-inactive"_s, load(u"while-inactive"_s)));
            clock.advance(60s);
            EXPECT_EQ(calls[u"while-inactive"_s], 1) << "an unfocused window keeps its queue running";
        }
        controller->didChangeAppLifecycleState(AppLifecycleState::Resumed);
        clock.advance(60s);
        // A long absence moves the home generation by one and brings one full refresh, one
        // cached-articles load and one update check; a short one leaves all four counts as they
        // were.
        EXPECT_EQ(controller->homeGeneration(), generation + (row.longAbsence ? 1 : 0));
        EXPECT_EQ(calls[u"books"_s], books + (row.longAbsence ? 1 : 0));
        EXPECT_EQ(calls[u"cached-articles"_s], row.longAbsence ? 1 : 0);
        EXPECT_EQ(calls[u"app-update"_s], updates + (row.longAbsence ? 1 : 0));
        // A short return still reloads continue-reading once. The count is not checked for a long
        // absence, where a full refresh runs as well.
        if (!row.longAbsence) {
            EXPECT_EQ(calls[u"continue-reading"_s], reading + 1);
        }
        controller.reset();
    }
}

TEST_F(HomePageControllerTest, ThePeriodicRefreshSkipsWhileARowIsStillLoading)
{
    startAndLoad();
    // The cycle has ended, but the fake loads filled no rows, so the page still counts as loading.
    // This is the state in which the periodic refresh must hold back.
    ASSERT_TRUE(controller->isLoading());
    const int books = calls[u"books"_s];
    clock.advance(900s);
    EXPECT_EQ(calls[u"books"_s], books);

    // Once the rows are settled, another 900 seconds bring exactly one refresh.
    controller->setArticleRows({}, {}, {});
    controller->applyRefreshResult({.attempted = true, .online = true});
    clock.advance(900s);
    EXPECT_EQ(calls[u"books"_s], books + 1);
}

TEST_F(HomePageControllerTest, SigningOutEmptiesTheReadersRowsAndMakesTheOwnerGuest)
{
    make(dependencies());
    controller->applyCurrentUser(user(u"42"_s));
    EXPECT_EQ(controller->ownerId(), u"42"_s);
    EXPECT_EQ(interestOwner, u"42"_s);
    controller->setContinueReading({{book(u"b1"_s), 0.5, {}}});
    controller->setRecommendedIds({u"b1"_s}, {u"a1"_s}, {u"m1"_s});
    // Taken after the sign-in and the recommended ids, so that loads they caused are not mistaken
    // for the one sign-out starts.
    const int summaries = calls[u"media-summaries"_s];

    controller->applyCurrentUser(std::nullopt);
    // Lets work that is due immediately run before the checks, without moving the time.
    clock.advance(0ms);
    EXPECT_EQ(controller->ownerId(), std::nullopt);
    EXPECT_TRUE(controller->continueReading().isEmpty());
    EXPECT_TRUE(controller->recommendedBookIds().isEmpty());
    EXPECT_TRUE(controller->recommendedArticleIds().isEmpty());
    EXPECT_TRUE(controller->recommendedMediaIds().isEmpty());
    // The two owners differ for a signed-out reader: ownerId() has no value, while interests are
    // stored under the name "guest".
    EXPECT_EQ(interestOwner, u"guest"_s);
    EXPECT_EQ(calls[u"media-summaries"_s], summaries + 1);
    ASSERT_FALSE(boundUsers.isEmpty());
    EXPECT_EQ(boundUsers.last(), std::nullopt);
}

TEST_F(HomePageControllerTest, TheAiHubKeyFollowsTheUserAndRoles)
{
    // The key is the user id, then whether the user is an admin, then whether an editor: 42 with
    // "Admin" gives 42|true_false. The capital letter shows that case does not matter for the
    // role, and an empty id counts as a guest.
    const struct {
        const char *name;
        std::optional<UserModel> user;
        QString key;
    } rows[] = {{"guest", std::nullopt, u"guest"_s}, {"emptyId", user(u""_s), u"guest"_s},
        {"admin", user(u"42"_s, {u"Admin"_s}), u"42|true_false"_s},
        {"editor", user(u"7"_s, {u"editor"_s}), u"7|false_true"_s}};
    make(dependencies());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        controller->applyCurrentUser(row.user);
        EXPECT_EQ(controller->aiHubStateKey(), row.key);
    }
}

TEST_F(HomePageControllerTest, NoTaskStartsWhileTheListScrollsAndTheNextWaits120MsAndAFrame)
{
    manualFrames = true;
    make(dependencies());
    controller->setUserScrolling(true);
    GlobalErrorHandler::startGuarded(controller->queueHomeTask(u"books"_s, load(u"books"_s)));
    // The queue is started with a task waiting, so scrolling is what holds it back during the next
    // ten seconds.
    controller->backgroundQueue().start();
    clock.advance(10s);
    EXPECT_EQ(calls[u"books"_s], 0);
    EXPECT_TRUE(frames.empty()) << "no frame is asked for while scrolling";

    controller->setUserScrolling(false);
    clock.advance(119ms);
    EXPECT_TRUE(frames.empty());
    // 119 + 241 puts the clock 360 ms after the scroll ended, three spans of 120 ms.
    clock.advance(241ms); // the poll that falls 120 ms after the scroll's end at the latest
    ASSERT_EQ(frames.size(), 1u);
    clock.advance(50ms);
    EXPECT_EQ(calls[u"books"_s], 0) << "not before the frame ends";
    // Completing the signal resumes the queue directly, so the load is counted without advancing
    // the clock.
    frames.front()->complete();
    EXPECT_EQ(calls[u"books"_s], 1);
}

TEST_F(HomePageControllerTest, AFailedTaskIsLoggedWithItsKeyAndTheSanitisedError)
{
    CapturedDebugOutput log;
    make(dependencies());
    // This lambda has no co_await or co_return, so it is an ordinary function and throws during
    // the call itself, before any task exists. The queue must catch that as well as a failure
    // inside a task.
    GlobalErrorHandler::startGuarded(controller->queueHomeTask(
        u"books"_s, []() -> QCoro::Task<> { throw std::runtime_error("Authorization: Bearer abc.def.ghi"); }));
    controller->backgroundQueue().start();
    clock.advance(1s);
    // One line must carry the key and the failure, with the bearer value from the exception text
    // absent.
    const QStringList lines = log.linesContaining(u"[Home] books failed: "_s);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines.first().contains(u"abc.def.ghi"_s));
}

TEST_F(HomePageControllerTest, TheFirstTabVisitsAreRecordedAndTheSlideFollowsTheScript)
{
    make(dependencies());
    EXPECT_FALSE(controller->selectTab(HomeRootTab::Home, false)) << "the current tab changes nothing";
    // The direction is 1 towards a later tab and -1 towards an earlier one. The steps in this test
    // place Home before Media and Media before Ai.
    EXPECT_TRUE(controller->selectTab(HomeRootTab::Ai, false));
    EXPECT_EQ(controller->tabSlideDirection(), 1);
    // Going from Ai to Media would give -1; the true flag mirrors it to 1.
    EXPECT_TRUE(controller->selectTab(HomeRootTab::Media, true));
    EXPECT_EQ(controller->tabSlideDirection(), 1) << "backwards, mirrored under Zaze";
    const int generation = controller->homeGeneration();
    EXPECT_TRUE(controller->selectTab(HomeRootTab::Home, false));
    EXPECT_EQ(controller->tabSlideDirection(), -1);
    // Coming back to Home moves the generation on by one, as a long absence does.
    EXPECT_EQ(controller->homeGeneration(), generation + 1);
    EXPECT_EQ(controller->visitedTabs(), (QSet<HomeRootTab> {HomeRootTab::Home, HomeRootTab::Ai, HomeRootTab::Media}));
}

TEST_F(HomePageControllerTest, SupportOpensGoWhereTheSignedInUsersRoleSays)
{
    // An admin without an owner, or with an empty one, gets the inbox; with an owner, that owner's
    // thread. Another user's given owner is ignored, and a guest opens nothing.
    const struct {
        const char *name;
        std::optional<UserModel> user;
        std::optional<QString> owner;
        QStringList opened;
    } rows[] = {{"adminWithoutOwner", user(u"1"_s, {u"admin"_s}), std::nullopt, {u"inbox"_s}},
        {"adminWithOwner", user(u"1"_s, {u"admin"_s}), u"9"_s, {u"chat:9"_s}},
        {"adminWithEmptyOwner", user(u"1"_s, {u"admin"_s}), u""_s, {u"inbox"_s}},
        {"userAlwaysOwnThread", user(u"5"_s), u"9"_s, {u"chat:own"_s}}, {"guest", std::nullopt, std::nullopt, {}}};
    make(dependencies());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        destinations.opened.clear();
        // applyCurrentUser() is not called here, so the controller must learn the role from the
        // account callbacks when the chat is opened.
        signedIn = row.user;
        runTask(clock, controller->openSupportChat(row.owner));
        EXPECT_EQ(destinations.opened, row.opened);
    }
}

TEST_F(HomePageControllerTest, AReadingReminderOpensOnlyTheSignedInOwnersBook)
{
    // Both parts of the reminder must match: the owner must be the signed-in user, and the book
    // must be in that user's continue-reading list. Otherwise nothing opens.
    const struct {
        const char *name;
        QString owner;
        QString bookId;
        QStringList opened;
    } rows[] = {{"match", u"42"_s, u"b2"_s, {u"reader:b2"_s}}, {"otherOwner", u"7"_s, u"b2"_s, {}},
        {"bookNotInList", u"42"_s, u"b9"_s, {}}};
    make(dependencies());
    signedIn = user(u"42"_s);
    reading = {{book(u"b1"_s), 0.2, {}}, {book(u"b2"_s), 0.4, {}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        destinations.opened.clear();
        runTask(clock, controller->openReadingReminder({{u"ownerId"_s, row.owner}, {u"bookId"_s, row.bookId}}));
        EXPECT_EQ(destinations.opened, row.opened);
    }
}

TEST_F(HomePageControllerTest, ABookClosedFromTheHomePageReloadsContinueReadingAndRefreshes)
{
    make(dependencies());
    // start() is not called in this test, so without this line the refresh begun on return would
    // stay queued.
    controller->backgroundQueue().start();
    runTask(clock, controller->openBook(book(u"b1"_s, false)));
    EXPECT_EQ(destinations.opened, QStringList {u"download:b1"_s});
    EXPECT_EQ(calls[u"continue-reading"_s], 2) << "once on return, once by the refresh it starts";
    // openBook() has finished while its refresh is still running: the caller waits for the screen
    // to close, not for the refresh.
    EXPECT_TRUE(controller->refreshInFlight());
    clock.advance(60s);
    EXPECT_EQ(calls[u"books"_s], 1);
}

// Fixed fault: the queue's idle pause waited out its clock time after dispose, and its coroutines outlived the page.
TEST_F(HomePageControllerTest, DisposeEndsTheQueuesIdleWaitAtOnce)
{
    make(dependencies());
    GlobalErrorHandler::startGuarded(controller->queueHomeTask(u"books"_s, load(u"books"_s)));
    controller->backgroundQueue().start();
    ASSERT_EQ(clock.pendingTimerCount(), 1) << "the drain waits 120 ms for an idle page";
    controller->dispose();
    // No time has passed since dispose(), so the waiting timer was cancelled and did not merely
    // expire.
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    EXPECT_EQ(calls[u"books"_s], 0);
}

TEST_F(HomePageControllerTest, AfterDisposeNothingRunsAndAPendingTaskCompletes)
{
    make(dependencies());
    bool done = false;
    // The task is moved into a parameter, which lives in the coroutine's frame for as long as it
    // is awaited.
    GlobalErrorHandler::startGuarded([](QCoro::Task<> task, bool &flag) -> QCoro::Task<> {
        co_await std::move(task);
        flag = true;
    }(controller->queueHomeTask(u"books"_s, load(u"books"_s)), done));
    controller->dispose();
    // The task completes although its load never ran, so a caller awaiting queued work is not left
    // suspended when the page goes away.
    EXPECT_TRUE(done);
    // Starting the queue and changing the user after disposal must have no effect, even with a
    // minute for late timers to fire.
    controller->backgroundQueue().start();
    controller->applyCurrentUser(user(u"1"_s));
    clock.advance(60s);
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
} // namespace home_page_controller_test
