/*
 * Checks how the articles shown beneath an open one are chosen. Recommendations come first, and a
 * scored article list fills up to three; when that way fails, a second one works from the list or
 * the home preview. The search reaches its data through callbacks, so most tests script these on a
 * fake clock, call load() and read state(). The scoring, merging and caption functions are tested
 * directly, and a last test joins the search to the real article service with a server that
 * refuses each list request.
 */
#include "app/platform/http/qt_http_client.h"
#include "app/services/articles/article_service.h"
#include "app/services/articles/related_articles.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace relatedArticlesTest {

// Empty arguments leave the optional fields unset instead of setting them to empty text, so the
// article counts as having no category or no date.
ArticleModel article(const QString &id, const QString &categoryId = {}, const QString &publishedAt = {})
{
    ArticleModel made;
    made.id = id;
    made.title = u"Мақала "_s + id;
    if (!categoryId.isEmpty())
        made.categoryId = categoryId;
    if (!publishedAt.isEmpty())
        made.publishedAt = publishedAt;
    return made;
}

// The type puts the article in another family than the ones made by article(), and the search
// drops it when such an article is open.
ArticleModel story(const QString &id)
{
    ArticleModel made = article(id);
    made.articleType = u"STORY"_s;
    return made;
}

QStringList idsOf(const QList<ArticleModel> &articles)
{
    QStringList ids;
    for (const ArticleModel &each : articles)
        ids << each.id;
    return ids;
}

// The list is taken by value so that it lives in the coroutine's frame during the wait. The clock
// is a reference and has to outlive the task.
QCoro::Task<QList<ArticleModel>> articlesAfter(Clock &clock, std::chrono::milliseconds wait, QList<ArticleModel> list)
{
    co_await clock.delay(wait);
    co_return list;
}

// The unreachable co_return makes this a coroutine. The exception is therefore kept in the task
// and appears when it is awaited, as with a real failed request, and not at the call.
QCoro::Task<QList<ArticleModel>> failingList()
{
    throw std::runtime_error("Failed to fetch articles: 500");
    co_return {};
}

// Scripted sources over a fake clock that note what they were asked.
struct RelatedFixture : testing::Test {
    FakeClock clock {1'700'000'000'000};
    QList<ArticleModel> nextToRead;
    std::optional<QList<ArticleModel>> listed; // none: the list request fails
    HomeSnapshotData preview;
    QStringList preferred;
    std::vector<QString> nextToReadAsked;
    std::vector<int> listTakes;
    int changes = 0;

    // The callbacks hold the fixture, not copies of its fields, so a test may change the scripted
    // lists after the sources are made. The fixture must outlive them.
    RelatedArticles::Sources sources()
    {
        RelatedArticles::Sources made;
        made.nextToRead = [this](QString id) {
            nextToReadAsked.push_back(id);
            return articlesAfter(clock, 10ms, nextToRead);
        };
        made.articles = [this](int take) {
            listTakes.push_back(take);
            return listed ? articlesAfter(clock, 10ms, *listed) : failingList();
        };
        made.loadInterests = []() -> QCoro::Task<> { co_return; };
        made.homePreview = [this] {
            // The snapshot is passed as a parameter and so copied into the coroutine's frame. A
            // capture would belong to the temporary lambda, which is gone once the task is
            // returned.
            return [](HomeSnapshotData data) -> QCoro::Task<HomeSnapshotData> { co_return data; }(preview);
        };
        made.preferredIds = [this](const QList<ArticleModel> &) { return preferred; };
        return made;
    }

    // Each call uses a fresh search object, so no state carries over between rows. The result is
    // copied out before that object is destroyed.
    RelatedArticlesState search(const ArticleModel &open)
    {
        RelatedArticles related(sources(), [this] { ++changes; });
        runTask(clock, related.load(open));
        return related.state();
    }
};

