#include "app/controllers/home/home_discovery_actions.h"
#include "app/controllers/home/home_discovery_sources.h"
#include "app/controllers/home/home_network_issue_report.h"
#include "app/screens/books/book_downloading_animation_screen.h"
#include "app/screens/home/home_page.h"
#include "app/screens/home/home_search_screen.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/articles/article_service.h"
#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_remote_api.h"
#include "app/services/books/book_repository.h"
#include "app/services/books/book_service.h"
#include "app/services/courses/course_service.h"
#include "app/services/media/media_book_summary_service.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/shell/app_services.h"
#include "app/shell/pages/home_pages.h"
#include "app/theme/display_settings.h"
#include "app/widgets/home/home_search_result_tile.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/pending_screen_page.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace home_page_wiring_test {
namespace {

class PlainSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

// The home page as the program builds it: the process's home and discovery sources and the navigator's
// destinations, over an owner whose services talk to a fake wire, and the shipped offline snapshots.
QCoro::Task<std::optional<QString>> noSupportFolder()
{
    co_return std::nullopt;
}

// One course summary, given stored and fresh alike.
class OneSummary : public MediaBookSummaryService {
public:
    static MediaBookSummary summary()
    {
        Course course;
        course.courseId = u"c-1"_s;
        course.title = u"Абай жолы — кітапбаян"_s;
        course.isPublished = true;
        return MediaBookSummary(course);
    }
    QCoro::Task<QList<MediaBookSummary>> readCached() override { co_return QList {summary()}; }
    QCoro::Task<> load(OnList onList) override
    {
        onList({summary()});
        co_return;
    }
};

// No summaries: the page's own summaries service asks the real network, whose answer (a failed name lookup) comes
// in real time, sometimes after the settling below had already moved the fake clock to its end.
class NoSummaries : public MediaBookSummaryService {
public:
    QCoro::Task<QList<MediaBookSummary>> readCached() override { co_return QList<MediaBookSummary> {}; }
    QCoro::Task<> load(OnList onList) override
    {
        onList({});
        co_return;
    }
};

class HomePageWiring : public testing::Test, public SessionStandIn {
protected:
    HomePageWiring()
    {
        const RoutingHttpClient::Context routing {api, region, deviceIds, clock};
        users = std::shared_ptr<UserService>(userServiceOver(wire));
        owner.provide(users);
        owner.provide(std::make_shared<ArticleService>(
            ArticleService::Context {routing, preferences, &tokens, nullptr, nullptr}, users.get(), over()));
        interests = std::make_shared<HomeInterestService>(preferences, clock);
        owner.provide(interests);
        owner.provide(std::make_shared<RecommendationService>(
            RecommendationService::Context {routing, preferences, &tokens, users.get(), interests.get(), {}},
            chainOver(over())));
        journey = std::make_shared<ReaderJourneyService>(
            ReaderJourneyService::Context {routing, preferences, &tokens}, *users, chainOver(over()));
        owner.provide(journey);
        // No support folder: the shipped books are never placed, so a book hit is not on the device, whichever test
        // ran first in the process's library.
        owner.provide(std::make_shared<OfflineSnapshotService>(OfflineSnapshotService::Context {
            .clock = &clock, .preferences = preferences, .supportPath = &noSupportFolder}));
        owner.provide(std::make_shared<BookService>(BookService::Context {routing, preferences, &tokens}, over()));
        owner.provide(std::make_shared<BookRepository>(
            BookRepository::Context {.routing = routing, .preferences = preferences, .tokens = &tokens},
            BookRepository::Transports {over(), over(), over()}));
        owner.provide(std::make_shared<BookRemoteApi>(BookRemoteApi::Context {routing, &tokens}, over()));
        owner.provide(std::make_shared<CourseService>(CourseService::Context {routing, preferences, &tokens}, over()));
        owner.provide(std::make_shared<ArticleThumbnailCacheService>(
            ArticleThumbnailCacheService::Context {routing, &tokens, [this] { return support.path(); }},
            chainOver(over())));
        owner.provide(
            std::make_shared<AiAssistantService>(AiAssistantService::Context {routing}, chainOver(over()), *users));
        // The country is known, so the page's region check asks no outside service.
        NetworkRegionState &process = NetworkRegionState::process();
        process.countryCode = u"KZ"_s;
        process.detectedAtUtcMs = QDateTime::currentMSecsSinceEpoch();

        const ordered_json fresh = ordered_json::array(
            {{{"id", "fresh-1"}, {"title", "Жаңа мақала"}, {"createdAt", "2026-12-01T08:00:00Z"}}});
        wire.answer("GET", u"/api/Articles"_s, FakeHttpAnswer::json(QByteArray::fromStdString(fresh.dump())));
        DisplaySettings::provide(&navigator, &settings);
    }

    std::unique_ptr<HttpClient> over() { return std::make_unique<SharedHttpClient>(wire); }

    HomePage &mount(std::shared_ptr<MediaBookSummaryService> summaries = std::make_shared<NoSummaries>())
    {
        HomePage::Services services;
        services.home = [this, summaries] {
            HomePageController::Dependencies dependencies = homePages::homePageDependencies(owner);
            dependencies.rows.mediaBookSummaries = summaries;
            return dependencies;
        };
        services.discovery = [this] { return homePages::discoverySources(owner); };
        auto *page = new HomePage(clock, std::move(services));
        navigator.addWidget(page);
        navigator.resize(480, 900);
        navigator.show();
        return *page;
    }

