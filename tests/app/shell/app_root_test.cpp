/*
 * These tests cover the application's root widget and the storage warning bar it contains. The
 * root takes ownership of a settings controller, shows a start screen until the settings have
 * loaded, and then puts the navigator with the home page inside its wrappers. The tests drive that
 * path with in-memory storage and a fake clock, including the destruction of the root while a load
 * is still running. The style sheet and palette belong to the whole process, so the theme test
 * also checks that the style sheet is restored.
 */
#include "app/controllers/settings_controller.h"
#include "app/screens/home/home_page.h"
#include "app/services/startup/app_lifecycle_listener.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/shell/app_root.h"
#include "app/shell/script_startup_gate.h"
#include "app/shell/storage_warning_banner.h"
#include "app/storage/memory_store.h"
#include "app/storage/storage_notice.h"
#include "app/theme/app_theme.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_preferences_sync.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Maintenance hooks that end at once, so that a root under test touches no updater, network or
// cache.
LifecycleMaintenance::Hooks idleHooks()
{
    LifecycleMaintenance::Hooks hooks;
    hooks.startUpdater = []() {};
    hooks.stopUpdater = []() {};
    hooks.selectFastest = []() -> QCoro::Task<> { co_return; };
    hooks.refreshRegionDefault = []() -> QCoro::Task<> { co_return; };
    hooks.cleanupExpiredArticles = []() -> QCoro::Task<> { co_return; };
    hooks.checkImageCache = []() -> QCoro::Task<> { co_return; };
    // Accepts the maintenance run and drops it without waiting for it.
    hooks.start = [](QCoro::Task<>) {};
    return hooks;
}

// The chain of wrapper classes from the root down to the navigator.
std::vector<std::string> wrappersAbove(QWidget *widget, QWidget *root)
{
    // Each parent is put at the front, so the list reads from the outermost wrapper inwards. Both
    // the widget itself and the root are left out.
    std::vector<std::string> chain;
    for (QWidget *parent = widget->parentWidget(); parent && parent != root; parent = parent->parentWidget())
        chain.insert(chain.begin(), parent->metaObject()->className());
    return chain;
}

// Settings that load at once: the script is a stored choice and the user is signed out.
std::unique_ptr<SettingsController> storedSettings(Clock &clock, bool zaze)
{
    auto store = std::make_shared<MemoryStore>();
    // The choice must be in the store before the controller reads it. A stored script lets the
    // load finish without waiting for a country.
    runTask(clock, store->setBool(QStringLiteral("global_useZazeScript"), zaze));
    auto sync = std::make_shared<FakePreferencesSync>(clock);
    sync->signedIn = false;
    return std::make_unique<SettingsController>(
        testSettingsDependencies(clock, store, sync, std::nullopt, std::chrono::seconds(1)));
}

} // namespace

TEST(MyApp, WrapsTheNavigatorInGateBannerAndLifecycleWithTheHomePageFirst)
{
    FakeClock clock;
    // The settings have a stored script, so the navigator exists as soon as the constructor
    // returns.
    MyApp app(clock, storedSettings(clock, false), idleHooks(), {});
    QStackedWidget *navigator = MyApp::navigator();
    ASSERT_NE(navigator, nullptr);
    EXPECT_NE(qobject_cast<HomePage *>(navigator->currentWidget()), nullptr);
    EXPECT_EQ(wrappersAbove(navigator, &app),
        (std::vector<std::string> {"ScriptStartupGate", "StorageWarningBanner", "AppLifecycleListener"}));
    // A screen pushed later sits inside the same wrappers.
    auto *pushed = new QWidget;
    MyApp::navigator()->push(pushed);
    EXPECT_EQ(wrappersAbove(pushed, &app),
        (std::vector<std::string> {"ScriptStartupGate", "StorageWarningBanner", "AppLifecycleListener", "Navigator"}));
}

// Fixed fault: the window's focus going to another program counted as a long absence, so every return of the
// focus rotated the shelves and started a full refresh. Only a hidden window records a pause.
TEST(MyApp, TheFocusAloneLeavesTheHomeAsItWasAndAHiddenWindowsReturnRefreshesIt)
{
    FakeClock clock;
    MyApp app(clock, storedSettings(clock, false), idleHooks(), {});
    app.resize(480, 800);
    app.show();
    QCoreApplication::processEvents();
    auto *home = qobject_cast<HomePage *>(MyApp::navigator()->currentWidget());
    ASSERT_NE(home, nullptr);
    WindowLifecycleWatcher *watcher = app.findChild<AppLifecycleListener *>()->watcher();
    watcher->setApplicationState(Qt::ApplicationActive);
    // A minute passes first, so that work begun by the first activation does not count in the
    // generation read next.
    clock.advance(std::chrono::seconds(60));
    const int generation = home->controller().homeGeneration();

    // Five minutes without focus change nothing, while the 20 seconds hidden further down start a
    // refresh. The window's visibility decides, not the length of the absence.
    watcher->setApplicationState(Qt::ApplicationInactive);
    EXPECT_TRUE(home->controller().appResumed()) << "an unfocused window keeps its queue running";
    clock.advance(std::chrono::minutes(5));
    watcher->setApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(home->controller().homeGeneration(), generation);

    // Hiding the window pauses the home page at once, and the time of absence is counted from
    // here.
    app.hide();
    EXPECT_FALSE(home->controller().appResumed());
    clock.advance(std::chrono::seconds(20));
    app.show();
    QCoreApplication::processEvents();
    // Exactly one refresh follows the return, even though both the window and the application
    // state are involved.
    EXPECT_EQ(home->controller().homeGeneration(), generation + 1);
}

