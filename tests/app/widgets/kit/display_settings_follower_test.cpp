#include "app/theme/display_settings.h"
#include "app/widgets/kit/display_settings_follower.h"
#include "tests/support/fake_script_settings.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A page that follows the settings above it the way the screens do: from its own event().
class FollowingPage : public QWidget {
public:
    explicit FollowingPage(std::initializer_list<QEvent::Type> events = {QEvent::ParentChange, QEvent::Show})
        : follower(
            this, [this] { shown.push_back(follower.useZaze()); }, events)
    {
    }

    std::vector<bool> shown;
    DisplaySettingsFollower follower;

protected:
    bool event(QEvent *event) override
    {
        follower.onEvent(event);
        return QWidget::event(event);
    }
};

TEST(DisplaySettingsFollower, FollowsTheSettingsOfTheRootThePageIsPutUnder)
{
    FakeScriptSettings cyrillic;
    FakeScriptSettings zaze;
    zaze.zaze = true;
    QWidget first;
    QWidget second;
    DisplaySettings::provide(&first, &cyrillic);
    DisplaySettings::provide(&second, &zaze);

    auto *page = new FollowingPage;
    EXPECT_TRUE(page->shown.empty()) << "made outside the window it has no settings to show";

    page->setParent(&first);
    EXPECT_EQ(page->follower.settings(), &cyrillic);
    cyrillic.set(true);
    EXPECT_EQ(page->shown, (std::vector<bool> {false, true}));

    // Under another root it follows that root's settings, and the first ones no longer reach it.
    page->setParent(&second);
    cyrillic.set(false);
    zaze.set(false);
    EXPECT_EQ(page->shown, (std::vector<bool> {false, true, true, false}));

    // Looking again under the same settings applies nothing.
    EXPECT_FALSE(page->follower.follow());
    EXPECT_EQ(page->shown.size(), 4u);

    // Taken out of the window: it shows what no settings mean, once.
    page->setParent(nullptr);
    EXPECT_EQ(page->follower.settings(), nullptr);
    zaze.set(true);
    EXPECT_EQ(page->shown, (std::vector<bool> {false, true, true, false, false}));
    delete page;
}

TEST(DisplaySettingsFollower, LooksAgainOnlyOnTheEventsItNames)
{
    FakeScriptSettings settings;
    settings.zaze = true;
    QWidget root;
    DisplaySettings::provide(&root, &settings);

    FollowingPage page({QEvent::Polish});
    page.setParent(&root);
    EXPECT_TRUE(page.shown.empty());
    page.ensurePolished();
    EXPECT_EQ(page.shown, (std::vector<bool> {true}));
}

// A follower is a member: it goes before the page it belongs to, and a change announced in between reaches no one.
TEST(DisplaySettingsFollower, AFollowerGoneBeforeItsPageHearsNoChange)
{
    FakeScriptSettings settings;
    QWidget root;
    DisplaySettings::provide(&root, &settings);
    QWidget page(&root);
    int applied = 0;
    auto follower = std::make_unique<DisplaySettingsFollower>(&page, [&applied] { ++applied; });
    EXPECT_TRUE(follower->follow());
    settings.set(true);
    follower.reset();
    settings.set(false);
    EXPECT_EQ(applied, 2);
}

} // namespace
