/*
 * Checks the part of the reader that follows scrolling, likes, sharing and leaving, with its
 * outputs replaced by fakes. The fixture joins the feature to a page before that page starts, then
 * tests act through the scroll bar, the floating bar or the window's state. Results are read from
 * the bar, the key-value store and the sink log, which the fixture shares by pointer and can still
 * read after the page is gone.
 */
#include "app/screens/articles/article_reader_progress_feature.h"
#include "app/screens/articles/article_reader_screen.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/startup/app_lifecycle_listener.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/theme/display_settings.h"
#include "app/widgets/articles/article_floating_bar.h"
#include "app/widgets/articles/article_share_sheet.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/pressable.h"
#include "tests/support/fake_article_reader_sinks.h"
#include "tests/support/fake_article_reader_sources.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_desktop_layers.h"
#include "tests/support/fake_session_lock_monitor.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace article_reader_progress_feature_test {
namespace {

using namespace fake_article_reader;

// Turns the other script on, which the tests see again as "zaze" in the record of a like and as
// tote=1 in the copied link.
class ZazeSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return true; }
    bool isLoaded() const override { return true; }
};

// A reader on a navigator with the feature over fake sinks, clipboard and desktop.
class ArticleReaderProgressFeatureTest : public testing::Test {
protected:
    ArticleReaderProgressFeatureTest()
    {
        DisplaySettings::provide(&navigator, &settings);
        navigator.addWidget(new QWidget);
        navigator.resize(420, 760);
        navigator.show();
        // Forty long paragraphs make the page taller than the 760 pixel window. Without that the
        // scroll bar would have no range and the percentage test nothing to scroll.
        QStringList texts;
        for (int i = 0; i < 40; ++i)
            texts.append(u"Абай қаладан ауылға қайтып келе жатты, күз еді, дала сарғайып тұрды. %1"_s.arg(i));
        backend->remote = article(u"a1"_s, paragraphs({}));
        backend->remote->contentJson = paragraphsOf(texts);
        // Not liked but already saved: the first test finds the saved mark on the bar and then
        // turns the like on with one click.
        backend->flags = {false, true};
    }

    // Builds a bare array of segments, with a comma before each one but the first. The texts go in
    // unescaped, so they must hold no quotes or backslashes.
    static QString paragraphsOf(const QStringList &texts)
    {
        QString json = u"["_s;
        for (qsizetype i = 0; i < texts.size(); ++i)
            json += (i ? u","_s : QString()) + uR"({"type":"paragraph","text":")"_s + texts[i] + u"\"}"_s;
        return json + u"]"_s;
    }

    ArticleReaderScreen *open()
    {
        auto *screen = new ArticleReaderScreen(clock, sourcesFor(clock, backend), {.articleId = u"a1"_s});
        // Made before push and start, so it is there for the whole load. The page owns it, so this
        // pointer is good only until the page is deleted.
        feature = new ArticleReaderProgressFeature(clock, *screen,
            {.clipboard = &clipboard,
                .opener = &opener,
                .gallery = &gallery,
                .positions = store,
                .siteOrigin = u"https://zelmora.kz"_s,
                .sinks = fakeArticleReaderSinks(log)});
        navigator.push(screen);
        screen->start();
        settle();
        return screen;
    }
    // Goes in rounds because an event handled in one round may start a timer that only the next
    // second on the fake clock can end.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            runTask(clock, clock.delay(1s));
            runPendingEvents();
        }
    }

    FakeClock clock;
    ZazeSettings settings;
    Navigator navigator;
    std::shared_ptr<Backend> backend = std::make_shared<Backend>();
    std::shared_ptr<ArticleSinkLog> log = std::make_shared<ArticleSinkLog>();
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    FakeClipboard clipboard;
    FakeFileOpener opener;
    GalleryExportService gallery {clock};
    ArticleReaderProgressFeature *feature = nullptr;
};

TEST_F(ArticleReaderProgressFeatureTest, TheBarFollowsTheMarksAndTheLivePercentAndLikes)
{
    ArticleReaderScreen *screen = open();
    ArticleFloatingBar *bar = screen->floatingBar();
    ASSERT_TRUE(screen->state().actionStateLoaded());
    EXPECT_FALSE(bar->look().muted);
    EXPECT_TRUE(bar->look().saved);
    EXPECT_TRUE(bar->likeButton()->isEnabled());
    EXPECT_TRUE(bar->shareButton()->isEnabled());

    QScrollArea *scroll = screen->contentScroll();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(feature->progress().isRestoring());
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    // At the end the scroll share is whole; the line 38 % down the last screen has not passed every paragraph.
    EXPECT_GT(feature->progress().livePercent(), 90);
    // The feature works out the percentage, and the page's state and the bar must both show the
    // same number.
    EXPECT_EQ(screen->state().livePercent(), feature->progress().livePercent());
    EXPECT_EQ(bar->look().percent, feature->progress().livePercent());
    // No user is set on the back end in this fixture, and the key has "guest" in front of the
    // article's id.
    EXPECT_TRUE(store->getString(u"article_scroll_position_v1_guest_a1"_s).has_value());
    EXPECT_FALSE(log->offlineProgress.isEmpty());

    bar->likeButton()->click();
    settle();
    EXPECT_TRUE(screen->state().isLiked());
    EXPECT_TRUE(bar->look().liked);
    ASSERT_EQ(log->likedLocal.size(), 1);
    EXPECT_EQ(log->likedLocal[0].metadata["script"], "zaze");
}

