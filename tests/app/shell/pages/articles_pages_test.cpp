/*
 * Opens the article pages through NavigatorDestinations over real services whose HTTP traffic ends
 * in one fake client. The fixture builds the services, hands them to an AppServices owner and
 * scripts the answers for article a1. The tests then open pages, move the clock with runTask, and
 * judge the result by the page on top, the requests the wire has seen and what is left in the
 * preferences. Tasks have to be driven through runTask with the fixture's clock, or delays and
 * closings do not get their turn.
 */
#include "app/screens/articles/article_editor_screen.h"
#include "app/screens/articles/article_reader_screen.h"
#include "app/screens/articles/special_articles_screen.h"
#include "app/services/articles/article_offline_cache.h"
#include "app/services/articles/article_service.h"
#include "app/services/books/book_service.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/progress/daily_reading_goal_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/shell/app_services.h"
#include "app/shell/navigator_destinations.h"
#include "app/theme/display_settings.h"
#include "app/widgets/articles/related_articles_section.h"
#include "app/widgets/kit/navigator.h"
#include "tests/support/fake_article_reader_sources.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace articles_pages_test {
namespace {

// Fixed settings that count as loaded from the start, so no test has to store or load any before
// opening a page.
class PlainSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

// Token source for the reading goal service that finishes at once with no token, as for a reader
// who is not signed in.
QCoro::Task<std::optional<QString>> noToken()
{
    co_return std::nullopt;
}

// The article reader as the router opens it from its page maker, over an owner whose services talk to a fake wire.
class ArticleReaderWiring : public testing::Test, public SessionStandIn {
protected:
    // The order matters: users, articles and interests come first because later services take raw
    // pointers or references to them.
    ArticleReaderWiring()
    {
        const RoutingHttpClient::Context routing {api, region, deviceIds, clock};
        users = std::shared_ptr<UserService>(userServiceOver(wire));
        articles = std::make_shared<ArticleService>(
            ArticleService::Context {routing, preferences, &tokens, nullptr, nullptr}, users.get(), over());
        // Only a local variable here, yet its raw pointer goes to the recommendation service
        // below; the copy given to the owner is what keeps it alive after the constructor.
        auto interests = std::make_shared<HomeInterestService>(preferences, clock);
        owner.provide(users);
        owner.provide(articles);
        owner.provide(interests);
        owner.provide(std::make_shared<RecommendationService>(
            RecommendationService::Context {routing, preferences, &tokens, users.get(), interests.get(), {}},
            chainOver(over())));
        owner.provide(std::make_shared<ReaderJourneyService>(
            ReaderJourneyService::Context {routing, preferences, &tokens}, *users, chainOver(over())));
        owner.provide(std::make_shared<DailyReadingGoalService>(preferences, clock, noToken));
        owner.provide(std::make_shared<OfflineSnapshotService>(
            OfflineSnapshotService::Context {.clock = &clock, .preferences = preferences}));
        owner.provide(std::make_shared<BookService>(BookService::Context {routing, preferences, &tokens}, over()));

        // Differs from the article the tests open, which has one paragraph where this has two, so
        // the stored copy can be traced back to the wire by its title.
        const ordered_json remote {{"id", "a1"}, {"title", "Тақырып"},
            {"contentJson", fake_article_reader::paragraphs({u"Бірінші"_s, u"Екінші"_s}).toStdString()}};
        wire.answer("GET", u"/api/Articles/a1"_s, FakeHttpAnswer::json(QByteArray::fromStdString(remote.dump())));
        wire.answer("POST", u"/api/Articles/a1/read"_s, FakeHttpAnswer::json("{}"));

        DisplaySettings::provide(&navigator, &settings);
        // Becomes widget 0, the opener the tests expect to return to.
        navigator.addWidget(new QWidget);
        // Sized and shown so that pages pushed into it are laid out in a real area.
        navigator.resize(420, 760);
        navigator.show();
    }

    // Makes a new client for each service, all sharing the one wire, so their requests can be
    // counted in one place.
    std::unique_ptr<HttpClient> over() { return std::make_unique<SharedHttpClient>(wire); }

    // Reads the progress straight from the stored cache index, without going through the article
    // service. An index of {"a1":{"lastReadPercent":40}} gives 40 for a1 and nothing for a2.
    std::optional<int> storedReadPercent(const QString &id) const
    {
        const std::optional<QString> index = preferences->getString(ArticleOfflineCache::kIndexKey);
        if (!index)
            return std::nullopt;
        // Parsing with exceptions off turns broken text into a discarded value; find() then
        // returns end(), so a damaged index reads as no progress.
        const ordered_json root = ordered_json::parse(index->toStdString(), nullptr, false);
        const auto entry = root.find(id.toStdString());
        if (entry == root.end() || !entry->contains("lastReadPercent"))
            return std::nullopt;
        return (*entry)["lastReadPercent"].get<int>();
    }

