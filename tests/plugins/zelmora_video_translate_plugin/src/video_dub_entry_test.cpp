/*
 * Checks that the dubbing tile opens its page through the destinations its factory supplies, and
 * that a failed opening ends in a snack bar message. The factory hands out a new forwarding object
 * on each call, so the count and the failure switch live in one object that the fixture keeps. The
 * snack bar clock is shared state, swapped for a fake one while a test runs.
 */
#include "app/controllers/navigation/destinations.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_entry.h"
#include "tests/support/fake_clock.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace video_dub_entry_test {
namespace {

// Counts the dubbing pages it is asked for; fails them when told.
struct DubDestinations : Destinations {
    int opened = 0;
    bool failOpening = false;
    QCoro::Task<> openBookReader(BookModel) override { co_return; }
    QCoro::Task<> openBookDownload(BookModel) override { co_return; }
    QCoro::Task<> openSupportInbox() override { co_return; }
    QCoro::Task<> openSupportChat(std::optional<QString>) override { co_return; }
    QCoro::Task<> openArticleEditor() override { co_return; }
    QCoro::Task<> openBookshelf(BookshelfOpening) override { co_return; }
    QCoro::Task<> openArticle(ArticleModel) override { co_return; }
    QCoro::Task<> openSpecialArticles(QString, QList<ArticleModel>) override { co_return; }
    QCoro::Task<> openAuthorProfile(QString) override { co_return; }
    QCoro::Task<> openVideoDub() override
    {
        // As this is a coroutine, the exception is held in the returned task and reaches the
        // caller when it awaits, not at the call.
        if (failOpening)
            throw std::runtime_error("no page");
        ++opened;
        co_return;
    }
};

// Passes the dubbing page on to the destinations the test keeps.
struct Forwarding : DubDestinations {
    explicit Forwarding(DubDestinations &target)
        : target(target)
    {
    }
    // Returns the target's own task, so the target's counter and switch apply and the copies
    // inherited here stay unused.
    QCoro::Task<> openVideoDub() override { return target.openVideoDub(); }
    DubDestinations &target;
};

class VideoDubEntryTest : public testing::Test {
protected:
    VideoDubEntryTest()
    {
        SnackBarHost::setClock(&clock);
        window.resize(400, 300);
    }
    // Runs before the members are destroyed, so the host never keeps a pointer to a dead clock.
    ~VideoDubEntryTest() override { SnackBarHost::setClock(&programClock()); }

    VideoDubEntry *tile()
    {
        return buildVideoDubEntry([this](QWidget *) { return std::make_unique<Forwarding>(pages); }, &window);
    }

    // Members are destroyed in reverse order, so the clock outlives the window and its children.
    FakeClock clock;
    QWidget window;
    DubDestinations pages;
};

TEST_F(VideoDubEntryTest, OpensTheDubbingPageThroughItsDestinations)
{
    VideoDubEntry *entry = tile();
    runTask(clock, entry->open());
    EXPECT_EQ(pages.opened, 1);
    EXPECT_FALSE(SnackBarHost::of(&window)->current());
}

TEST_F(VideoDubEntryTest, SaysSoWhenThePageCannotBeMade)
{
    pages.failOpening = true;
    VideoDubEntry *entry = tile();
    runTask(clock, entry->open());
    SnackBar *shown = SnackBarHost::of(&window)->current();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->content().message, u"Видео модулін ашу сәтсіз"_s);
    EXPECT_EQ(shown->content().duration, std::chrono::milliseconds(4000));
    // The throw comes before the increment, so a failed opening is not counted.
    EXPECT_EQ(pages.opened, 0);

    // A tile with no way to the window's pages says the same.
    QWidget alone;
    VideoDubEntry *orphan = buildVideoDubEntry({}, &alone);
    runTask(clock, orphan->open());
    EXPECT_TRUE(SnackBarHost::of(&alone)->current());
}

} // namespace
} // namespace video_dub_entry_test
