/*
 * Runs the home page's openers against recorded destinations and a fake clock, checking which page
 * opens, with what data, and what happens after it closes. Each recorded page notes its name at
 * once and then takes one second of fake time, which gives a test room to act while the page is
 * still open. Hooks in the fixture write to counters and lists, so a test compares plain strings
 * such as "a1:home_open". Tests use runTask() to see an opener through to its return step, or keep
 * the task to look at the state in between.
 */
#include "app/controllers/home/home_article_feed.h"
#include "app/controllers/home/home_discovery_actions.h"
#include "app/controllers/home/home_page_controller.h"
#include "app/controllers/navigation/destinations.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace home_discovery_actions_test {
namespace {

// Records what was opened and how; each screen closes after a second.
struct ActionDestinations : Destinations {
    FakeClock &clock;
    QStringList opened;
    std::optional<BookshelfOpening> shelf;
    std::optional<BookModel> book;
    explicit ActionDestinations(FakeClock &clock)
        : clock(clock)
    {
    }
    // The name is recorded before the first wait, so it can be read as soon as an opener has
    // reached its page, even if the task is not finished.
    QCoro::Task<> open(QString what)
    {
        opened.append(what);
        co_await clock.delay(1s);
    }
    QCoro::Task<> openBookReader(BookModel model) override
    {
        // Only the latest model is kept; a later book opening replaces it.
        book = model;
        return open(u"reader"_s);
    }
    QCoro::Task<> openBookDownload(BookModel model) override
    {
        book = model;
        return open(u"download"_s);
    }
    QCoro::Task<> openSupportInbox() override { return open(u"inbox"_s); }
    QCoro::Task<> openSupportChat(std::optional<QString>) override { return open(u"chat"_s); }
    QCoro::Task<> openArticleEditor() override { return open(u"editor"_s); }
    QCoro::Task<> openBookshelf(BookshelfOpening opening) override
    {
        shelf = opening;
        // A shelf without a title is recorded as "bookshelf:all", which is how the catalog shows
        // up in the table below.
        return open(u"bookshelf:"_s + opening.title.value_or(u"all"_s));
    }
    QCoro::Task<> openArticle(ArticleModel article) override { return open(u"article:"_s + article.id); }
    QCoro::Task<> openSpecialArticles(QString family, QList<ArticleModel> initial) override
    {
        special = initial;
        return open(u"articles:"_s + family);
    }
    QCoro::Task<> openAuthorProfile(QString name) override { return open(u"author:"_s + name); }
    QCoro::Task<> openUnifiedSearch(UnifiedSearchOpening opening) override
    {
        search = opening;
        return open(u"search"_s);
    }
    QList<ArticleModel> special;
    std::optional<UnifiedSearchOpening> search;
};

// Sets only the id, leaving the downloaded flag and progress to be filled from the fixture's
// hooks.
BookModel book(QString id)
{
    BookModel model;
    model.id = std::move(id);
    return model;
}

// The hooks capture this, so a fixture must stay where it was built. Members are destroyed in
// reverse order: actions goes before the controller it refers to, and both go before destinations
// and clock.
struct Fixture {
    FakeClock clock;
    ActionDestinations destinations {clock};
    int continueLoads = 0;
    QStringList tracked;
    QStringList trackedBooks;
    QStringList local;
    std::unique_ptr<HomePageController> controller;
    std::unique_ptr<HomeDiscoveryActions> actions;

