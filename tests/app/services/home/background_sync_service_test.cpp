#include "app/services/account/profile_service.h"
#include "app/services/books/book_service.h"
#include "app/services/courses/course_service.h"
#include "app/services/home/background_sync_articles.h"
#include "app/services/home/background_sync_service.h"
#include "app/services/home/background_sync_sources.h"
#include "app/services/home/process_background_sync_services.h"
#include "app/services/home/slider_service.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/storage/memory_store.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace background_sync_service_test {
namespace {

// The id doubles as the title, so expected lists can be written and compared as plain ids.
ArticleModel article(const QString &id, const QString &type, int day)
{
    ArticleModel a;
    a.id = id;
    a.title = id;
    a.articleType = type;
    // The day is padded to two digits: 5 gives 2025-01-05T00:00:00Z. Without the padding the date
    // would not be valid ISO text. Days must stay within 1 to 31.
    a.createdAt = u"2025-01-%1T00:00:00Z"_s.arg(day, 2, 10, QLatin1Char('0'));
    return a;
}

// A missing list and an empty one both give no ids, so a test that cares about the difference must
// check has_value() as well.
QStringList idsOf(const std::optional<QList<ArticleModel>> &articles)
{
    QStringList ids;
    for (const ArticleModel &a : articles.value_or(QList<ArticleModel>()))
        ids += a.id;
    return ids;
}

// What the run's own services answer, and what they were asked; shared by every set the service makes.
struct ServiceScript {
    // By take; a missing take fails.
    QMap<int, QList<ArticleModel>> recent;
    // By type; a missing type fails.
    QMap<QString, QList<ArticleModel>> typed;
    // Unset makes the slugged fetch throw; an empty list would count as a successful answer with
    // no articles.
    std::optional<QList<ArticleModel>> authorSlugged;
    // Unset is handed back as it is, without a throw, and stands for a run that got no feed.
    std::optional<RecommendationFeedResult> feed;
    std::optional<QList<BannerItem>> sliders;
    bool overviewFails = false;

    // Goes up once per services object, so 0 shows that a skipped run never called the factory,
    // and 1 that several triggers shared one run.
    int made = 0;
    int disposed = 0;
    // One entry per prefetch call, in call order; the entry at the same index in prefetchIds
    // belongs to the same call.
    QList<int> prefetchLimits;
    QList<QStringList> prefetchIds;
};

// Keeps no answers of its own: everything is read from the script by reference at the moment of
// the call. A test can therefore change the script between runs, and the counts are still there
// after the service has let go of the object. The script must outlive every instance.
class FakeServices final : public BackgroundSyncServices {
public:
    explicit FakeServices(ServiceScript &script)
        : m_script(script)
    {
        ++m_script.made;
    }

    // The co_return makes the whole body a coroutine, so the throws below are stored in the task
    // and surface where the service awaits it, as a failed request would.
    QCoro::Task<QList<ArticleModel>> fetchArticles(int take, ArticleListQuery query) override
    {
        // A query with a slug is the author list; its take is ignored, and so is which slug was
        // asked for.
        if (query.categorySlug) {
            if (!m_script.authorSlugged)
                throw std::runtime_error("Failed to fetch articles: 500");
            co_return *m_script.authorSlugged;
        }
        // The contains() check keeps a take that was never scripted apart from one scripted as
        // empty; value() alone would return an empty list for both.
        if (!m_script.recent.contains(take))
            throw std::runtime_error("Failed to fetch articles: 500");
        co_return m_script.recent.value(take);
    }
    QCoro::Task<QList<ArticleModel>> fetchArticlesByType(QString type) override
    {
        // Same distinction as for the takes: an unscripted type fails, while a type mapped to an
        // empty list succeeds.
        if (!m_script.typed.contains(type))
            throw std::runtime_error("Failed to fetch articles by type: 500");
        co_return m_script.typed.value(type);
    }
    QCoro::Task<> cleanupExpiredOfflineArticles() override { co_return; }
    QCoro::Task<> prefetchNewArticlesInBackground(
        int detailLimit, QList<ArticleModel>, int, ArticlePrefetchOptions options) override
    {
        m_script.prefetchLimits.append(detailLimit);
        m_script.prefetchIds.append(options.recommendedArticleIds);
        co_return;
    }
    QCoro::Task<std::optional<RecommendationFeedResult>> fetchFeed(int) override { co_return m_script.feed; }
    QCoro::Task<std::optional<QList<BannerItem>>> fetchActiveSliders() override { co_return m_script.sliders; }
    QCoro::Task<> fetchProfileOverview() override
    {
        if (m_script.overviewFails)
            throw std::runtime_error("overview down");
        co_return;
    }
    // A count rather than a flag, so a set released twice would show up as 2.
    void dispose() override { ++m_script.disposed; }

private:
    ServiceScript &m_script;
};

// Takes the place of the local catalogue and keeps every snapshot update in the order it was
// saved. Refreshes succeed at once unless a test asks for a delay or a failure.
class FakeCatalogue final : public BackgroundSyncCatalogue {
public:
    explicit FakeCatalogue(Clock &clock)
        : m_clock(clock)
    {
    }