TEST(MyApp, ShowsOnlyTheStartScreenUntilTheSettingsHaveLoaded)
{
    FakeClock clock;
    auto store = std::make_shared<MemoryStore>();
    auto sync = std::make_shared<FakePreferencesSync>(clock);
    sync->signedIn = false;
    // Nothing is stored about the script, so the load has to wait for the country before the root
    // can show its pages.
    auto settings = std::make_unique<SettingsController>(
        testSettingsDependencies(clock, store, sync, QStringLiteral("CN"), std::chrono::seconds(1)));
    // Taken before the move, as the unique pointer is empty once the root owns the controller.
    SettingsController *controller = settings.get();
    MyApp app(clock, std::move(settings), idleHooks(), {});
    EXPECT_EQ(DisplaySettings::find(&app), controller);
    auto *gate = app.findChild<ScriptStartupGate *>();
    ASSERT_NE(gate, nullptr);
    // The navigator and the home page are not built behind the start screen: they do not exist
    // yet, so callers must expect a null navigator here.
    EXPECT_EQ(MyApp::navigator(), nullptr);
    EXPECT_TRUE(app.findChildren<HomePage *>().isEmpty());
    EXPECT_NE(gate->startScreen(), nullptr);

    runTask(clock, controller->loadSettings());
    ASSERT_NE(MyApp::navigator(), nullptr);
    EXPECT_NE(qobject_cast<HomePage *>(MyApp::navigator()->currentWidget()), nullptr);
    // With no stored choice, the country CN leads to the script that is written from right to
    // left.
    EXPECT_EQ(MyApp::navigator()->layoutDirection(), Qt::RightToLeft);
}

TEST(MyApp, SettingsStayUntilTheLoadUnderWayEnds)
{
    FakeClock clock;
    auto sync = std::make_shared<FakePreferencesSync>(clock);
    sync->signedIn = false;
    auto settings = std::make_unique<SettingsController>(testSettingsDependencies(
        clock, std::make_shared<MemoryStore>(), sync, QStringLiteral("CN"), std::chrono::seconds(1)));
    QPointer<SettingsController> controller = settings.get();
    // An optional lets the test destroy the root at a chosen moment and go on afterwards.
    std::optional<MyApp> app;
    // The empty callback is written with its type because emplace forwards its arguments and
    // cannot deduce one from bare braces.
    app.emplace(clock, std::move(settings), idleHooks(), std::function<void()> {});
    app.reset(); // while the load waits for the country
    ASSERT_FALSE(controller.isNull());
    // The controller is marked as disposed but still exists, because the suspended load will
    // resume on it.
    EXPECT_TRUE(controller->isDisposed());
    // A widget deletes its children with itself, so the controller must have been detached from
    // the root to survive it.
    EXPECT_EQ(controller->parent(), nullptr);
    clock.advance(std::chrono::seconds(1)); // the load ends on the live controller
    EXPECT_TRUE(controller->isLoaded());
    // The deletion is deferred, and without a running event loop it has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(controller.isNull());
}