TEST_F(ArticleReaderProgressFeatureTest, ShareOpensTheSheetAndCopiesTheZazeLink)
{
    ArticleReaderScreen *screen = open();
    screen->floatingBar()->shareButton()->click();
    auto *sheet = navigator.window()->findChild<ArticleShareSheet *>();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<Pressable *>(u"articleShareCopyLink"_s)->press();
    // The address is the site origin given to the feature, then the article's path and id, then
    // the mark for the script in use.
    EXPECT_EQ(clipboard.texts, QStringList {u"https://zelmora.kz/zelmora/article/a1?tote=1"_s});
    // The text is on the clipboard as soon as the card is pressed, but the share event is looked
    // for only after the pending events have run.
    runPendingEvents();
    ASSERT_EQ(log->events.size(), 1);
    EXPECT_EQ(log->events[0].metadata["shareTarget"], "link");
}

// Fixed fault (found by the random walk under UBSan, seed 202): the feature, a child of the page, unhooked itself from
// the page after the page's own part was destroyed; the sanitized build reports it here.
TEST_F(ArticleReaderProgressFeatureTest, ClosingTheReaderRecordsItsSnapshot)
{
    ArticleReaderScreen *screen = open();
    clock.advance(30s);
    // Deleting the page directly goes round the exit rules, so the snapshot has to come from the
    // teardown itself.
    delete screen;
    settle();
    ASSERT_FALSE(log->actions.isEmpty());
    EXPECT_EQ(log->actions.last().reason, u"article_reader_dispose"_s);
    EXPECT_EQ(log->actions.last().metadata["snapshot"], true);
}

TEST_F(ArticleReaderProgressFeatureTest, OnlyHidingTheWindowOrLockingTheSessionRecordsTheLeaveSnapshot)
{
    // The navigator inside the application's lifecycle wrapper, as the program has it.
    FakeSessionLockMonitor lock;
    std::vector<QCoro::Task<>> maintenance;
    LifecycleMaintenance::Hooks hooks;
    hooks.startUpdater = [] {};
    hooks.stopUpdater = [] {};
    const auto nothing = []() -> QCoro::Task<> { co_return; };
    hooks.selectFastest = hooks.refreshRegionDefault = hooks.cleanupExpiredArticles = hooks.checkImageCache = nothing;
    // The tasks are parked in a vector declared before the shell, so they outlive the listener
    // that started them.
    hooks.start = [&maintenance](QCoro::Task<> task) { maintenance.push_back(std::move(task)); };
    struct Wrapped {
        Navigator &navigator;
        AppLifecycleListener listener;
        // The navigator is a member of the fixture, not a heap object, but inside the listener it
        // is a child widget that Qt would delete. This body runs before the listener member is
        // destroyed, so the navigator is taken out in time.
        ~Wrapped() { navigator.setParent(nullptr); }
    };
    Wrapped shell {navigator, {&navigator, clock, hooks, {}, nullptr, &lock}};
    navigator.show();
    shell.listener.resize(420, 760);
    shell.listener.show();
    runPendingEvents();
    WindowLifecycleWatcher *watcher = shell.listener.watcher();
    ArticleReaderScreen *screen = open();
    clock.advance(30s);
    // Counts over the whole log, so the expected numbers are running totals: 0 after losing the
    // focus, 1 after minimizing, 2 after the lock.
    const auto snapshots = [this] {
        return std::count_if(log->actions.cbegin(), log->actions.cend(),
            [](const auto &action) { return action.reason == u"article_reader_background"_s; });
    };

    watcher->setApplicationState(Qt::ApplicationInactive); // another window took the focus
    settle();
    EXPECT_EQ(snapshots(), 0);
    watcher->setApplicationState(Qt::ApplicationActive);

    shell.listener.showMinimized();
    settle();
    ASSERT_EQ(watcher->state(), AppLifecycleState::Hidden);
    EXPECT_EQ(snapshots(), 1);
    // The window comes back first, so the next snapshot can be due only to the lock and not to a
    // window that was still hidden.
    shell.listener.showNormal();
    settle();

    lock.setLocked(true);
    settle();
    EXPECT_EQ(snapshots(), 2);
    delete screen;
    settle();
}

} // namespace
} // namespace article_reader_progress_feature_test
