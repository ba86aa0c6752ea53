/*
 * Opens the settings dialog over an offscreen window and checks its geometry, the ways to close it
 * and the path to it from the profile menu. The fixture builds a SettingsController on a fake
 * clock and in-memory stores, loads the settings to the end, and only then provides them to the
 * window. Events are sent straight to widgets, so their effects are there when the call returns;
 * only the deletion of a closed dialog has to be flushed by hand.
 */
#include "app/controllers/settings_controller.h"
#include "app/screens/home/home_page.h"
#include "app/screens/profile/profile_screen.h"
#include "app/shell/pages/profile_pages.h"
#include "app/storage/memory_store.h"
#include "app/widgets/home/home_root_nav_item.h"
#include "app/widgets/home/home_root_navigation_bar.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/glass_tab_bar.h"
#include "app/widgets/profile/profile_menu_row.h"
#include "app/widgets/settings/settings_dialog.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_preferences_sync.h"
#include "tests/support/fake_profile_sources.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A key press that a control leaves unhandled travels up to its parents, which is how Escape on a
// control inside the panel can reach the dialog.
void pressEscape(QWidget *target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Takes a point in the target's own coordinates and derives the global one. The release reports no
// buttons held, as Qt does once the last button is up.
void clickAt(QWidget *target, QPoint at)
{
    const QPointF global = target->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

class SettingsDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        sync->signedIn = false;
        controller
            = std::make_unique<SettingsController>(testSettingsDependencies(clock, store, sync, std::nullopt, 0ms));
        // The load must finish before the window gets the controller, so that the tests start from
        // settled settings.
        runTask(clock, controller->loadSettings());
        window.resize(800, 700);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        DisplaySettings::provide(&window, controller.get());
    }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // window and any dialog in it go before the controller they use, and the controller before the
    // clock.
    FakeClock clock;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<FakePreferencesSync> sync = std::make_shared<FakePreferencesSync>(clock);
    std::unique_ptr<SettingsController> controller;
    QWidget window;
};

TEST_F(SettingsDialogTest, CoversTheWindowWithThePanelAtMost340WideInTheMiddle)
{
    // The dialog is asked for from a nested widget, to show that it attaches to the whole window
    // and not to the widget that opened it.
    auto *child = new QWidget(&window);
    QPointer dialog = SettingsDialog::show(child, *controller);
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_EQ(dialog->geometry(), window.rect());
    EXPECT_EQ(dialog->panelGeometry().width(), 340);
    EXPECT_EQ(dialog->panelGeometry().left(), (800 - 340) / 2);
    EXPECT_EQ(dialog->panel()->findChild<QWidget *>(u"settings-format-scroll"_s), nullptr);
    EXPECT_EQ(dialog->layoutDirection(), Qt::LeftToRight);
    runTask(clock, controller->setUseZazeScript(true)); // the window under the pages keeps its own direction
    EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
    window.resize(300, 400);
    // 300 - 80 is 220, below the cap of 340, so here the margins decide the width. The height may
    // be at most 400 - 48 = 352.
    EXPECT_EQ(dialog->panelGeometry().width(), 300 - 80);
    EXPECT_LE(dialog->panelGeometry().height(), 400 - 48);
}

TEST_F(SettingsDialogTest, EscapeAnOutsideClickAndTheCloseButtonCloseIt)
{
    const struct {
        const char *name;
        std::function<void(SettingsDialog &)> act;
    } rows[] = {
        {"escape", [](SettingsDialog &d) { pressEscape(&d); }},
        {"escapeFromAControl",
            [](SettingsDialog &d) { pressEscape(d.panel()->findChild<QWidget *>(u"settings-dark"_s)); }},
        {"outsideClick", [](SettingsDialog &d) { clickAt(&d, QPoint(5, 5)); }},
        {"closeButton", [](SettingsDialog &d) { d.panel()->findChild<QToolButton *>(u"settings-close"_s)->click(); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QPointer dialog = SettingsDialog::show(&window, *controller, true, [](bool) {});
        int closed = 0;
        // Counts the signal, so closing twice would fail as well as not closing at all.
        QObject::connect(dialog, &SettingsDialog::closed, [&closed] { ++closed; });
        // A click on the panel's own blank space keeps it open.
        clickAt(dialog->panel(), QPoint(2, 2));
        EXPECT_EQ(closed, 0);
        row.act(*dialog);
        EXPECT_EQ(closed, 1);
        // No event loop runs here, so the deferred deletion is carried out by hand. It also clears
        // the dialog away before the next row opens its own.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
    }
}

TEST_F(SettingsDialogTest, TheProfileMenusSettingsRowOpensItWithoutTheReadingFormat)
{
    HomePage::Services services;
    services.profileTab = profilePages::makeProfileTab;
    services.profile = [] { return fakeProfileSources({fakeProfileUser()}); };
    // The window is the parent and owns the page, so the test does not delete it.
    auto *home = new HomePage(clock, services, &window);
    home->navigationBar()->item(HomeRootTab::Profile)->click();
    ASSERT_NE(home->profileTab(), nullptr);
    auto *row = home->profileTab()->findChild<ProfileMenuRow *>(u"profile-menu-settings"_s);
    ASSERT_NE(row, nullptr);
    row->press();
    // Searched for from the window, because the dialog is attached there and not to the page or
    // the menu row.
    auto *dialog = window.findChild<SettingsDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->panel()->findChild<QWidget *>(u"settings-format-page"_s), nullptr);
}

} // namespace
