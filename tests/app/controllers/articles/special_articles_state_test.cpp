/*
 * Runs SpecialArticlesState against scripted sources on a fake clock and checks which pages it
 * asks for, in what order articles are shown and when errors appear. The sources all share one
 * Server, which a test fills before or between loads and which records each request. The offline
 * preview answers after 1 ms and a network page after 10 ms, so cached articles can show before
 * the network replies. Tests let this time pass with settle(), or stop in between to catch a load
 * that is still under way.
 */
#include "app/controllers/articles/special_articles_state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace special_articles_state_test {
namespace {

// The value is worked out by the caller and kept in the coroutine, so an answer is fixed when the
// request is made, not when the delay ends.
template<typename T>
QCoro::Task<T> later(Clock &clock, std::chrono::milliseconds delay, T value)
{
    QCoro::Task<> waiting = clock.delay(delay);
    co_await std::move(waiting);
    co_return value;
}

QCoro::Task<QList<ArticleModel>> failing()
{
    throw std::runtime_error("Failed to fetch articles: 500");
    // Never reached, but it makes the function a coroutine. The exception is therefore kept in the
    // task and rises where the task is awaited; without this line it would be thrown from the call
    // itself.
    co_return {};
}

QCoro::Task<> nothing()
{
    co_return;
}

ArticleModel story(const QString &id, int day, bool special = false)
{
    // The day is padded to two digits, so day 5 gives 2025-01-05. Pass 1 to 31 to keep the date
    // valid.
    return ArticleModel {.id = id,
        .title = u"Әңгіме "_s + id,
        .articleType = u"story"_s,
        .isSpecial = special,
        .publishedAt = QStringLiteral("2025-01-%1T10:00:00Z").arg(day, 2, 10, QLatin1Char('0'))};
}

QStringList idsOf(const QList<ArticleModel> &articles)
{
    QStringList ids;
    for (const ArticleModel &article : articles)
        ids << article.id;
    return ids;
}

// Held by shared pointer in the test and in the source callbacks, so a request that outlives its
// state still finds it.
struct Server {
    // Answers a page from take and skip; none: an empty page.
    std::function<QList<ArticleModel>(int take, int skip)> page;
    bool fails = false;
    QList<std::pair<int, int>> asked;
    QStringList types;
    HomeSnapshotData preview;
    QStringList localRecommended;
};

SpecialArticlesState::Sources sourcesFor(Clock &clock, std::shared_ptr<Server> server)
{
    SpecialArticlesState::Sources sources;
    sources.fetchArticles = [&clock, server](int take, int skip, QString type) {
        // Logged before the failure check, so failed requests are recorded too.
        server->asked << std::pair {take, skip};
        server->types << type;
        if (server->fails)
            return failing();
        return later(clock, 10ms, server->page ? server->page(take, skip) : QList<ArticleModel> {});
    };
    sources.readHomePreview = [&clock, server] { return later(clock, 1ms, server->preview); };
    // The home snapshot stays empty, so what a test sees from offline data comes from the preview.
    sources.readHomeSnapshot = [&clock] { return later(clock, 1ms, HomeSnapshotData {}); };
    sources.ensureInterestLoaded = [] { return nothing(); };
    sources.localRecommendedArticleIds = [server](const QList<ArticleModel> &) { return server->localRecommended; };
    sources.prefetch = [](int, QList<ArticleModel>, int) { return nothing(); };
    sources.dispose = [] {};
    return sources;
}

// The ids run on from the given start, so pages with separate ranges do not overlap. The day is 1
// + n % 28: s27 gets day 28 and s28 starts again at day 1, which keeps each date inside January.
QList<ArticleModel> numberedStories(int from, int count)
{
    QList<ArticleModel> page;
    for (int i = 0; i < count; ++i)
        page << story(QStringLiteral("s%1").arg(from + i), 1 + (from + i) % 28);
    return page;
}

class SpecialArticlesStateTest : public testing::Test {
protected:
    // The fake answers still waiting on the fake clock end here, so no coroutine outlives the test.
    ~SpecialArticlesStateTest() override
    {
        for (int step = 0; step < 100 && clock.advanceToNextTimer(); ++step) { }
    }
    std::unique_ptr<SpecialArticlesState> open(QList<ArticleModel> initial, const QString &family)
    {
        auto state = std::make_unique<SpecialArticlesState>(sourcesFor(clock, server), std::move(initial), family);
        state->start();
        return state;
    }
    // Ten seconds are far beyond the delays of the fake sources, so a whole chain of pages can
    // finish.
    void settle() { runTask(clock, clock.delay(10s)); }

