/*
 * Runs the profile controller on a fake clock against scripted sources and checks which user,
 * figures and loading flags it shows. ScriptedSources supplies the closures for the user, the
 * local figures, the overview and the reader figures, and counts the local and overview requests,
 * so a test can tell a local sync from a remote one. Delays on those sources hold a request open
 * while the test signs out, switches accounts, asks again or destroys the controller. The cases
 * then check that late answers are dropped and that requests are neither doubled nor lost.
 */
#include "app/controllers/profile/profile_controller.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The id is "u1" whatever the name is, so a test that needs a second account must change the id
// itself.
UserModel signedInUser(const QString &name)
{
    UserModel user;
    user.id = u"u1"_s;
    user.username = name;
    return user;
}

// Scripted sources that count their calls; the server user, the overview and the deletion are set per test.
struct ScriptedSources {
    // The tests fill the clock, the local user and the server user by position in braces, so these
    // three must stay first and in this order.
    FakeClock &clock;
    std::optional<UserModel> localUser;
    std::optional<UserModel> serverUser;
    bool serverFails = false;
    // Each overview request uses up one of these and throws, until none is left and the requests
    // succeed.
    int overviewFailuresLeft = 0;
    std::chrono::milliseconds overviewDelay {0};
    std::chrono::milliseconds localDelay {0};
    // Raised when a read begins, before its delay, so a read still under way is already counted.
    int localStatsCalls = 0;
    int remoteCalls = 0;
    ProfileOverview overview {};
    ProfileLocalStats local {};
    ProfileReaderFigures cachedFigures {};
    ProfileReaderFigures freshFigures {};
    BroadcastStream<std::monostate> localChanges {};
    BroadcastStream<std::monostate> sessionChanges {};

    // The closures keep the address of this object, so it must stay in place and outlive the
    // controller. They read the fields at each call, so a test can change the answers after the
    // controller is built.
    ProfileController::Sources sources()
    {
        ProfileController::Sources s;
        s.loadCachedReaderFigures
            = [this]() -> QCoro::Task<ProfileReaderFigures> { co_return ProfileReaderFigures(cachedFigures); };
        s.fetchReaderFigures
            = [this]() -> QCoro::Task<ProfileReaderFigures> { co_return ProfileReaderFigures(freshFigures); };
        s.watchLocalChanges = [this](std::function<void()> listener) {
            return localChanges.listen([listener](const std::monostate &) { listener(); });
        };
        s.watchSessionChanges = [this](std::function<void()> listener) {
            return sessionChanges.listen([listener](const std::monostate &) { listener(); });
        };
        s.loadLocalUser = [this]() -> QCoro::Task<std::optional<UserModel>> {
            // A copy: QCoro moves from a named member.
            co_return std::optional<UserModel>(localUser);
        };
        s.fetchCurrentUser = [this]() -> QCoro::Task<std::optional<UserModel>> {
            // Throwing stands for a server that cannot be reached; an empty serverUser stands for
            // one that answers with no user. The controller has to keep a stored user in both
            // cases.
            if (serverFails)
                throw std::runtime_error("offline");
            co_return std::optional<UserModel>(serverUser);
        };
        s.loadLocalStats = [this]() -> QCoro::Task<ProfileLocalStats> {
            // A lambda's captures live in the closure and not in the coroutine frame, so the
            // pointer is copied into a local before the wait.
            ScriptedSources *script = this;
            ++script->localStatsCalls;
            if (script->localDelay > 0ms)
                co_await script->clock.delay(script->localDelay);
            co_return ProfileLocalStats(script->local);
        };
        // With no cached overview, the first one a test sees must come from fetchOverview.
        s.loadCachedOverview = []() -> QCoro::Task<std::optional<ProfileOverview>> { co_return std::nullopt; };
        s.fetchOverview = [this]() -> QCoro::Task<ProfileOverview> {
            // The closure dies with the controller; after the wait only the local pointer is safe.
            ScriptedSources *script = this;
            ++script->remoteCalls;
            if (script->overviewDelay > 0ms)
                co_await script->clock.delay(script->overviewDelay);
            // Both the failure and the figures are read after the wait, so a test can still change
            // what a request under way will answer. The account switch test relies on this.
            if (script->overviewFailuresLeft > 0) {
                --script->overviewFailuresLeft;
                throw std::runtime_error("offline");
            }
            co_return ProfileOverview(script->overview);
        };
        s.package = [] { return std::pair(u"1.4.2"_s, u"57"_s); };
        s.checkForUpdates = [](bool) -> QCoro::Task<std::optional<UpdateInfo>> { co_return std::nullopt; };
        s.logout = []() -> QCoro::Task<> { co_return; };
        // There is no co_return or co_await in this body, so it is a plain function that throws at
        // the call and not when a task is awaited.
        s.deleteAccount = []() -> QCoro::Task<> { throw UserError(u"Аккаунтты жою үшін алдымен жүйеге кіріңіз"_s); };
        return s;
    }
};

