/*
 * Checks the home navigation bar: what a tap triggers, where the selection pill stands in each
 * script direction, and when an item bounces. BarFixture builds a bar in a window and records its
 * sounds, feedback calls and chosen tabs. A tap only announces a tab through tabSelected; the
 * bar's current tab changes when setCurrentTab() is called. Tests therefore use click() for the
 * reactions to a tap, and setCurrentTab() for the pill and the bounce.
 */
#include "app/platform/desktop/reduce_motion.h"
#include "app/services/reader/navigation_sound_service.h"
#include "app/theme/display_settings.h"
#include "app/widgets/home/home_root_nav_item.h"
#include "app/widgets/home/home_root_navigation_bar.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace home_root_navigation_bar_test {
namespace {

class ScriptSettings : public DisplaySettings {
public:
    explicit ScriptSettings(bool zaze)
        : m_zaze(zaze)
    {
    }
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return m_zaze; }
    bool isLoaded() const override { return true; }

private:
    bool m_zaze;
};

// A bar in a window of the given width, with a recorded sound and selection feedback.
struct BarFixture {
    // Declared before the window, so the clock is still alive when the window deletes the bar and
    // the sound player that was given the clock's address.
    FakeClock clock;
    std::shared_ptr<FakeAudioPlayer::Log> sounds = std::make_shared<FakeAudioPlayer::Log>();
    int feedback = 0;
    QWidget window;
    // Owned by the window as its child.
    HomeRootNavigationBar *bar;
    QList<HomeRootTab> selected;

    explicit BarFixture(bool zaze = false, int width = 480)
    {
        auto *settings = new ScriptSettings(zaze);
        settings->setParent(&window);
        // The settings are provided before the bar is created, so the bar can find its script
        // direction from the start.
        DisplaySettings::provide(&window, settings);
        bar = new HomeRootNavigationBar(
            std::make_unique<NavigationSoundService>(FakeAudioPlayer::factory(sounds, &clock)), &window);
        bar->setSelectionFeedback([this] { ++feedback; });
        QObject::connect(bar, &HomeRootNavigationBar::tabSelected, [this](HomeRootTab tab) { selected.append(tab); });
        window.resize(width, 200);
        // No layout does this, so the width is capped by hand: a window 1200 wide still gives a
        // bar no wider than its maximum.
        bar->setGeometry(0, 0, std::min(width, bar->maximumWidth()), bar->sizeHint().height());
        bar->refresh();
        window.show();
        clock.advance(0ms);
    }
    int plays() const { return sounds->count(u"play"_s); }
};

TEST(HomeRootNavigationBar, TheCurrentTabsTapGivesNoSoundFeedbackOrCall)
{
    BarFixture f;
    f.bar->item(HomeRootTab::Home)->click();
    // Gives a delayed sound time to start, so a count of zero means that none was coming.
    f.clock.advance(1s);
    EXPECT_EQ(f.plays(), 0);
    EXPECT_EQ(f.feedback, 0);
    EXPECT_TRUE(f.selected.isEmpty());

    f.bar->item(HomeRootTab::Ai)->click();
    f.clock.advance(1s);
    EXPECT_EQ(f.plays(), 1);
    EXPECT_EQ(f.feedback, 1);
    EXPECT_EQ(f.selected, QList<HomeRootTab> {HomeRootTab::Ai});
    EXPECT_EQ(f.bar->currentTab(), HomeRootTab::Home) << "the page owns the current tab";
}

TEST(HomeRootNavigationBar, WithTheSoundOffATapIsSilentButStillChooses)
{
    BarFixture f;
    f.bar->setSoundEnabled(false);
    f.bar->item(HomeRootTab::Profile)->click();
    f.clock.advance(1s);
    EXPECT_EQ(f.plays(), 0);
    // Switching the sound off leaves the selection feedback as it was.
    EXPECT_EQ(f.feedback, 1);
    EXPECT_EQ(f.selected, QList<HomeRootTab> {HomeRootTab::Profile});
}

TEST(HomeRootNavigationBar, ThePillIsAQuarterWideAndFollowsTheTabInTheScriptsDirection)
{
    const struct {
        const char *name;
        bool zaze;
    } rows[] = {{"cyrillic", false}, {"zaze", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A process-wide switch, so it is turned off again at the end of each row to keep later
        // tests animated.
        ReduceMotion::setEnabled(true);
        BarFixture f(row.zaze, 1200);
        EXPECT_LE(f.bar->width(), 560);
        QWidget *pill = f.bar->findChild<QWidget *>(u"navigation-glass-selection"_s);
        ASSERT_EQ(pill, f.bar->selectionPill());
        const int track = pill->parentWidget()->width();
        // The track holds four equal tabs; one pixel of tolerance covers the integer division.
        EXPECT_NEAR(pill->width(), track / 4, 1);
        QWidget *home = f.bar->item(HomeRootTab::Home);
        QWidget *profile = f.bar->item(HomeRootTab::Profile);
        EXPECT_EQ(home->x() > profile->x(), row.zaze) << "Білім is at the right under Zaze";
        // Home is current at first, so the pill starts in the right half under Zaze and in the
        // left half otherwise. After the change to Profile the sides swap.
        EXPECT_EQ(pill->geometry().center().x() > track / 2, row.zaze);

        f.bar->setCurrentTab(HomeRootTab::Profile);
        EXPECT_EQ(pill->geometry(), f.bar->pillTarget()) << "reduced motion: the pill jumps";
        EXPECT_EQ(pill->geometry().center().x() > track / 2, !row.zaze);
        EXPECT_FALSE(static_cast<HomeRootNavItem *>(profile)->isBouncing()) << "and nothing bounces";
        ReduceMotion::setEnabled(false);
    }
}

TEST(HomeRootNavigationBar, AnItemBouncesWhenItBecomesSelected)
{
    BarFixture f;
    HomeRootNavItem *media = f.bar->item(HomeRootTab::Media);
    EXPECT_EQ(media->label(), u"Медия"_s);
    EXPECT_EQ(media->toolTip(), u"Медия"_s);
    f.bar->setCurrentTab(HomeRootTab::Media);
    // The clock has not moved since the change, so the bounce has only begun.
    EXPECT_TRUE(media->isBouncing());
    EXPECT_FALSE(f.bar->item(HomeRootTab::Home)->isBouncing());
    // The argument is the progress from 0 to 1: the item shrinks to 0.94, overshoots to 1.06 and
    // returns to its full size, so it ends without a jump.
    EXPECT_DOUBLE_EQ(HomeRootNavItem::scaleAt(0), 1.0);
    EXPECT_DOUBLE_EQ(HomeRootNavItem::scaleAt(0.20), 0.94);
    EXPECT_DOUBLE_EQ(HomeRootNavItem::scaleAt(0.55), 1.06);
    EXPECT_DOUBLE_EQ(HomeRootNavItem::scaleAt(1), 1.0);
}

} // namespace
} // namespace home_root_navigation_bar_test
