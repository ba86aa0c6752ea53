/*
 * Checks the special articles list: the size and place of its cards, the reload after an opened
 * article closes, and the reload button after a failed first page. The fixture's sources read page
 * and fails at the moment of each request and count requests in pagesAsked, so a test steers them
 * by setting these fields before open() or between two calls of settle(). Successful answers wait
 * on a fake clock and arrive when settle() moves it.
 */
#include "app/screens/articles/special_articles_screen.h"
#include "app/theme/display_settings.h"
#include "app/widgets/articles/special_article_card.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace special_articles_screen_test {
namespace {

class ListSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

// The delay and the value are taken by copy, so they live in the coroutine while it waits. The
// clock is a reference and has to outlive the task.
template<typename T>
QCoro::Task<T> later(Clock &clock, std::chrono::milliseconds delay, T value)
{
    QCoro::Task<> waiting = clock.delay(delay);
    co_await std::move(waiting);
    co_return value;
}

QCoro::Task<QList<ArticleModel>> failingPage()
{
    // The co_return below is never reached, yet it makes this function a coroutine. Without it the
    // exception would leave the call itself instead of reaching whoever awaits the task.
    throw std::runtime_error("Failed to fetch articles: 500");
    co_return {};
}

QCoro::Task<> nothingToDo()
{
    co_return;
}

ArticleModel story(const QString &id)
{
    return ArticleModel {.id = id, .title = u"Әңгіме "_s + id, .articleType = u"story"_s};
}

class SpecialArticlesScreenTest : public testing::Test {
protected:
    SpecialArticlesScreenTest()
    {
        DisplaySettings::provide(&navigator, &settings);
        navigator.addWidget(new QWidget);
        navigator.resize(400, 800);
        navigator.show();
    }

    SpecialArticlesState::Sources sources()
    {
        SpecialArticlesState::Sources sources;
        sources.fetchArticles = [this](int take, int skip, QString) {
            // Counted before the failure check, so failed requests count too.
            ++pagesAsked;
            if (fails)
                return failingPage();
            // A request with a skip other than 0 gets an empty list, so there is nothing beyond
            // the first page.
            return later(clock, 10ms, skip == 0 ? page.mid(0, take) : QList<ArticleModel> {});
        };
        // The empty snapshots arrive after 1 ms, ahead of the page at 10 ms, and add no articles
        // of their own.
        sources.readHomePreview = [this] { return later(clock, 1ms, HomeSnapshotData {}); };
        sources.readHomeSnapshot = [this] { return later(clock, 1ms, HomeSnapshotData {}); };
        sources.prefetch = [](int, QList<ArticleModel>, int) { return nothingToDo(); };
        return sources;
    }

    SpecialArticlesScreen *open(QList<ArticleModel> initial, SpecialArticlesScreen::ArticleOpener opener = {})
    {
        auto *screen = new SpecialArticlesScreen(sources(), std::move(initial), u"story"_s, std::move(opener));
        navigator.push(screen);
        screen->start();
        return screen;
    }
    // One second is far longer than the delays of 1, 10 and 30 ms used here, so a reload that
    // starts after an earlier answer also finishes within it.
    void settle() { runTask(clock, clock.delay(1s)); }

    // The clock and the settings are declared before navigator, so they still exist while it is
    // destroyed.
    FakeClock clock;
    ListSettings settings;
    Navigator navigator;
    QList<ArticleModel> page;
    bool fails = false;
    int pagesAsked = 0;
};

// Two margins of 16 and a gap of 12 leave 400 - 32 - 12 = 356 pixels, or 178 for each column. The
// second card starts at 16 + 178 + 12 = 206, and the third wraps to the next row at 16 + 261 + 12
// = 289.
TEST_F(SpecialArticlesScreenTest, A400PixelWideListHasTwoColumnsOf178By260Cells)
{
    page = {story(u"a"_s), story(u"b"_s), story(u"c"_s)};
    SpecialArticlesScreen *screen = open({});
    settle();
    // Asserted first because a scroll bar that took up room would narrow the viewport and change
    // the cell width.
    ASSERT_EQ(screen->list()->viewport()->width(), 400);
    auto *a = screen->findChild<SpecialArticleCard *>(u"special-article-a"_s);
    auto *b = screen->findChild<SpecialArticleCard *>(u"special-article-b"_s);
    auto *c = screen->findChild<SpecialArticleCard *>(u"special-article-c"_s);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->geometry(), QRect(16, 16, 178, 261));
    EXPECT_EQ(b->geometry(), QRect(16 + 178 + 12, 16, 178, 261));
    EXPECT_EQ(c->geometry().topLeft(), QPoint(16, 16 + 261 + 12));
    EXPECT_TRUE(screen->findChild<QWidget *>(u"special-article-thumb-a"_s));
    EXPECT_EQ(screen->findChild<ZazeText *>(u"special-articles-title"_s)->sourceText(), u"Әңгімелер"_s);
}

TEST_F(SpecialArticlesScreenTest, ClosingTheReaderReloadsTheFirstPageQuietly)
{
    page = {story(u"a"_s)};
    QString opened;
    FakeClock *fake = &clock;
    SpecialArticlesScreen *screen = open({story(u"a"_s)}, [&opened, fake](QWidget *, ArticleModel article) {
        opened = article.id;
        // The returned task stands for the open reader, which closes when the 30 ms are over.
        return fake->delay(30ms);
    });
    settle();
    // Taken after settling, so that requests made while opening are left out of the comparison.
    const int before = pagesAsked;
    bool indicator = false;
    // Samples the loading flag at each change and keeps a true value, so a brief indicator is
    // caught even if it has gone by the end.
    QObject::connect(&screen->state(), &SpecialArticlesState::changed,
        [&indicator, screen] { indicator = indicator || screen->state().isLoading(); });
    screen->findChild<SpecialArticleCard *>(u"special-article-a"_s)->press();
    settle();
    EXPECT_EQ(opened, u"a"_s);
    EXPECT_EQ(pagesAsked, before + 1);
    EXPECT_FALSE(indicator);
}

TEST_F(SpecialArticlesScreenTest, AFailedFirstPageOffersAReload)
{
    fails = true;
    SpecialArticlesScreen *screen = open({});
    settle();
    auto *message = screen->findChild<QLabel *>(u"special-articles-message"_s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), u"Мақалаларды жүктеу кезінде қате пайда болды"_s);
    // Both fields are changed before the click because the sources read them when the reload makes
    // its request.
    fails = false;
    page = {story(u"a"_s)};
    screen->findChild<QPushButton *>(u"special-articles-reload"_s)->click();
    settle();
    EXPECT_TRUE(screen->findChild<SpecialArticleCard *>(u"special-article-a"_s));
}

} // namespace
} // namespace special_articles_screen_test