TEST(ProfileVersionLabel, AddsTheVAndTheBuildWhenThereIsOne)
{
    // Outer spaces are trimmed, and a "v" is added unless the version already starts with one in
    // either case. A blank build or a build of "0" is left out. Without a version the label is a
    // dash, even when there is a build.
    const struct {
        const char *name;
        QString version;
        QString build;
        QString label;
    } rows[] = {
        {"versionAndBuild", u" 1.4.2 "_s, u"57"_s, u"v1.4.2 (57)"_s},
        {"capitalVAndBuildZero", u"V2.0"_s, u"0"_s, u"V2.0"_s},
        {"noBuild", u"1.4.2"_s, u" "_s, u"v1.4.2"_s},
        {"noVersion", u"  "_s, u"57"_s, u"—"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProfileController::formattedAppVersionLabel(row.version, row.build), row.label);
    }
}

TEST(ProfileController, EachTickIsRemoteUntilOneCompletesThenOnlyAfterAMinute)
{
    FakeClock clock;
    ScriptedSources script {clock, signedInUser(u"Асел"_s), signedInUser(u"Асел"_s)};
    // The load uses up the first failure and the tick at 12 s the second, so the request at 24 s
    // is the first to succeed.
    script.overviewFailuresLeft = 2;
    ProfileController controller(clock, script.sources());
    runTask(clock, controller.loadUserData());
    ASSERT_TRUE(controller.isSignedIn());
    EXPECT_EQ(script.remoteCalls, 1);
    std::vector<int> remoteAfterTicks;
    for (int tick = 0; tick < 7; ++tick) {
        // Each step covers one period of the timer, so seven steps add seven local reads to the
        // two made by the load.
        clock.advance(12s);
        remoteAfterTicks.push_back(script.remoteCalls);
    }
    // 12 s and 24 s: nothing completed yet; 24 s succeeds; 36-72 s local; 84 s is 60 s after 24 s.
    EXPECT_EQ(remoteAfterTicks, (std::vector<int> {2, 3, 3, 3, 3, 3, 4}));
    EXPECT_EQ(script.localStatsCalls, 9); // the local load, the server load and every tick
}

TEST(ProfileController, AResumeIsRemoteEvenRightAfterOneAndACallDuringASyncIsDropped)
{
    FakeClock clock;
    ScriptedSources script {clock, signedInUser(u"Асел"_s), signedInUser(u"Асел"_s)};
    ProfileController controller(clock, script.sources());
    runTask(clock, controller.loadUserData());
    EXPECT_EQ(script.remoteCalls, 1);
    // No time has passed since the load's remote sync, so a timer tick would stay local here; a
    // resume asks the server all the same.
    controller.resumed();
    EXPECT_EQ(script.remoteCalls, 2);

    script.overviewDelay = 5s;
    // A QCoro task starts running at the call, so the overview request is already out when the
    // unfinished task is returned. This is the third remote call, and it keeps the sync open for 5
    // s.
    QCoro::Task<> waiting = controller.syncUserStats(true);
    EXPECT_TRUE(controller.isSyncInFlight());
    // Taken after the open sync has done its own local read, so a rise from here on could only
    // come from the two calls that should be dropped.
    const int localBefore = script.localStatsCalls;
    controller.resumed();
    runTask(clock, controller.syncUserStats(false));
    EXPECT_EQ(script.localStatsCalls, localBefore);
    EXPECT_EQ(script.remoteCalls, 3);
    // Letting the held sync finish shows that both flags are lowered at its end and not left up by
    // the dropped calls.
    runTask(clock, std::move(waiting));
    EXPECT_FALSE(controller.isSyncInFlight());
    EXPECT_FALSE(controller.isStatsLoading());
}