    QCoro::Task<RefreshResult> refreshPreview(std::chrono::milliseconds) override { co_return RefreshResult {}; }
    QCoro::Task<RefreshResult> refreshAll(std::chrono::milliseconds) override
    {
        // The wait is on the fake clock, so a run stays open until the test moves time forward.
        // With a duration of zero no timer is started at all.
        if (fullRefreshTakes > 0ms) {
            QCoro::Task<> waiting = m_clock.delay(fullRefreshTakes);
            co_await std::move(waiting);
        }
        // Checked after the wait, so with both settings the refresh fails only once the delay has
        // passed.
        if (fullRefreshFails)
            throw std::runtime_error("catalogue unreachable");
        co_return RefreshResult {true, true, nullptr};
    }
    QCoro::Task<QList<BookModel>> readBooks() override { co_return books; }
    QCoro::Task<QList<BookCategory>> readCategories() override { co_return QList<BookCategory>(); }
    QCoro::Task<> warmCoverCache(QList<BookModel>, int) override { co_return; }
    QCoro::Task<> cacheMissingCovers(QList<BookModel>, int) override { co_return; }
    QCoro::Task<> cacheMissingThumbnails(QList<ArticleModel>, int) override { co_return; }
    QCoro::Task<> saveHomeSnapshot(HomeSnapshotUpdate update) override
    {
        homeSaves.append(update);
        co_return;
    }
    QCoro::Task<> saveBookshelfSnapshot(BookshelfSnapshotUpdate update) override
    {
        shelfSaves.append(update);
        co_return;
    }

    // Returned by readBooks() as it stands; the fixture puts one book here.
    QList<BookModel> books;
    bool fullRefreshFails = false;
    std::chrono::milliseconds fullRefreshTakes {0};
    QList<HomeSnapshotUpdate> homeSaves;
    QList<BookshelfSnapshotUpdate> shelfSaves;

private:
    Clock &m_clock;
};

// A clock whose first timers cannot be started.
class RefusingClock final : public FakeClock {
public:
    // How many timer starts still fail before the clock behaves like its base class.
    int refusals = 1;

protected:
    std::unique_ptr<ClockTimer::Control> startTimer(
        std::chrono::milliseconds interval, TimerKind kind, std::function<void()> onFire) override
    {
        // The counter drops on every call, also when nothing is refused. Starting at 1, the first
        // call sees 1 and throws, the second sees 0 and passes, and later ones see negative
        // numbers and pass too.
        if (refusals-- > 0)
            throw std::runtime_error("no timer");
        return FakeClock::startTimer(interval, kind, std::move(onFire));
    }
};

// Wires one service to the fakes. Tests that need another clock or a new store build their own
// service from the same parts.
class BackgroundSyncTest : public testing::Test {
protected:
    // The factory and the reporter capture the fixture, so each run gets a new FakeServices over
    // the current script, and the failures the loop reports land in reports.
    BackgroundSyncTest()
        : service(BackgroundSyncService::Context {clock, catalogue,
            [this] { return std::make_unique<FakeServices>(script); }, preferences,
            [this](QString message) -> QCoro::Task<> {
                reports.append(message);
                co_return;
            }})
    {
        // One book, with the id that the scripted feed recommends in the prefetch test.
        BookModel book;
        book.id = u"b1"_s;
        catalogue.books = {book};
    }