    Fixture()
    {
        HomePageController::Dependencies deps;
        deps.destinations = &destinations;
        // The one hidden article; the search test expects this id among the hidden ones it is
        // handed.
        deps.rows.loadHiddenArticleIds = []() -> QCoro::Task<QSet<QString>> { co_return QSet<QString> {u"read"_s}; };
        deps.account.trackBookOpen = [this](BookModel model, QString source) -> QCoro::Task<> {
            trackedBooks.append(model.id + u':' + source);
            co_return;
        };
        controller = std::make_unique<HomePageController>(clock, std::move(deps));
        HomeDiscoveryActions::Hooks hooks;
        hooks.loadContinueBooks = [this] { ++continueLoads; };
        // Decides where a discovery book goes: "on-device" opens the reader, while another id such
        // as "remote" opens the download page.
        hooks.checkBookDownloaded = [](QString id) -> QCoro::Task<bool> { co_return id == u"on-device"_s; };
        hooks.readingProgress = [](QString) -> QCoro::Task<double> { co_return 0.25; };
        hooks.trackArticleOpen = [this](ArticleModel article, QString source) -> QCoro::Task<> {
            tracked.append(article.id + u':' + source);
            co_return;
        };
        // Ignores its arguments and returns whatever the test put in local, which is empty by
        // default.
        hooks.localRecommendedBookIds = [this](const auto &, const auto &) { return local; };
        actions = std::make_unique<HomeDiscoveryActions>(*controller, &destinations, std::move(hooks));
    }
};

TEST(HomeDiscoveryActions, EffectiveBookIdsKeepTheServerListUntilLocalIdsExist)
{
    const QStringList server {u" b1"_s, u""_s, u"b2"_s, u"b2"_s};
    // Without local ids the server list comes back untouched, with its padding, blank entry and
    // duplicate.
    EXPECT_EQ(HomeDiscoveryActions::effectiveRecommendedBookIds(server, {}), server);
    // With local ids the lists are merged, server first: " b1" is trimmed, "" is dropped, the
    // second "b2" is dropped, then "b3" is added and the local "b1" is skipped as already present.
    EXPECT_EQ(HomeDiscoveryActions::effectiveRecommendedBookIds(server, {u"b3"_s, u"b1"_s}),
        (QStringList {u"b1"_s, u"b2"_s, u"b3"_s}));
    Fixture fixture;
    // The member version takes the server list from the controller and the local one from the
    // hook, and cleans them the same way.
    fixture.controller->setRecommendedIds(server, {}, {});
    fixture.local = {u"b1"_s};
    EXPECT_EQ(fixture.actions->effectiveRecommendedBookIds(), (QStringList {u"b1"_s, u"b2"_s}));
}

// Every opener pushes its page and, once it is closed, runs its own return step.
TEST(HomeDiscoveryActions, EachOpenerPushesItsPageAndRunsItsReturnStep)
{
    // continueLoads is how often the continue-reading hook ran, and refreshes is whether a page
    // refresh is under way once the opener is done.
    const struct {
        const char *name;
        std::function<QCoro::Task<>(HomeDiscoveryActions &)> open;
        QString opened;
        int continueLoads;
        bool refreshes;
    } rows[] = {
        {"catalog", [](auto &a) { return a.openCatalog(); }, u"bookshelf:all"_s, 1, true},
        {"myBooks", [](auto &a) { return a.openMyBooks(); }, u"bookshelf:Менің кітаптарым"_s, 1, true},
        {"shelf",
            [](auto &a) {
                return a.openShelf(u"Әлем әдебиеті"_s, {BookCategory {.id = u"c1"_s}, BookCategory {.id = u"c2"_s}});
            },
            u"bookshelf:Әлем әдебиеті"_s, 1, true},
        {"allArticles", [](auto &a) { return a.openAllArticles(); }, u"articles:general"_s, 0, true},
        {"allStories", [](auto &a) { return a.openAllStories(); }, u"articles:story"_s, 0, true},
        {"article", [](auto &a) { return a.openArticle(ArticleModel {.id = u"a1"_s}); }, u"article:a1"_s, 0, true},
        {"search", [](auto &a) { return a.openUnifiedSearch(); }, u"search"_s, 1, false},
        {"author", [](auto &a) { return a.openAuthor(u"  Абай "_s); }, u"author:Абай"_s, 0, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row starts the counters at zero and leaves no refresh running
        // from the row before.
        Fixture fixture;
        runTask(fixture.clock, row.open(*fixture.actions));
        EXPECT_EQ(fixture.destinations.opened, QStringList {row.opened});
        EXPECT_EQ(fixture.continueLoads, row.continueLoads);
        // The opener starts the refresh without waiting for it to finish, so the flag is still set
        // when the run ends.
        EXPECT_EQ(fixture.controller->refreshInFlight(), row.refreshes);
        // Only the rows that open a bookshelf fill this; the others leave it empty.
        if (fixture.destinations.shelf) {
            EXPECT_FALSE(fixture.destinations.shelf->autoDownloadAll) << "the page never starts a bulk download";
        }
    }
}

// One fixture serves the whole test, so shelf, book and opened.last() always reflect the latest
// call.
TEST(HomeDiscoveryActions, OpenersKeepTheirDetails)
{
    Fixture fixture;
    runTask(fixture.clock,
        fixture.actions->openShelf(u"Қазақ әдебиеті"_s, {BookCategory {.id = u"c1"_s}, BookCategory {.id = u"c2"_s}}));
    ASSERT_TRUE(fixture.destinations.shelf);
    // The shelf gets the categories twice over, as a list and as a set of their ids.
    EXPECT_EQ(fixture.destinations.shelf->categoryIds, (QSet<QString> {u"c1"_s, u"c2"_s}));
    EXPECT_EQ(fixture.destinations.shelf->categories.size(), 2);

    runTask(fixture.clock, fixture.actions->openMyBooks());
    EXPECT_TRUE(fixture.destinations.shelf->downloadedOnly);
    // The shelf opened just before had two categories, so an empty list shows that this opening
    // brought its own.
    EXPECT_TRUE(fixture.destinations.shelf->categories.isEmpty());

    runTask(fixture.clock, fixture.actions->openArticle(ArticleModel {.id = u"a1"_s}));
    runTask(fixture.clock, fixture.actions->openArticle(ArticleModel {.id = u"a2"_s}, u"search"_s));
    // Without a source argument an article is tracked as "home_open"; a given source replaces it.
    EXPECT_EQ(fixture.tracked, (QStringList {u"a1:home_open"_s, u"a2:search"_s}));

    // A book reads its downloaded flag and progress first, then opens as the home's discovery.
    runTask(fixture.clock, fixture.actions->openDiscoveryBook(book(u"on-device"_s)));
    ASSERT_TRUE(fixture.destinations.book);
    EXPECT_TRUE(fixture.destinations.book->isDownloaded);
    EXPECT_DOUBLE_EQ(fixture.destinations.book->readingProgress, 0.25);
    EXPECT_EQ(fixture.destinations.opened.last(), u"reader"_s);
    runTask(fixture.clock, fixture.actions->openDiscoveryBook(book(u"remote"_s)));
    EXPECT_EQ(fixture.destinations.opened.last(), u"download"_s);

    // A blank author opens nothing.
    runTask(fixture.clock, fixture.actions->openAuthor(u"   "_s));
    // The last entry is still "download" from the remote book, so an author page opened by mistake
    // would show here.
    EXPECT_FALSE(fixture.destinations.opened.last().startsWith(u"author"_s));
}

// Fixed faults: the search opened with an empty seed (so articles read far enough came back) and its book hits
// went to a stand-in page without the page's bookkeeping; the special lists opened empty.
TEST(HomeDiscoveryActions, TheSearchAndTheListsStartFromThePagesRowsAndHitsOpenAsItsCardsDo)
{
    Fixture fixture;
    HomePageController &home = *fixture.controller;
    // Hidden ids have to be loaded before the search opens, because its opening carries the set as
    // it stands then.
    runTask(fixture.clock, home.articleFeed().loadHiddenHomeArticleIds());
    home.setArticleRows({ArticleModel {.id = u"g1"_s}}, {ArticleModel {.id = u"s1"_s}}, {ArticleModel {.id = u"c1"_s}});

    // Not run to its end yet: the search page stays open for a second of fake time, and its
    // opening is examined meanwhile.
    QCoro::Task<> searching = fixture.actions->openUnifiedSearch();
    ASSERT_TRUE(fixture.destinations.search);
    const UnifiedSearchOpening &search = *fixture.destinations.search;
    QStringList seeds;
    for (const ArticleModel &article : search.articles)
        seeds.append(article.id);
    // Sorted because only the set of seeds matters here, not the order in which the three rows are
    // joined.
    seeds.sort();
    EXPECT_EQ(seeds, (QStringList {u"c1"_s, u"g1"_s, u"s1"_s}));
    EXPECT_EQ(search.hiddenArticleIds, QSet<QString> {u"read"_s});
    ASSERT_TRUE(search.openBook && search.openArticle);

    // Both hits are opened while the search page is still open, as a user would do it.
    search.openBook(book(u"remote"_s));
    search.openArticle(ArticleModel {.id = u"a9"_s});
    // Five seconds is more than each page's one second, so the pages opened by the hits can close
    // as well.
    fixture.clock.advance(5s);
    runTask(fixture.clock, std::move(searching));
    QStringList opened = fixture.destinations.opened;
    opened.sort();
    EXPECT_EQ(opened, (QStringList {u"article:a9"_s, u"download"_s, u"search"_s}));
    // The book is not on the device, so its source names the download; the article hit gets the
    // same "home_open" as a card.
    EXPECT_EQ(fixture.trackedBooks, QStringList {u"remote:home_download_open"_s});
    EXPECT_EQ(fixture.tracked, QStringList {u"a9:home_open"_s});
    EXPECT_TRUE(fixture.destinations.book && !fixture.destinations.book->isDownloaded);

    // Each list starts from its own row only: stories get "s1" and general articles "g1", while
    // "c1" appears in neither.
    runTask(fixture.clock, fixture.actions->openAllStories());
    ASSERT_EQ(fixture.destinations.special.size(), 1);
    EXPECT_EQ(fixture.destinations.special.first().id, u"s1"_s);
    runTask(fixture.clock, fixture.actions->openAllArticles());
    ASSERT_EQ(fixture.destinations.special.size(), 1);
    EXPECT_EQ(fixture.destinations.special.first().id, u"g1"_s);
}

// In the table above openCatalog() ends with one continue load and a refresh. Here the controller
// is disposed while the shelf is still open, so the opener resumes after its second and must do
// neither.
TEST(HomeDiscoveryActions, NoReturnStepRunsOnceThePageIsGone)
{
    Fixture fixture;
    QCoro::Task<> opening = fixture.actions->openCatalog();
    fixture.controller->dispose();
    runTask(fixture.clock, std::move(opening));
    EXPECT_EQ(fixture.continueLoads, 0);
    EXPECT_FALSE(fixture.controller->refreshInFlight());
}

} // namespace
} // namespace home_discovery_actions_test