    FakeClock clock;
    std::shared_ptr<Server> server = std::make_shared<Server>();
};

// The special story c comes first in spite of its day 3; the others follow newest first, with days
// 5, 4, 2 and 1. After 15 ms the first page of 16 has joined the 5 given stories, which makes 21,
// and isLoading() was not true in any change signal.
TEST_F(SpecialArticlesStateTest, HandedOverStoriesShowAtOnceSpecialOnesFirstThenTheFirstPageMergesQuietly)
{
    server->page = [](int, int) { return numberedStories(100, 16); };
    auto state = open(
        {story(u"a"_s, 1), story(u"b"_s, 5), story(u"c"_s, 3, true), story(u"d"_s, 4), story(u"e"_s, 2)}, u"story"_s);
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(idsOf(state->displayArticles()), (QStringList {u"c"_s, u"b"_s, u"d"_s, u"e"_s, u"a"_s}));
    bool indicatorShown = false;
    QObject::connect(state.get(), &SpecialArticlesState::changed,
        [&indicatorShown, &state] { indicatorShown = indicatorShown || state->isLoading(); });
    runTask(clock, clock.delay(15ms));
    EXPECT_FALSE(indicatorShown);
    EXPECT_EQ(state->allArticles().size(), 21);
    EXPECT_EQ(server->asked.value(0), (std::pair {16, 0}));
    EXPECT_EQ(server->types.value(0), u"story"_s);
    EXPECT_EQ(state->screenTitle(), u"Әңгімелер"_s);
}

// The skip is the number of articles already held: 16, then 56, 96, 136 and 176. The last request
// shrinks to 24, because 176 + 24 = 200.
TEST_F(SpecialArticlesStateTest, FurtherPagesOf40StopAt200)
{
    server->page = [](int take, int skip) { return numberedStories(skip, take); };
    auto state = open({}, u"story"_s);
    settle();
    EXPECT_EQ(
        server->asked, (QList<std::pair<int, int>> {{16, 0}, {40, 16}, {40, 56}, {40, 96}, {40, 136}, {24, 176}}));
    EXPECT_EQ(state->allArticles().size(), 200);
    EXPECT_FALSE(state->isLoadingMore());
}

// The server repeats s0 to s15 whatever the skip is. The second answer adds nothing, and going on
// would ask for the same articles again.
TEST_F(SpecialArticlesStateTest, APageWithNoNewArticleStopsTheLoading)
{
    server->page = [](int, int) { return numberedStories(0, 16); };
    auto state = open({}, u"story"_s);
    settle();
    EXPECT_EQ(server->asked.size(), 2);
    EXPECT_EQ(state->allArticles().size(), 16);
}

// The article without a type belongs to the general family and is kept, while the story in the
// same answer is filtered out.
TEST_F(SpecialArticlesStateTest, AnUnknownFamilyListsGeneralArticlesUnderMaqalalar)
{
    server->page = [](int, int) {
        return QList<ArticleModel> {ArticleModel {.id = u"g"_s, .title = u"Жалпы"_s}, story(u"s"_s, 1)};
    };
    auto state = open({}, u"белгісіз түр"_s);
    settle();
    EXPECT_EQ(state->family(), u"general"_s);
    EXPECT_EQ(state->screenTitle(), u"Мақалалар"_s);
    EXPECT_EQ(idsOf(state->displayArticles()), QStringList {u"g"_s});
}

TEST_F(SpecialArticlesStateTest, AFailedFirstPageWithNothingShownGivesTheErrorElseStaysSilent)
{
    server->fails = true;
    auto empty = open({}, u"story"_s);
    settle();
    EXPECT_FALSE(empty->isLoading());
    EXPECT_EQ(empty->errorMessage(), u"Мақалаларды жүктеу кезінде қате пайда болды"_s);

    auto shown = open({story(u"a"_s, 1)}, u"story"_s);
    settle();
    EXPECT_FALSE(shown->errorMessage());
    EXPECT_EQ(idsOf(shown->displayArticles()), QStringList {u"a"_s});
}

// By date the order is a, b, c, d. The first two places are fixed, and in the rest the recommended
// d moves ahead of c. The network fails here, but no error is shown because the preview has filled
// the list.
TEST_F(SpecialArticlesStateTest, TheOfflinePreviewFillsTheListAndItsRecommendationsOrderAllButTheFirstTwo)
{
    server->preview.storyArticles = {story(u"a"_s, 9), story(u"b"_s, 8), story(u"c"_s, 7), story(u"d"_s, 6)};
    server->preview.recommendedArticleIds = {u"d"_s};
    server->fails = true;
    auto state = open({}, u"story"_s);
    settle();
    EXPECT_EQ(idsOf(state->displayArticles()), (QStringList {u"a"_s, u"b"_s, u"d"_s, u"c"_s}));
    EXPECT_FALSE(state->errorMessage());

    // Two articles keep the date order whatever is recommended.
    server->preview.storyArticles = {story(u"a"_s, 9), story(u"b"_s, 8)};
    server->preview.recommendedArticleIds = {u"b"_s};
    auto two = open({}, u"story"_s);
    settle();
    EXPECT_EQ(idsOf(two->displayArticles()), (QStringList {u"a"_s, u"b"_s}));
}

TEST_F(SpecialArticlesStateTest, ANewerLoadOrDisposalDropsAnOlderAnswer)
{
    int calls = 0;
    // Each request gets ids of its own hundred, so the ids show which answer was used: s100 and
    // s101 for the first, s200 and s201 for the newer.
    server->page = [&calls](int, int) { return numberedStories(100 * ++calls, 2); };
    auto state = open({story(u"a"_s, 1)}, u"story"_s);
    runTask(clock, clock.delay(2ms)); // the first page is asked for
    QCoro::Task<> newer = state->loadFromNetwork(false);
    runTask(clock, std::move(newer));
    settle();
    EXPECT_EQ(idsOf(state->allArticles()).filter(u"s1"_s).size(), 0); // the first answer was dropped
    // The given story and the two from the newer load.
    EXPECT_EQ(state->allArticles().size(), 3);

    auto closed = open({story(u"a"_s, 1)}, u"story"_s);
    runTask(clock, clock.delay(2ms));
    // The first page has been asked for but not answered. Its late arrival must leave the list
    // with the one given story.
    closed->dispose();
    settle();
    EXPECT_EQ(closed->allArticles().size(), 1);
}

// A width of 178 gives a picture of 178 * 9 / 16 = 100.125, and 160 is left for the text. At a
// width of 20 there is no room for a cell, so its width stops at 0 and just the 160 remains.
TEST(SpecialArticlesGrid, CellsHoldASixteenByNinePictureAndTwoTextBlocks)
{
    EXPECT_EQ(SpecialArticlesState::cellSize(400), QSizeF(178, 260.125));
    EXPECT_EQ(SpecialArticlesState::cellSize(20), QSizeF(0, 160));
}

} // namespace
} // namespace special_articles_state_test