TEST(ProfileController, AStoredUserStaysWhenTheServerFails)
{
    FakeClock clock;
    // The server can fail to give a user in two ways, with an empty answer or with an exception,
    // and neither may sign out the stored user or leave the page loading.
    const struct {
        const char *name;
        bool throws;
    } rows[] = {{"serverGivesNone", false}, {"serverThrows", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedSources script {clock, signedInUser(u"Асел"_s), std::nullopt};
        script.serverFails = row.throws;
        ProfileController controller(clock, script.sources());
        runTask(clock, controller.loadUserData());
        ASSERT_TRUE(controller.user());
        EXPECT_EQ(controller.user()->username, u"Асел"_s);
        EXPECT_FALSE(controller.isLoading());
        // The user still counts as signed in, so the regular sync must go on and can recover
        // later.
        EXPECT_TRUE(controller.isStatsTimerRunning());
    }
}

TEST(ProfileController, AGuestHasNoTimerAndZeroCounts)
{
    FakeClock clock;
    ScriptedSources script {clock, std::nullopt, std::nullopt};
    ProfileController controller(clock, script.sources());
    runTask(clock, controller.loadUserData());
    EXPECT_FALSE(controller.isSignedIn());
    EXPECT_FALSE(controller.isLoading());
    EXPECT_FALSE(controller.isStatsTimerRunning());
    EXPECT_EQ(controller.readingBooksCount(), 0);
    // A minute spans five timer periods, so a sync started for a guest would show in remoteCalls.
    clock.advance(60s);
    EXPECT_EQ(script.remoteCalls, 0);
}

TEST(ProfileController, ClosingThePageWhileASyncWaitsChangesNothing)
{
    FakeClock clock;
    ScriptedSources script {clock, signedInUser(u"Асел"_s), signedInUser(u"Асел"_s)};
    // Held by a pointer so that the test can destroy it while a sync is waiting.
    auto controller = std::make_unique<ProfileController>(clock, script.sources());
    runTask(clock, controller->loadUserData());
    script.overviewDelay = 5s;
    script.overview.likedCount = 9;
    QCoro::Task<> waiting = controller->syncUserStats(true);
    // The waiting coroutine outlives the controller from here on, so after its wait it must not
    // touch a member.
    controller.reset();
    runTask(clock, std::move(waiting)); // the late answer finds no page and touches nothing
    // One request from the load and one from the sync: the resumed coroutine asked for nothing
    // more.
    EXPECT_EQ(script.remoteCalls, 2);
}

TEST(ProfileController, LogoutResetsAndAFailedDeletionKeepsTheUser)
{
    FakeClock clock;
    ScriptedSources script {clock, signedInUser(u"Асел"_s), signedInUser(u"Асел"_s)};
    script.overview.likedCount = 5;
    ProfileController controller(clock, script.sources());
    runTask(clock, controller.loadUserData());
    EXPECT_EQ(controller.overviewLikedCount(), 5);

    try {
        runTask(clock, controller.deleteAccount());
        // Reached when nothing is thrown; without it the test would pass even if the deletion went
        // through.
        ADD_FAILURE() << "the deletion should fail";
    } catch (const UserError &error) {
        // The shown text puts "Exception: " between the controller's own wording and the message
        // of the UserError.
        EXPECT_EQ(ProfileController::deletionFailureText(error),
            u"Аккаунтты жою мүмкін болмады: Exception: Аккаунтты жою үшін алдымен жүйеге кіріңіз"_s);
    }
    EXPECT_TRUE(controller.isSignedIn());

    // The logout must clear the overview too, or the 5 likes of the old user would stay visible to
    // a guest.
    runTask(clock, controller.logout());
    EXPECT_FALSE(controller.user());
    EXPECT_FALSE(controller.overview());
    EXPECT_EQ(controller.overviewLikedCount(), 0);
    EXPECT_FALSE(controller.isStatsTimerRunning());
}

TEST(ProfileController, AnEntryWithABlankIdentifierCannotBeRemoved)
{
    FakeClock clock;
    ScriptedSources script {clock, signedInUser(u"Асел"_s), signedInUser(u"Асел"_s)};
    // ScriptedSources leaves the removal unset, so it is added here before the sources are moved
    // into the controller.
    ProfileController::Sources sources = script.sources();
    int removals = 0;
    sources.removeLikedArticle = [&removals](LikedArticleEntry) -> QCoro::Task<> {
        ++removals;
        co_return;
    };
    ProfileController controller(clock, std::move(sources));
    LikedArticleEntry blank;
    // An id made of spaces counts as blank: the call answers false and the source is not reached,
    // as the count of 0 shows.
    blank.articleId = u"  "_s;
    EXPECT_FALSE(runTask(clock, controller.removeLikedArticle(blank)));
    EXPECT_EQ(removals, 0);
    LikedArticleEntry entry;
    entry.articleId = u"a1"_s;
    EXPECT_TRUE(runTask(clock, controller.removeLikedArticle(entry)));
    EXPECT_EQ(removals, 1);
}

} // namespace