    // Runs one shared sync to its end and lets its exception through to the test. An interval of
    // 0s makes the run due whatever the last stamp says, which is how most tests run several syncs
    // in a row.
    void sync(std::chrono::milliseconds interval = 600s, const QString &reason = u"test"_s)
    {
        runTask(clock, service.runSharedSync(interval, reason));
    }
    // No value means that the key was never written, which is how tests see that a stamp is
    // missing.
    std::optional<qint64> stamp(const QString &key) const { return preferences->getInt(key); }
    void setLastCompleted(qint64 ms)
    {
        runTask(clock, preferences->setInt(BackgroundSyncService::kLastCompletedKey, ms));
    }
    // Needs at least one saved update, since back() on an empty list is undefined. The reference
    // points into the list, so fetch it again after another sync.
    const HomeSnapshotUpdate &finalHomeSave() const { return catalogue.homeSaves.back(); }

    // The order of these members matters: they are built from top to bottom, the catalogue needs
    // the clock, and the service needs all the others. Destruction runs the other way, so the
    // service goes first while everything it refers to still exists.
    FakeClock clock;
    std::shared_ptr<MemoryStore> preferences = std::make_shared<MemoryStore>();
    ServiceScript script;
    FakeCatalogue catalogue {clock};
    QStringList reports;
    BackgroundSyncService service;
};

// The limit is inclusive: at an interval of 600 s, a run completed 599,000 ms ago blocks a new one
// and a run completed 600,000 ms ago does not.
TEST_F(BackgroundSyncTest, RunsOnlyWhenTheLastCompletedRunIsOldEnough)
{
    const struct {
        const char *name;
        std::optional<qint64> completedAgoMs;
        std::chrono::milliseconds interval;
        bool runs;
    } rows[] = {{"599sAgo", 599'000, 600s, false}, {"600sAgo", 600'000, 600s, true},
        {"noStamp", std::nullopt, 600s, true}, {"zeroInterval", 1'000, 0s, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new store and a cleared script for each row, so no stamp or count from the row before
        // can decide this one.
        preferences = std::make_shared<MemoryStore>();
        script = {};
        BackgroundSyncService fresh(
            {clock, catalogue, [this] { return std::make_unique<FakeServices>(script); }, preferences});
        // Taken before the run, because the started stamp must hold this moment, while the
        // completed stamp is compared with the clock as it reads after the run.
        const qint64 now = clock.nowUtcMs();
        if (row.completedAgoMs)
            setLastCompleted(now - *row.completedAgoMs);
        runTask(clock, fresh.runSharedSync(row.interval, u"desktop_periodic"_s));
        EXPECT_EQ(script.made, row.runs ? 1 : 0);
        if (row.runs) {
            EXPECT_EQ(stamp(BackgroundSyncService::kLastStartedKey), now);
            EXPECT_EQ(preferences->getString(BackgroundSyncService::kLastReasonKey), u"desktop_periodic"_s);
            EXPECT_EQ(stamp(BackgroundSyncService::kLastCompletedKey), clock.nowUtcMs());
            EXPECT_EQ(script.disposed, 1);
        } else {
            // A skipped run writes nothing: the seeded key is the only one, with its old value.
            // The dereference below relies on every skipped row having a stamp, so keep that in
            // mind when adding rows.
            EXPECT_EQ(preferences->getKeys(), QSet<QString> {BackgroundSyncService::kLastCompletedKey});
            EXPECT_EQ(stamp(BackgroundSyncService::kLastCompletedKey), now - *row.completedAgoMs);
        }
    }
}

TEST_F(BackgroundSyncTest, StoriesComeFromTheRecentListWhenTheTypedFetchFailsAndStayWhenBothFail)
{
    QList<ArticleModel> recent;
    // Added oldest first, so the expected order proves a sort by date, and fifteen stories are
    // enough for the limit of 12 to drop s1, s2 and s3.
    for (int day = 1; day <= 15; ++day)
        recent.append(article(u"s%1"_s.arg(day), u"story"_s, day));
    recent.append(article(u"g1"_s, u"general"_s, 20));
    script.recent[40] = recent;
    // This list holds no story, so the stories checked below can only come from the take of 40.
    script.recent[60] = {article(u"g1"_s, u"general"_s, 20)};
    // An empty entry is a successful answer. The story type has no entry at all, so that fetch
    // throws and the fallback is used.
    script.typed[u"current_affairs"_s] = {};
    sync(0s);
    const QStringList stories = idsOf(finalHomeSave().storyArticles);
    EXPECT_EQ(stories,
        (QStringList {u"s15"_s, u"s14"_s, u"s13"_s, u"s12"_s, u"s11"_s, u"s10"_s, u"s9"_s, u"s8"_s, u"s7"_s, u"s6"_s,
            u"s5"_s, u"s4"_s})); // newest first, at most 12
    EXPECT_EQ(idsOf(finalHomeSave().articles), QStringList {u"g1"_s});
    EXPECT_TRUE(finalHomeSave().currentAffairsArticles.has_value());
    EXPECT_TRUE(finalHomeSave().currentAffairsArticles->isEmpty()); // the server had none: the list is emptied
    // The author list: the slugged fetch failed, and nothing recent is in the author category.
    EXPECT_TRUE(finalHomeSave().authorArticles.has_value());
    // idsOf() would give the same result for a missing list, which is why has_value() is checked
    // first.
    EXPECT_EQ(idsOf(finalHomeSave().authorArticles), QStringList());

    // Now the recent lists fail as well, so the fallback has nothing to filter and the fields must
    // stay unset.
    script.recent.clear();
    sync(0s);
    EXPECT_FALSE(finalHomeSave().storyArticles.has_value()); // none: the stored stories stay
    EXPECT_FALSE(finalHomeSave().articles.has_value());
    EXPECT_FALSE(finalHomeSave().authorArticles.has_value());
    EXPECT_EQ(stamp(BackgroundSyncService::kLastCompletedKey), clock.nowUtcMs()); // article loads never fail a run
}

TEST_F(BackgroundSyncTest, ColoursBannersByPositionAndKeepsStoredOnesWithoutAnAnswer)
{
    QList<BannerItem> sliders;
    // Seven banners against five colours: positions 5 and 6 wrap round to the first two colours.
    // The ids equal the positions, so the id check below also shows that the order was kept.
    for (int index = 0; index < 7; ++index)
        sliders.append(BannerItem {.id = index, .imageType = BannerImageType::Network, .order = index});
    script.sliders = sliders;
    sync(0s);
    QStringList colours;
    for (const BannerItem &banner : finalHomeSave().banners.value_or(QList<BannerItem>()))
        colours += banner.color;
    EXPECT_EQ(colours,
        (QStringList {
            u"#1c63b7"_s, u"#177e73"_s, u"#5e6ad2"_s, u"#e6a23c"_s, u"#43c8bc"_s, u"#1c63b7"_s, u"#177e73"_s}));
    EXPECT_EQ(finalHomeSave().banners->at(6).id, 6);

    script.sliders = std::nullopt;
    sync(0s);
    EXPECT_FALSE(finalHomeSave().banners.has_value());
    // An empty list is an answer and is saved as empty, unlike the unset value before it, which
    // leaves the field out of the update.
    script.sliders = QList<BannerItem>();
    sync(0s);
    EXPECT_EQ(finalHomeSave().banners, QList<BannerItem>());
}

TEST_F(BackgroundSyncTest, PrefetchesMoreBodiesWhenTheFeedNamesArticles)
{
    // The first run has no feed and must prefetch 4 bodies with no ids; the second has one that
    // names a7 and must prefetch 8 and pass that id on.
    sync(0s);
    script.feed = RecommendationFeedResult {.recommendedArticleIds = {u"a7"_s}, .recommendedBookIds = {u"b1"_s}};
    sync(0s);
    EXPECT_EQ(script.prefetchLimits, (QList<int> {4, 8}));
    EXPECT_EQ(script.prefetchIds, (QList<QStringList> {{}, {u"a7"_s}}));
    // Without a feed no id list is saved, so the stored ones stay; with one both snapshots get them.
    EXPECT_FALSE(catalogue.homeSaves[1].recommendedBookIds.has_value());
    EXPECT_EQ(finalHomeSave().recommendedArticleIds, QStringList {u"a7"_s});
    EXPECT_EQ(catalogue.shelfSaves.back().recommendedBookIds, QStringList {u"b1"_s});
    // Categories were empty: passed as none rather than wiping the stored ones.
    EXPECT_FALSE(finalHomeSave().categories.has_value());
}

// The started stamp is written before the refresh and the completed one only after success, so a
// failed run leaves the first without the second. Disposal must happen on the failing path too.
TEST_F(BackgroundSyncTest, AFailingCatalogueStepReachesTheCallerWithoutAStampAndStillReleasesTheServices)
{
    catalogue.fullRefreshFails = true;
    EXPECT_THROW(sync(0s), std::runtime_error);
    EXPECT_FALSE(stamp(BackgroundSyncService::kLastCompletedKey).has_value());
    EXPECT_TRUE(stamp(BackgroundSyncService::kLastStartedKey).has_value());
    EXPECT_EQ(script.made, 1);
    EXPECT_EQ(script.disposed, 1);

    // A failing profile overview does not.
    catalogue.fullRefreshFails = false;
    // The overview is optional for a run: its exception is swallowed, and the completed stamp is
    // written as usual.
    script.overviewFails = true;
    sync(0s);
    EXPECT_EQ(stamp(BackgroundSyncService::kLastCompletedKey), clock.nowUtcMs());
}

TEST(BackgroundSyncArticles, RecognisesTheAuthorCategory)
{
    // Normalizing lowers the case, trims, and turns a run of spaces and signs into one hyphen: "
    // Authors & Books " becomes "authors-books". Text made of signs only becomes an empty token,
    // which must not match. A word for books without one for authors must not match either.
    const struct {
        const char *name;
        QString text;
        QString token;
        bool author;
    } rows[] = {{"kazakh", u"Авторлар мен кітаптар"_s, u"авторлар-мен-кітаптар"_s, true},
        {"english", u" Authors & Books "_s, u"authors-books"_s, true},
        {"slug", u"authors-and-books"_s, u"authors-and-books"_s, true},
        {"russianSpelling", u"Автор и китап"_s, u"автор-и-китап"_s, true},
        {"booksAlone", u"Кітаптар"_s, u"кітаптар"_s, false}, {"punctuationOnly", u"--&--"_s, u""_s, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString token = backgroundSyncArticles::normalizeArticleCategoryToken(row.text);
        EXPECT_EQ(token, row.token);
        EXPECT_EQ(backgroundSyncArticles::looksLikeAuthorCategoryToken(token), row.author);
    }

    ArticleModel byName = article(u"n"_s, u"general"_s, 1);
    byName.categoryName = u"Авторлар мен кітаптар"_s;
    ArticleModel bySlug = article(u"s"_s, u"general"_s, 2);
    // The category name here is unrelated, so only the slug can make this article match. The
    // filter has to look at both, and it keeps the input order.
    bySlug.categories = {ArticleCategorySlimModel {.id = 3, .name = u"Тарих"_s, .slug = u"authors-and-books"_s}};
    ArticleModel other = article(u"o"_s, u"general"_s, 3);
    other.categoryName = u"Кітаптар"_s;
    EXPECT_EQ(idsOf(backgroundSyncArticles::filterAuthorCategoryArticles({byName, bySlug, other})),
        (QStringList {u"n"_s, u"s"_s}));
}

// The second initialize() must not add a second loop, which is why exactly one timer may be
// pending. The loop waits a full period before its first sync: nothing at 899 s, one run at 900 s.
TEST_F(BackgroundSyncTest, InitializeStartsOneLoopThatFirstSyncsAfter900Seconds)
{
    runTask(clock, service.initialize());
    runTask(clock, service.initialize());
    EXPECT_TRUE(service.isInitialized());
    EXPECT_EQ(clock.pendingTimerCount(), 1);
    clock.advance(899s);
    EXPECT_EQ(script.made, 0);
    clock.advance(1s);
    EXPECT_EQ(script.made, 1);
    EXPECT_EQ(preferences->getString(BackgroundSyncService::kLastReasonKey), u"desktop_periodic"_s);
    // The next tick finds the last run 900 s old, so it runs again.
    clock.advance(900s);
    EXPECT_EQ(script.made, 2);
}

TEST_F(BackgroundSyncTest, AStartThatFailedIsTriedAgain)
{
    // A clock of its own for the looping service. The catalogue still uses the fixture's clock,
    // but starts no timer on it because its delay is zero here.
    RefusingClock refusing;
    BackgroundSyncService looping(
        {refusing, catalogue, [this] { return std::make_unique<FakeServices>(script); }, preferences});
    runTask(refusing, looping.initialize());
    // The refused timer does not throw out of initialize(); it only leaves the service
    // uninitialized, so a later call can start the loop.
    EXPECT_FALSE(looping.isInitialized());
    runTask(refusing, looping.initialize());
    EXPECT_TRUE(looping.isInitialized());
    refusing.advance(900s);
    EXPECT_EQ(script.made, 1);
}

TEST_F(BackgroundSyncTest, ATickDuringASyncJoinsItAndTriggersShareOneRun)
{
    // Longer than the 900 s period: the run starts at 900 s and would end at 1900 s, so the tick
    // at 1800 s falls inside it.
    catalogue.fullRefreshTakes = 1000s;
    runTask(clock, service.initialize());
    clock.advance(900s);
    EXPECT_EQ(script.made, 1);
    clock.advance(900s); // the second tick comes while the first sync still waits
    EXPECT_EQ(script.made, 1);
    // The trigger joins the open run instead of making new services, and its task ends only with
    // that run, so the completed stamp must exist afterwards.
    runTask(clock, service.triggerForegroundSyncIfStale());
    EXPECT_EQ(script.made, 1);
    EXPECT_TRUE(stamp(BackgroundSyncService::kLastCompletedKey).has_value());
}

TEST_F(BackgroundSyncTest, ALoopSyncThatFailsIsReportedOnceAndTheNextTickRunsAgain)
{
    // The failure leaves no completed stamp, and it must not end the loop either: each tick gives
    // one new run and one new report.
    catalogue.fullRefreshFails = true;
    runTask(clock, service.initialize());
    clock.advance(900s);
    EXPECT_EQ(script.made, 1);
    // An assertion that stops the test, because the next line indexes the first report.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(u"catalogue unreachable"));
    clock.advance(900s);
    EXPECT_EQ(script.made, 2);
    EXPECT_EQ(reports.size(), 2);
    // A caller that awaits the trigger gets the failure.
    EXPECT_THROW(runTask(clock, service.triggerForegroundSyncIfStale()), std::runtime_error);
}

// The run's own services as the program makes them, against the HTTPS stand-in; the catalogue stays fake.
class BackgroundSyncStandInTest : public testing::Test, public AccountStandIn {
protected:
    // The interests are loaded before any test body, as every services set made here is given a
    // pointer to this one object.
    BackgroundSyncStandInTest() { run(interests.ensureLoaded()); }

    std::unique_ptr<BackgroundSyncServices> makeServices()
    {
        const RoutingHttpClient::Context routing {session.api, session.region, session.deviceIds, session.clock};
        ProcessBackgroundSyncServices::Parts parts;
        // Set before the articles and the recommendations, which both take a raw pointer to this
        // user service. Moving the parts at the end moves the smart pointer and not the object, so
        // those pointers stay valid.
        parts.articleUser = userService();
        parts.articles = std::make_unique<ArticleService>(
            ArticleService::Context {routing, session.preferences, &session.tokens, nullptr, nullptr},
            parts.articleUser.get(), transport());
        // The profile and its course service each get a user service of their own and do not share
        // the one above.
        parts.profile = std::make_unique<ProfileService>(
            std::make_unique<CourseService>(
                CourseService::Context {routing, session.preferences, &session.tokens}, transport(), userService()),
            std::make_unique<BookService>(
                BookService::Context {routing, session.preferences, &session.tokens}, transport()),
            userService(), session.preferences);
        parts.recommendations
            = std::make_unique<RecommendationService>(RecommendationService::Context {routing, session.preferences,
                                                          &session.tokens, parts.articleUser.get(), &interests, {}},
                session.chainOver(transport()));
        parts.sliders = std::make_unique<SliderService>(routing, transport());
        return std::make_unique<ProcessBackgroundSyncServices>(std::move(parts));
    }

    HomeInterestService interests {session.preferences, session.clock};
    FakeCatalogue catalogue {session.clock};
};

TEST_F(BackgroundSyncStandInTest, AsksTheBackEndForEveryListAndStoresTheRecolouredBanners)
{
    // One route answers every article query, whatever its parameters, so all lists receive the
    // same two articles. Only a2 is in the author category.
    backEnd.route(
        "GET", u"/api/Articles"_s, StandInAnswer::json(R"([{"id": "a1", "title": "Әңгіме", "articleType": "story",
            "createdAt": "2025-01-02T00:00:00Z"}, {"id": "a2", "title": "Абай туралы",
            "categoryName": "Авторлар мен кітаптар", "createdAt": "2025-01-03T00:00:00Z"}])"));
    // Sent in reverse order on purpose for the checks below: the banners must be sorted by their
    // order field before the colours are given out.
    backEnd.route("GET", SliderService::kActivePath,
        StandInAnswer::json(R"({"data": [{"id": 2, "quoteText": "Екінші", "order": 2},
            {"id": 1, "quoteText": "Бірінші", "order": 1}]})"));
    backEnd.route("GET", u"/api/recommendations/feed"_s, StandInAnswer::json("{}", 500));

    BackgroundSyncService service({session.clock, catalogue, [this] { return makeServices(); }, session.preferences});
    run(service.runSharedSync(0ms, u"desktop_periodic"_s));

    QStringList queries;
    // Sorted twice: the parameters within a request and then the requests, so the check depends
    // neither on parameter order nor on which fetch goes out first. Duplicates stay, so the number
    // of equal requests is checked too.
    for (const StandInRequest &request : backEnd.requests("GET", u"/api/Articles"_s)) {
        QStringList parts;
        for (const auto &[key, value] : request.query)
            parts += key + u'=' + value;
        parts.sort();
        queries += parts.join(u'&');
    }
    queries.sort();
    EXPECT_EQ(queries,
        (QStringList {u"slug=authors-and-books&take=8"_s, u"take=40"_s, u"take=40"_s, u"take=40"_s, u"take=60"_s,
            u"take=8&type=current_affairs"_s, u"take=8&type=story"_s}));
    const HomeSnapshotUpdate &saved = catalogue.homeSaves.back();
    ASSERT_TRUE(saved.banners.has_value());
    ASSERT_EQ(saved.banners->size(), 2);
    EXPECT_EQ(saved.banners->at(0).subtitle, u"Бірінші");
    EXPECT_EQ(saved.banners->at(0).color, u"#1c63b7"_s);
    EXPECT_EQ(saved.banners->at(1).color, u"#177e73"_s);
    EXPECT_EQ(idsOf(saved.authorArticles), (QStringList {u"a2"_s, u"a1"_s})); // the slugged list as the server gave it
    // Newest first: a2 is from 3 January and a1 from 2 January, although the back end sent a1
    // first.
    EXPECT_EQ(idsOf(saved.articles), (QStringList {u"a2"_s, u"a1"_s}));
    EXPECT_FALSE(saved.recommendedArticleIds.has_value()); // the feed failed: the stored ids stay
    EXPECT_EQ(session.preferences->getInt(BackgroundSyncService::kLastCompletedKey), session.clock.nowUtcMs());
}

} // namespace
} // namespace background_sync_service_test