TEST_F(RelatedFixture, RecommendationsOfTheSameFamilyComeFirstAndTheListTopsThemUp)
{
    const ArticleModel open = article(u"a"_s, u"HISTORY"_s);
    // Three recommendations fill the places, and the list is never asked. With two, one place is
    // left for "best", which shares the category, ahead of "plain". In the last row the story is
    // removed first, so three recommendations count as two and the list is needed.
    const struct {
        const char *name;
        QList<ArticleModel> recommended;
        QStringList shown;
        std::vector<int> takes;
    } rows[] = {
        {"threeNeedNoList", {article(u"r1"_s), article(u"r2"_s), article(u"r3"_s)}, {u"r1"_s, u"r2"_s, u"r3"_s}, {}},
        {"twoToppedUpByTheBestScored", {article(u"r1"_s), article(u"r2"_s)}, {u"r1"_s, u"r2"_s, u"best"_s}, {120}},
        {"otherFamilyDroppedBeforeCounting", {article(u"r1"_s), story(u"s1"_s), article(u"r2"_s)},
            {u"r1"_s, u"r2"_s, u"best"_s}, {120}},
    };
    // The open article and the recommended ones score highest, but neither may come back from the list.
    listed = QList<ArticleModel> {article(u"a"_s, u"HISTORY"_s), article(u"r1"_s, u"HISTORY"_s), article(u"plain"_s),
        article(u"best"_s, u"HISTORY"_s), story(u"s2"_s)};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        nextToRead = row.recommended;
        // The fixture is shared by the rows, so the record of list requests has to start empty for
        // each.
        listTakes.clear();
        const RelatedArticlesState state = search(open);
        EXPECT_EQ(idsOf(state.articles), row.shown);
        EXPECT_EQ(listTakes, row.takes);
        EXPECT_FALSE(state.isLoading);
        EXPECT_FALSE(state.message.has_value());
    }
}