TEST(MyApp, IdleSettingsGoWithTheRoot)
{
    FakeClock clock;
    auto settings = storedSettings(clock, false);
    // The load is finished beforehand, so nothing is under way when the root goes and the
    // controller has no reason to stay.
    runTask(clock, settings->loadSettings());
    QPointer<SettingsController> controller = settings.get();
    {
        MyApp app(clock, std::move(settings), idleHooks(), {});
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(controller.isNull());
}

TEST(MyApp, ReportsTheFirstFrameOnceAfterItIsDrawn)
{
    FakeClock clock;
    int frames = 0;
    {
        MyApp app(clock, storedSettings(clock, false), idleHooks(), [&]() { ++frames; });
        app.resize(400, 300);
        app.show();
        EXPECT_EQ(frames, 0);
        // Grabbing renders the widgets into a pixmap, which makes a frame happen without depending
        // on the screen.
        app.grab(); // paints the tree
        EXPECT_EQ(frames, 0); // only on the turn after the frame
        clock.advance(std::chrono::milliseconds(0));
        // The second frame and turn show that the callback is not called again: the count stays at
        // 1.
        app.grab();
        clock.advance(std::chrono::milliseconds(0));
        EXPECT_EQ(frames, 1);
        // The shown window resumed the application, which started the staggered maintenance on this clock: it ends
        // here, before the clock goes, or its suspended run would outlive the test.
        clock.advance(std::chrono::seconds(2));
    }
    // The home page's own timers (its periodic refresh, its slow-network hint) go with it; nothing else is left.
    clock.advance(std::chrono::milliseconds(0));
    // A timer left over would still hold a callback into the destroyed root.
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST(MyApp, InstallsTheThemeOfTheDarkModeSettingAndSwitchesItWithTheSetting)
{
    FakeClock clock;
    auto store = std::make_shared<MemoryStore>();
    // The script is stored too, so that the load does not wait for a country and the test is about
    // the theme alone.
    runTask(clock, store->setBool(QStringLiteral("global_useZazeScript"), false));
    runTask(clock, store->setBool(QStringLiteral("global_isDarkMode"), true));
    auto sync = std::make_shared<FakePreferencesSync>(clock);
    sync->signedIn = false;
    // Saved before the root exists, since the root replaces the style sheet of the whole
    // application.
    const QString before = qApp->styleSheet();
    // A lambda, so that the palette is read afresh at each check and not once at the start.
    auto windowColour = [] { return QApplication::palette().color(QPalette::Window); };
    {
        MyApp app(clock,
            std::make_unique<SettingsController>(
                testSettingsDependencies(clock, store, sync, std::nullopt, std::chrono::seconds(1))),
            idleHooks(), {});
        runTask(clock, app.settings()->loadSettings());
        EXPECT_EQ(windowColour(), AppTheme::dark().scaffoldBackground);
        EXPECT_EQ(qApp->styleSheet(), AppTheme::dark().styleSheet());
        // The setting is changed on the running root, so the theme must follow without a restart.
        runTask(clock, app.settings()->setDarkMode(false));
        EXPECT_EQ(windowColour(), AppTheme::light().scaffoldBackground);
        EXPECT_EQ(qApp->styleSheet(), AppTheme::light().styleSheet());
    }
    EXPECT_EQ(qApp->styleSheet(), before) << "the theme goes with the root";
}

TEST(StorageWarningBanner, ShowsAndHidesTheBarOverTheSameChild)
{
    StorageNotice notice;
    QWidget *child = new QLabel(QStringLiteral("screen"));
    StorageWarningBanner banner(notice, child);
    banner.resize(500, 300);
    banner.show();
    // Read after the banner is shown and laid out, so that later differences could come only from
    // the bar.
    const QRect childGeometry = child->geometry();
    // The second true checks that the bar can come back after it has been hidden.
    for (const bool limited : {true, false, true}) {
        notice.setLimited(limited);
        EXPECT_EQ(banner.bar()->isVisible(), limited);
        EXPECT_EQ(banner.child(), child);
        EXPECT_EQ(child->geometry(), childGeometry); // laid over, never moving the content
    }
    // The bar starts at the top edge and spans the banner's full width of 500.
    EXPECT_EQ(banner.bar()->geometry().top(), 0);
    EXPECT_EQ(banner.bar()->width(), 500);
}

// The bar is raised over the screen: it takes the clicks and the eye above the child, with an elevation's shadow,
// and its text follows the script setting as every text does.
TEST(StorageWarningBanner, RaisesTheBarAndShowsItsTextInTheChosenScript)
{
    // Settings whose script the test can switch directly, without storage or a load.
    class Settings : public DisplaySettings {
    public:
        bool zaze = false;
        bool isDarkMode() const override { return false; }
        bool useZaze() const override { return zaze; }
        bool isLoaded() const override { return true; }
    } settings;
    StorageNotice notice;
    QWidget root;
    // Provided on the root before the banner is created beneath it, so the settings are already
    // there when its text needs them.
    DisplaySettings::provide(&root, &settings);
    auto *banner = new StorageWarningBanner(notice, new QLabel(QStringLiteral("screen")), &root);
    banner->resize(500, 300);
    root.show();
    notice.setLimited(true);

    const QPoint insideBar = banner->bar()->geometry().center();
    // childAt gives the topmost visible widget at the point. That may be the bar or something
    // inside it, such as its text, so both are accepted; the screen's label would mean that the
    // bar lies underneath.
    QWidget *hit = banner->childAt(insideBar);
    EXPECT_TRUE(hit == banner->bar() || banner->bar()->isAncestorOf(hit));
    EXPECT_NE(qobject_cast<QGraphicsDropShadowEffect *>(banner->bar()->graphicsEffect()), nullptr);
    EXPECT_EQ(banner->text()->sourceText(), QStringLiteral("Құрылғы storage рұқсаты шектеулі"));
    EXPECT_EQ(banner->text()->shownText(), banner->text()->sourceText());
    settings.zaze = true;
    // Changing the field tells nobody, so the signal is what makes the text convert itself again.
    emit settings.changed();
    EXPECT_NE(banner->text()->shownText(), banner->text()->sourceText());
    // A word of the Cyrillic source must be gone, which shows that the text was converted and not
    // merely altered.
    EXPECT_FALSE(banner->text()->shownText().contains(QStringLiteral("Құрылғы")));
}