    // Declared first and so destroyed last, after the services whose clients refer to it.
    FakeHttpClient wire;
    std::shared_ptr<UserService> users;
    std::shared_ptr<ArticleService> articles;
    AppServices owner;
    PlainSettings settings;
    // Declared last and so destroyed first, taking any open page down while the services and
    // settings still exist.
    Navigator navigator;
};

// Leaving once crashed: the leave snapshot wrote through an article service the reader had already destroyed.
TEST_F(ArticleReaderWiring, LeavingAfterSixSecondsRecordsTheProgressOnTheOwnersArticleService)
{
    NavigatorDestinations destinations(navigator.currentWidget(), clock);
    QCoro::Task<> reading = destinations.openArticle(
        fake_article_reader::article(u"a1"_s, fake_article_reader::paragraphs({u"Бірінші"_s})));
    // Read before the clock moves: the open call runs up to its first wait at once, and must have
    // pushed the page by then.
    auto *screen = qobject_cast<ArticleReaderScreen *>(navigator.currentWidget());
    ASSERT_NE(screen, nullptr);
    runTask(clock, clock.delay(6s));
    // The article is fetched once in those six seconds, not again and again.
    EXPECT_EQ(wire.requests("GET", u"/api/Articles/a1"_s).size(), 1u);

    // Leaves as a back action would; the page has to agree to close.
    ASSERT_TRUE(navigator.maybePop());
    // Returns once the opener's task has finished, which needs the page to be gone.
    runTask(clock, std::move(reading));
    runTask(clock, clock.delay(1s)); // the snapshot runs on after the page is gone
    EXPECT_EQ(navigator.currentWidget(), navigator.widget(0));
    // Asks only that some percentage was stored; its value depends on the layout and is not fixed
    // here.
    EXPECT_TRUE(storedReadPercent(u"a1"_s).has_value());
    // The owner's service is still open for the next reader.
    const std::optional<ArticleModel> cached = runTask(clock, articles->loadCachedArticle(u"a1"_s));
    ASSERT_TRUE(cached);
    // This title is the one in the wire's answer, so the fetched article reached the cache.
    EXPECT_EQ(cached->title, u"Тақырып"_s);
}

// The router's article pages each open over the owner's services (their lists come off the owner's wire, never a
// chain of their own) and close back to the page that opened them.
TEST_F(ArticleReaderWiring, TheArticlePagesOpenOverTheOwnersServicesAndCloseBackToTheOpener)
{
    const struct {
        const char *name;
        std::function<QCoro::Task<>(Destinations &)> open;
        std::function<bool(QWidget *)> isPage;
        // Asks for the article list on opening (the reader's related articles, the family's first page).
        bool readsList;
    } rows[] = {
        {"reader",
            [](Destinations &to) {
                return to.openArticle(
                    fake_article_reader::article(u"a1"_s, fake_article_reader::paragraphs({u"Бірінші"_s})));
            },
            [](QWidget *top) {
                auto *page = qobject_cast<ArticleReaderScreen *>(top);
                return page && page->findChild<RelatedArticlesSection *>() != nullptr;
            },
            true},
        {"family", [](Destinations &to) { return to.openSpecialArticles(ArticleModel::kStoryFamily, {}); },
            [](QWidget *top) {
                auto *page = qobject_cast<SpecialArticlesScreen *>(top);
                return page && page->state().family() == ArticleModel::kStoryFamily;
            },
            true},
        {"editor", [](Destinations &to) { return to.openArticleEditor(); },
            [](QWidget *top) { return qobject_cast<ArticleEditorScreen *>(top) != nullptr; }, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The wire keeps the requests of earlier rows, so the count is compared with this one: if
        // the reader row leaves 1 list request, the family row must bring it to 2 or more.
        const size_t listsBefore = wire.requests("GET", u"/api/Articles"_s).size();
        NavigatorDestinations destinations(navigator.widget(0), clock);
        QCoro::Task<> opening = row.open(destinations);
        // Gives the page time to send its list request before the wire is checked.
        runTask(clock, clock.delay(1s));
        QWidget *top = navigator.currentWidget();
        EXPECT_TRUE(row.isPage(top));
        EXPECT_FALSE(opening.isReady()); // the opener waits for the page
        // A false flag leaves the requests unchecked; it does not claim that the page asks for
        // nothing.
        if (row.readsList)
            EXPECT_GT(wire.requests("GET", u"/api/Articles"_s).size(), listsBefore);
        Navigator::closePage(top);
        // The task is moved away here, so its state cannot be asked afterwards; runTask coming
        // back is the proof that it finished.
        runTask(clock, std::move(opening));
        EXPECT_EQ(navigator.currentWidget(), navigator.widget(0));
    }
}

} // namespace
} // namespace articles_pages_test