namespace {

TEST(ProfileController, ASessionChangeElsewhereReloadsTheUserQuietlyAndLocalChangesResync)
{
    FakeClock clock;
    ScriptedSources script {clock, signedInUser(u"Асел"_s), signedInUser(u"Асел"_s)};
    ProfileController controller(clock, script.sources());
    controller.start();
    // No time passes in a step of 0 ms, so whatever happens in it is not the work of the periodic
    // timer.
    clock.advance(0ms);
    ASSERT_TRUE(controller.isSignedIn());

    const int localBefore = script.localStatsCalls;
    script.localChanges.add({});
    clock.advance(0ms);
    EXPECT_EQ(script.localStatsCalls, localBefore + 1);
    EXPECT_EQ(script.remoteCalls, 1); // local sources only

    bool showedLoading = false;
    // Looks at the flag on each signal, so a loading state that appears for a moment and is gone
    // by the end of the step is caught as well.
    QObject::connect(&controller, &ProfileController::changed, [&] { showedLoading |= controller.isLoading(); });
    // Both users have to go: a stored user is kept when the server gives none, so clearing the
    // server's alone would not sign out.
    script.localUser.reset();
    script.serverUser.reset();
    script.sessionChanges.add({}); // signed out on another screen
    clock.advance(0ms);
    EXPECT_FALSE(controller.isSignedIn());
    EXPECT_FALSE(showedLoading);
    EXPECT_FALSE(controller.isStatsTimerRunning());

    // A guest's page ignores local changes.
    const int guestBefore = script.localStatsCalls;
    script.localChanges.add({});
    clock.advance(0ms);
    EXPECT_EQ(script.localStatsCalls, guestBefore);
}

// Fixed fault: the previous account's sync blocked the new account's and then showed its own figures.
TEST(ProfileController, SwitchingAccountsDropsThePreviousAccountsSyncAndRunsTheNewOnes)
{
    FakeClock clock;
    ScriptedSources script {clock, signedInUser(u"Асел"_s), signedInUser(u"Асел"_s)};
    // The first account's request will take 5 s and so ends after the switch, which is made at 1
    // s.
    script.overviewDelay = 5s;
    script.overview.readingBookCount = 7;
    script.overview.deepSeekLimit = 20;
    ProfileController controller(clock, script.sources());
    controller.start();
    clock.advance(1s); // the first account's remote sync is out

    UserModel other = signedInUser(u"Болат"_s);
    // The helper gives every user the id "u1"; the new id is what makes this another account.
    other.id = u"u2"_s;
    script.localUser = other;
    script.serverUser = other;
    // A request reads its delay when it starts, so the old one keeps its 5 s. The new one, sent at
    // 1 s, is back at 2 s, and the old account's answer arrives last.
    script.overviewDelay = 1s;
    script.overview.readingBookCount = 2;
    script.overview.deepSeekLimit = 5;
    const int remoteBefore = script.remoteCalls;
    script.sessionChanges.add({});
    clock.advance(0ms);
    EXPECT_EQ(controller.user()->id, u"u2"_s);
    EXPECT_FALSE(controller.overview()) << "nothing of the previous account stays";
    EXPECT_GT(script.remoteCalls, remoteBefore) << "the new account's sync is not skipped";

    clock.advance(1s);
    ASSERT_TRUE(controller.overview());
    EXPECT_EQ(controller.overview()->readingBookCount, 2);
    // What the previous account's request answers when it ends at last is dropped.
    script.overview.readingBookCount = 99;
    script.overview.deepSeekLimit = 99;
    // This brings the clock to 7 s, past the old request's end at 5 s and short of the first tick
    // at 12 s. A 99 on the page could therefore only come from the old request.
    clock.advance(5s);
    EXPECT_EQ(controller.overview()->readingBookCount, 2);
    EXPECT_EQ(controller.overview()->deepSeekLimit, 5);
}

// Fixed fault: a collection opened during the first sync found nothing read yet and said "empty".
TEST(ProfileController, ACollectionAskedForDuringTheFirstSyncWaitsForItsFigures)
{
    FakeClock clock;
    ScriptedSources script {clock, signedInUser(u"Асел"_s), signedInUser(u"Асел"_s)};
    // Keeps the first local read open for 2 s, so the collection is asked for while its figures
    // are still missing.
    script.localDelay = 2s;
    // One default entry is enough, since the test looks at the size of the list and not at its
    // content.
    script.local.likedArticles = {LikedArticleEntry {}};
    ProfileController controller(clock, script.sources());
    controller.start();
    clock.advance(0ms);
    ASSERT_TRUE(controller.localStats().likedArticles.isEmpty()); // still being read
    const int calls = script.localStatsCalls;
    // The refresh joins the read that is under way: the list is filled when it returns, yet the
    // count of reads has not gone up.
    runTask(clock, controller.refreshLocalStats());
    EXPECT_EQ(controller.localStats().likedArticles.size(), 1);
    EXPECT_EQ(script.localStatsCalls, calls) << "waited for the running read";
}

TEST(ProfileController, ReaderFiguresComeFromTheCacheThenTheServerAndAMissingOneKeepsTheShownOne)
{
    FakeClock clock;
    ScriptedSources script {clock, signedInUser(u"Асел"_s), signedInUser(u"Асел"_s)};
    ReaderInsight cached;
    cached.savedCount = 4;
    // The cache holds just an insight and the server just a leaderboard. Both must be there after
    // the load, so the server's missing insight may not wipe the cached one.
    script.cachedFigures.insight = cached;
    ReaderLeaderboard board;
    board.totalParticipants = 10;
    ReaderLeaderboardItem me;
    // Third of ten gives the percentile (10 - 3) / 10 = 70 that is expected below.
    me.rank = 3;
    board.me = me;
    script.freshFigures.leaderboard = board;
    ProfileController controller(clock, script.sources());
    runTask(clock, controller.loadUserData());
    ASSERT_TRUE(controller.insight());
    EXPECT_EQ(controller.insight()->savedCount, 4);
    // The device has no saved items here, so the counter takes the 4 from the insight.
    EXPECT_EQ(controller.effectiveSavedCount(), 4);
    EXPECT_EQ(controller.readerPercentile(), 70.0);

    // Reader figures belong to the account and must go with it, whether they came from the cache
    // or the server.
    runTask(clock, controller.logout());
    EXPECT_FALSE(controller.insight());
    EXPECT_FALSE(controller.leaderboard());
}

TEST(ProfileController, ACounterWaitsForItsFirstServerValueUnlessTheDeviceKnowsOne)
{
    // The same load runs without and with a downloaded book, to show which counters may appear
    // before the server has answered.
    for (const bool bookOnDevice : {false, true}) {
        SCOPED_TRACE(bookOnDevice);
        FakeClock clock;
        // No user is stored locally, so the sign-in comes from the server's answer.
        ScriptedSources script {clock, std::nullopt, signedInUser(u"Асел"_s)};
        script.overviewDelay = 5s;
        if (bookOnDevice) {
            // One downloaded book gives the device a value for the reading and saved counters but
            // not for likes, so the like counter stays loading in both passes.
            BookModel book;
            book.id = u"abai"_s;
            script.local.downloadedBooks = {book};
        }
        ProfileController controller(clock, script.sources());
        QCoro::Task<> loading = controller.loadUserData();
        // One second is well inside the overview's 5 s, so the flags are read while the first
        // server value is still due.
        clock.advance(1s);
        ASSERT_TRUE(controller.isSignedIn());
        EXPECT_TRUE(controller.isStatsLoading());
        EXPECT_EQ(controller.isReadingStatLoading(), !bookOnDevice);
        EXPECT_EQ(controller.isSavedStatLoading(), !bookOnDevice);
        EXPECT_TRUE(controller.isLikedStatLoading());
        runTask(clock, std::move(loading));
        // Gives an overview request that outlasts the load the time to finish, after which no
        // counter may still be loading.
        clock.advance(5s);
        EXPECT_FALSE(controller.isReadingStatLoading());
        EXPECT_FALSE(controller.isLikedStatLoading());
        EXPECT_FALSE(controller.isSavedStatLoading());
    }
}

TEST(ProfileController, AContinueEntryOpensItsLessonOrTheCourseDetailAndAFailureIsWorded)
{
    FakeClock clock;
    ScriptedSources script {clock, signedInUser(u"Асел"_s), signedInUser(u"Асел"_s)};
    ProfileController::Sources sources = script.sources();
    // Held outside the source so that the test can switch from answers to failures between two
    // calls.
    std::optional<QString> failure;
    sources.fetchCourse = [&](QString id) -> QCoro::Task<std::optional<Course>> {
        // The closure dies with the controller: what the wait outlives is read through locals.
        const std::optional<QString> *failing = &failure;
        co_await clock.delay(1s);
        if (*failing)
            throw std::runtime_error((*failing)->toStdString());
        // The id is a parameter taken by value, so the coroutine frame keeps it even when the
        // closure is gone. An empty answer stands for a course that no longer exists.
        if (id == u"gone"_s)
            co_return std::nullopt;
        CourseContent published;
        published.contentId = u"l1"_s;
        published.isPublished = true;
        // The other two lessons are copies of the playable one, each with one more thing changed
        // besides its id: l2 is not published and l3 is still uploading. Either is enough to send
        // the reader to the course detail instead of the player.
        CourseContent hidden = published;
        hidden.contentId = u"l2"_s;
        hidden.isPublished = false;
        CourseContent uploading = published;
        uploading.contentId = u"l3"_s;
        uploading.uploadStatus = u"uploading"_s;
        Course course;
        course.courseId = id;
        course.standaloneContents = QList<CourseContent> {published, hidden, uploading};
        co_return course;
    };
    auto controller = std::make_unique<ProfileController>(clock, std::move(sources));
    // Fills in the two ids and nothing else, so the playable lesson is expected to open at
    // position 0.
    const auto open = [&](const char *course, const char *content) {
        MediaProgressEntry entry;
        entry.courseId = QString::fromLatin1(course);
        entry.contentId = QString::fromLatin1(content);
        return runTask(clock, controller->resolveContinueEntry(entry));
    };
    const auto lesson = open("c1", "l1");
    ASSERT_TRUE(lesson);
    EXPECT_EQ(lesson->screen, ProfileMediaDestination::Screen::LessonPlayer);
    EXPECT_EQ(lesson->position, 0);
    for (const char *content : {"l2", "l3"}) {
        const auto detail = open("c1", content);
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->screen, ProfileMediaDestination::Screen::CourseDetail) << content;
    }
    // A course that is gone gives no destination at all, which differs from the course detail
    // shown for a lesson that cannot be played.
    EXPECT_FALSE(open("gone", "l1"));

    // From here on the fetch throws a plain runtime_error, which the controller must turn into a
    // UserError with its own wording in front.
    failure = u"offline"_s;
    try {
        open("c1", "l1");
        ADD_FAILURE() << "the fetch should fail";
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), u"Медияны ашу мүмкін болмады: offline"_s);
    }

    // Closed while the course is fetched: nothing comes back and nothing is thrown.
    MediaProgressEntry entry;
    entry.courseId = u"c1"_s;
    // The fetch is waiting its 1 s when the controller goes. The failure text is still set, so the
    // fetch ends by throwing, and the call must swallow that and return empty.
    QCoro::Task<std::optional<ProfileMediaDestination>> waiting = controller->resolveContinueEntry(entry);
    controller.reset();
    EXPECT_FALSE(runTask(clock, std::move(waiting)));
}

} // namespace