TEST_F(RelatedFixture, MessagesTellNothingFoundFromLoadingFailed)
{
    // The text depends on whether the recommendations failed, not on how the search ended. In the
    // first row they answer with nothing and the list holds only a story, so nothing was found. In
    // the second the list answers too, but the earlier failure still decides the message.
    const struct {
        const char *name;
        bool recommendationsFail;
        std::optional<QList<ArticleModel>> listed;
        QString message;
    } rows[] = {
        {"firstWayFindsNothing", false, QList<ArticleModel> {story(u"s"_s)}, u"Ұқсас мақала табылмады"_s},
        {"secondWayFindsNothing", true, QList<ArticleModel> {}, u"Ұқсас мақалаларды жүктеу мүмкін болмады"_s},
        {"everyWayFails", true, std::nullopt, u"Ұқсас мақалаларды жүктеу мүмкін болмады"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        listed = row.listed;
        RelatedArticles::Sources scripted = sources();
        if (row.recommendationsFail)
            scripted.nextToRead = [](QString) { return failingList(); };
        if (!row.listed)
            scripted.homePreview = []() -> QCoro::Task<HomeSnapshotData> {
                // The co_return after the throw makes the lambda a coroutine, so the failure
                // arrives through the task.
                throw std::runtime_error("snapshot unreadable");
                co_return {};
            };
        // No change callback is given here, so the search has to work without one.
        RelatedArticles related(scripted);
        runTask(clock, related.load(article(u"a"_s)));
        EXPECT_TRUE(related.state().articles.isEmpty());
        EXPECT_FALSE(related.state().isLoading);
        EXPECT_EQ(related.state().message, row.message);
    }
}

TEST_F(RelatedFixture, AnAnswerForAPreviousArticleIsDropped)
{
    RelatedArticles::Sources scripted = sources();
    // The first article's recommendations arrive after the second's.
    scripted.nextToRead = [this](QString id) {
        return id == u"a"_s ? articlesAfter(clock, 20ms, {article(u"r1"_s), article(u"r2"_s), article(u"r3"_s)})
                            : articlesAfter(clock, 10ms, {article(u"q1"_s), article(u"q2"_s), article(u"q3"_s)});
    };
    RelatedArticles related(scripted, [this] { ++changes; });
    // Both loads are started before either is awaited, so that they overlap. The answer for b
    // comes at 10 ms and the one for a at 20 ms, when a is no longer the current article.
    const auto both = [](RelatedArticles &related) -> QCoro::Task<> {
        QCoro::Task<> first = related.load(article(u"a"_s));
        QCoro::Task<> second = related.load(article(u"b"_s));
        co_await std::move(first);
        co_await std::move(second);
    };
    runTask(clock, both(related));
    EXPECT_EQ(related.state().articleId, u"b"_s);
    EXPECT_EQ(idsOf(related.state().articles), (QStringList {u"q1"_s, u"q2"_s, u"q3"_s}));
    EXPECT_EQ(changes, 3) << "two starts and one answer";
}

TEST_F(RelatedFixture, ClosingTheReaderWhileSearchingDropsTheAnswer)
{
    nextToRead = {article(u"r1"_s)};
    listed = QList<ArticleModel> {article(u"c1"_s)};
    auto related = std::make_unique<RelatedArticles>(sources(), [this] { ++changes; });
    QCoro::Task<> searching = related->load(article(u"a"_s));
    // The search object is destroyed while its task waits for the recommendations. The task is
    // still run to its end and must not touch the object or report a change after that.
    related.reset();
    runTask(clock, std::move(searching));
    EXPECT_EQ(changes, 1) << "only the start was shown";
}

TEST_F(RelatedFixture, ABlankIdStartsNoSearch)
{
    const RelatedArticlesState state = search(article(u"  "_s));
    EXPECT_TRUE(nextToReadAsked.empty());
    // Not even a start is reported, so a listener sees no loading state for a blank identifier.
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(state.message.has_value());
}

TEST(RelatedArticleSelection, OrdersByScoreThenDateThenViewsAndSharingFirst)
{
    const ArticleModel open = article(u"a"_s, u"HISTORY"_s);
    ArticleModel special = article(u"special"_s, {}, u"2030-01-01T00:00:00Z"_s);
    special.isSpecial = true; // shares nothing, not even the special status: 0 points
    ArticleModel older = article(u"older"_s, {}, u"2024-01-01T00:00:00Z"_s);
    ArticleModel newer = article(u"newer"_s, {}, u"2025-01-01T00:00:00Z"_s);
    ArticleModel viewed = article(u"viewed"_s, {}, u"2024-01-01T00:00:00Z"_s);
    viewed.viewCount = 50;
    ArticleModel inactive = article(u"inactive"_s, u"HISTORY"_s);
    inactive.isActive = false;
    // The date cannot be read, which does not matter to the place of this article, because the
    // score is compared before the date.
    const ArticleModel undated = article(u"undated"_s, u"HISTORY"_s, u"not a date"_s);
    // One point without anything visible in common: neither article is special, and an equal
    // special status counts.
    EXPECT_EQ(RelatedArticles::similarity(open, older), 1);
    EXPECT_EQ(RelatedArticles::similarity(open, special), 0);
    EXPECT_EQ(RelatedArticles::similarity(open, undated), 25); // category 14, its token 10, special status 1
    // The inactive article and the open one are left out. "undated" leads with 25 points, then
    // come those with 1: "newer" by its date, and "viewed" ahead of "older" because the dates are
    // equal and it has 50 views. Three places are filled, so "older" and "special" drop out.
    EXPECT_EQ(idsOf(RelatedArticles::select(open, {special, older, inactive, newer, viewed, undated, open})),
        (QStringList {u"undated"_s, u"newer"_s, u"viewed"_s}));
    // An article with 0 points may fill a free place, but it stands behind one that shares
    // something, even with a date of 2030.
    EXPECT_EQ(idsOf(RelatedArticles::select(open, {special, older})), (QStringList {u"older"_s, u"special"_s}));
}

TEST(RelatedArticleSelection, ScoresEachSharedPart)
{
    // Padding and letter case differ between the two articles on purpose; category and type must
    // match all the same.
    ArticleModel open = article(u"a"_s, u" history "_s);
    open.articleType = u"Essay"_s;
    open.tags = u"abai, dala, tarih"_s;
    ArticleModel candidate = article(u"c"_s, u"HISTORY"_s);
    candidate.articleType = u"ESSAY"_s;
    candidate.tags = u"dala, tarih, basqa"_s;
    // category 14 + category token 10 + type 8 + type token 7 + two tags 6 + special status 1
    EXPECT_EQ(RelatedArticles::similarity(open, candidate), 46);
    EXPECT_EQ(RelatedArticles::countSharedTokens({}, {u"X"_s}), 0);
    // Repeats in the second list count each time: Y appears there twice and gives 2, while Z has
    // no partner in the first.
    EXPECT_EQ(RelatedArticles::countSharedTokens({u"X"_s, u"Y"_s}, {u"Y"_s, u"Z"_s, u"Y"_s}), 2);
}

TEST(RelatedArticleSelection, MergeKeepsRecommendedFirstWithoutTheOpenArticleOrRepeats)
{
    // The open identifier is trimmed before it is compared, so "a" is recognised and dropped. The
    // blank identifier and the second r1 go too, which leaves nothing to add after the
    // recommendations.
    EXPECT_EQ(idsOf(RelatedArticles::merge(u" a "_s, {article(u"r1"_s), article(u"s1"_s), article(u"s2"_s)},
                  {article(u"a"_s), article(u" "_s), article(u"r1"_s)})),
        (QStringList {u"r1"_s, u"s1"_s, u"s2"_s}));
}

TEST(RelatedArticleSelection, MetaLineNamesCategoryAndTypeElseTwoTags)
{
    ArticleModel named = article(u"a"_s);
    named.categoryName = u" Тарих "_s;
    named.articleType = u"Эссе"_s;
    ArticleModel tagged = article(u"b"_s);
    tagged.tags = u"abai, dala, tarih"_s;
    EXPECT_EQ(RelatedArticles::meta(named), u"Тарих • Эссе"_s);
    // One separator means two parts: the third tag is left out.
    EXPECT_EQ(RelatedArticles::meta(tagged).count(u" • "_s), 1);
    EXPECT_EQ(RelatedArticles::meta(article(u"c"_s)), QString());
}

// Offline: the real article service against a stand-in that fails every list request.
class RelatedArticlesOffline : public testing::Test {
protected:
    // Static, because it is called from a member initialiser while the test object is still being
    // built.
    static ApiSettings settingsFor(const BackendStandIn &server)
    {
        ApiSettings settings;
        settings.primaryBaseUrl = server.url({}).toString();
        return settings;
    }

    // Declared before the session, since members are built in this order and the session needs the
    // server's address.
    BackendStandIn standIn;
    SessionStandIn session {settingsFor(standIn)};
};

TEST_F(RelatedArticlesOffline, BothListRequestsFailAndTheSnapshotRankedByInterestIsScored)
{
    standIn.route("GET", u"/api/Articles"_s, StandInAnswer::json("{}", 500));
    auto wire = std::make_unique<QtHttpClient>(standIn.clientOptions());
    // Taken before the client moves into the service. It stays valid because the source callback
    // shares ownership of that service until the test ends.
    QtHttpClient *client = wire.get();
    auto service = std::make_shared<ArticleService>(
        ArticleService::Context {{session.api, session.region, session.deviceIds, session.clock}, session.preferences,
            &session.tokens, nullptr, nullptr},
        nullptr, std::move(wire));
    RelatedArticles::Sources sources;
    sources.articles = [service](int take) { return service->fetchArticles(take, ArticleListQuery {}); };
    // One recommendation is too few, so the list is asked. When the list fails, r1 is not carried
    // over: the second way starts afresh, and the expected result lacks it.
    sources.nextToRead = [](QString) {
        return [](QList<ArticleModel> cached) -> QCoro::Task<QList<ArticleModel>> { co_return cached; }(
                                                  {article(u"r1"_s)});
    };
    sources.loadInterests = []() -> QCoro::Task<> { co_return; };
    HomeSnapshotData preview;
    preview.articles = {article(u"p1"_s), article(u"p2"_s), article(u"p3"_s), article(u"p4"_s, u"HISTORY"_s)};
    // The preview keeps stories in a list of their own, and this one must not turn up beside an
    // article of the other family.
    preview.storyArticles = {story(u"s1"_s)};
    sources.homePreview
        = [preview] { return [](HomeSnapshotData data) -> QCoro::Task<HomeSnapshotData> { co_return data; }(preview); };
    // Only p3 is named as preferred. That decides the order among equal scores, but does not lift
    // p3 above an article with more points.
    sources.preferredIds = [](const QList<ArticleModel> &) { return QStringList {u"p3"_s}; };
    RelatedArticles related(sources);

    RunTaskOptions options;
    // The service runs on real network requests here, so the fake clock has to wait while one is
    // active.
    options.outsideWorkPending = [client] { return client->activeRequestCount() > 0; };
    runTask(session.clock, related.load(article(u"a"_s, u"HISTORY"_s)), options);

    // p4 scores 25; the others score 1 each and keep the interest order: p3 first.
    EXPECT_EQ(idsOf(related.state().articles), (QStringList {u"p4"_s, u"p3"_s, u"p1"_s}));
    const std::vector<StandInRequest> lists = standIn.requests("GET", u"/api/Articles"_s);
    // One request comes from topping up the recommendation and one from the second way, both with
    // the same count of 120.
    ASSERT_EQ(lists.size(), 2u);
    for (const StandInRequest &request : lists)
        EXPECT_EQ(request.queryValue(u"take"_s), u"120"_s);
}

} // namespace relatedArticlesTest