    // Runs the page's queue on the fake clock until the condition holds; the clock moves only while no worker (the
    // pool's, the library's) is busy.
    void settle(std::function<bool()> until, int steps = 1200)
    {
        RunTaskOptions options;
        options.outsideWorkPending = [] { return BookLocalDb::instance().isBusy(); };
        runTask(clock, waitUntil(clock, std::move(until), steps), options);
    }

    static QCoro::Task<> waitUntil(FakeClock &clock, std::function<bool()> until, int steps)
    {
        for (int step = 0; step < steps && !until(); ++step)
            co_await clock.delay(50ms);
    }

    bool asked(const QString &path, const QString &queryPart = {}) const
    {
        for (const HttpRequest &request : wire.requests()) {
            if (request.url.path() == path && request.url.query().contains(queryPart))
                return true;
        }
        return false;
    }

    QTemporaryDir support;
    FakeHttpClient wire;
    std::shared_ptr<UserService> users;
    std::shared_ptr<ReaderJourneyService> journey;
    std::shared_ptr<HomeInterestService> interests;
    AppServices owner;
    PlainSettings settings;
    Navigator navigator;
};

// Fixed faults: the program's own wiring left the categories task empty, fed the network report neither the
// detected country nor the site origin, and let every row load's prefetch ask for a list of 100-120 articles.
TEST_F(HomePageWiring, TheRefreshAsksForCategoriesAndThePrefetchStaysOnTheShownRows)
{
    HomePage &page = mount();
    settle([this] { return asked(u"/api/BookCategory"_s); });
    EXPECT_TRUE(asked(u"/api/BookCategory"_s)) << "the refresh's categories task asks the server";

    settle([&page] { return page.networkReport().detectedCountryCode().has_value(); });
    EXPECT_EQ(page.networkReport().detectedCountryCode(), u"KZ"_s) << "the report takes the page's country";

    // The body prefetch runs last in the queue; its detail requests show that it ran.
    settle([this] { return asked(u"/api/Articles/fresh-1"_s); });
    EXPECT_TRUE(asked(u"/api/Articles/fresh-1"_s));
    EXPECT_FALSE(asked(u"/api/Articles"_s, u"take=100"_s));
    EXPECT_FALSE(asked(u"/api/Articles"_s, u"take=120"_s));
}

// Fixed faults: the search opened with an empty seed, so an article read past 90 % came back, and a book hit that
// is not on the device went to a stand-in page without the page's bookkeeping.
TEST_F(HomePageWiring, TheSearchStartsFromThePageAndABookHitOpensItsDownloadPage)
{
    runTask(clock,
        journey->recordLocalAction(u"open"_s, u"udhr-kk-01"_s, std::nullopt, ordered_json {{"readPercent", 95}}));
    HomePage &page = mount();
    settle([&page] { return !page.controller().hiddenHomeArticleIds().isEmpty(); });
    ASSERT_EQ(page.controller().hiddenHomeArticleIds(), QSet<QString> {u"udhr-kk-01"_s});

    QCoro::Task<> searching = page.discoveryActions().openUnifiedSearch();
    settle([this] { return qobject_cast<HomeSearchScreen *>(navigator.currentWidget()) != nullptr; }, 20);
    auto *search = qobject_cast<HomeSearchScreen *>(navigator.currentWidget());
    ASSERT_NE(search, nullptr);
    settle([search] { return !search->controller().isRefreshingCorpus(); });
    QStringList articleIds;
    for (const ArticleModel &article : *search->controller().catalog().articles)
        articleIds.append(article.id);
    EXPECT_TRUE(articleIds.contains(u"udhr-kk-02"_s));
    EXPECT_FALSE(articleIds.contains(u"udhr-kk-01"_s)) << "an article hidden from the home page stays hidden";

    search->field()->setText(u"Күн тәртібі"_s);
    HomeSearchResultTile *tile = nullptr;
    settle([&] { return (tile = search->findChild<HomeSearchResultTile *>(u"search-tile-zelmora-kun-tartibi"_s)); });
    ASSERT_NE(tile, nullptr);
    tile->entry().onTap();
    settle([this] { return dynamic_cast<BookDownloadingAnimationScreen *>(navigator.currentWidget()) != nullptr; });
    EXPECT_NE(dynamic_cast<BookDownloadingAnimationScreen *>(navigator.currentWidget()), nullptr);
    EXPECT_EQ(dynamic_cast<PendingScreenPage *>(navigator.currentWidget()), nullptr);
    // The page's bookkeeping: the open is tracked (a guest's only in the interest log).
    const std::string events = interests->eventsOf(HomeInterestService::kGuestOwner).dump();
    EXPECT_NE(events.find("zelmora-kun-tartibi"), std::string::npos) << events;

    while (navigator.count() > 1 && navigator.currentWidget() != &page)
        Navigator::closePage(navigator.currentWidget());
    settle([&searching] { return searching.isReady(); }, 40);
}

// Fixed fault: the page handed the discovery view the summaries' loading state but not the summaries, so the row
// said there were none while the media hub listed them.
TEST_F(HomePageWiring, TheBookSummaryRowShowsTheLoadedSummaries)
{
    HomePage &page = mount(std::make_shared<OneSummary>());
    settle([&page] { return !page.controller().mediaBookSummariesLoading(); });
    const QString cardName = u"home-summary-"_s + OneSummary::summary().id();
    QWidget *card = nullptr;
    settle([&] {
        QCoreApplication::processEvents();
        card = page.findChild<QWidget *>(cardName);
        return card != nullptr;
    });
    EXPECT_NE(card, nullptr) << "the row draws the loaded summary";
}

} // namespace
} // namespace home_page_wiring_test
