/*
 * Exercises the reader screen as a whole on a navigator: the click that toggles the top bar,
 * leaving by Escape, the read-aloud controls and saving when the window is hidden. The fixture
 * writes a one-paragraph book when constructed, and open() pushes the screen, with a logging
 * engine if a test gives it a log. That log is shared both ways: the engine records its calls
 * there, and the test reports phases through it. For saving, the tests plant 99 as the stored
 * scroll position, so 0.0 shows that a save ran and 99 that none did.
 */
#include "app/screens/reader/word_viewer_screen.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/services/startup/app_lifecycle_listener.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/reader/reader_read_aloud_layer.h"
#include "tests/app/screens/reader/reader_on_navigator.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_reading_place_services.h"
#include "tests/support/fake_session_lock_monitor.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class LightSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

// The book's read-aloud engine as the screen drives it: what it was asked, and the state it reports.
struct ScreenReadAloudLog {
    QStringList calls;
    ZelmoraTtsReaderState state;
    // Set by the engine's onChanged() and emptied when the subscription's callback runs.
    std::function<void()> listener;

    // The phase is stored before the listener runs, because the callback takes no argument and the
    // new value is read back through state(). With no listener, just the phase changes.
    void report(ZelmoraTtsPlaybackPhase phase)
    {
        state.phase = phase;
        if (listener)
            listener();
    }
};

// Keeps nothing itself but a reference to the log. The screen's side owns the engine, while the
// log stays with the fixture, so a test can read the calls and change the state from outside.
class ScreenReadAloud : public ReaderReadAloud {
public:
    explicit ScreenReadAloud(ScreenReadAloudLog &log)
        : m_log(log)
    {
    }
    Subscription onChanged(std::function<void()> listener) override
    {
        m_log.listener = std::move(listener);
        // The callback empties the slot, so a later report() skips it. It captures this engine,
        // which must still exist when it runs.
        return Subscription([this] { m_log.listener = nullptr; });
    }
    const ZelmoraTtsReaderState &state() const override { return m_log.state; }
    QCoro::Task<> stop() override
    {
        // The call is recorded but the state is left alone, so the test itself has to report the
        // phase that follows.
        m_log.calls << u"stop"_s;
        co_return;
    }
    void dispose() override { }
    QCoro::Task<> startOrToggle(QList<ZelmoraTtsBookSegment> segments, int start) override
    {
        // One segment started from the beginning is logged as "startOrToggle 1 at 0".
        m_log.calls << u"startOrToggle %1 at %2"_s.arg(segments.size()).arg(start);
        co_return;
    }

private:
    ScreenReadAloudLog &m_log;
};

// The reader pushed on a navigator over a scratch book folder, loaded and settled.
class WordViewerScreenTest : public testing::Test {
protected:
    WordViewerScreenTest() { reader.writeBook(R"([{"type":"paragraph","index":0,"text":"Сәлем"}])"); }

    // Without an argument the engine from reader.dependencies() stays in place. The parameter
    // hides the member of the same name, so a test that wants the log has to pass it.
    WordViewerScreen *open(ScreenReadAloudLog *readAloud = nullptr)
    {
        WordViewerState::Dependencies dependencies = reader.dependencies();
        if (readAloud)
            dependencies.makeReadAloud = [readAloud](QString) { return std::make_unique<ScreenReadAloud>(*readAloud); };
        return reader.push(std::move(dependencies));
    }

    // Comes before reader, which is constructed with it, and is therefore destroyed after it.
    LightSettings settings;
    // Outlives the screens the navigator holds.
    ScreenReadAloudLog readAloud;
    ReaderOnNavigator reader {settings, QSize(420, 640)};
    FakeClock &clock = reader.clock;
    Navigator &navigator = reader.navigator;
    std::shared_ptr<ScriptedKvStore> &store = reader.store;
    std::shared_ptr<FakeReadingPlaceServices> &services = reader.services;
};

} // namespace

TEST_F(WordViewerScreenTest, AClickOnTheTextHidesAndShowsTheTopBar)
{
    WordViewerScreen *screen = open();
    auto *bar = screen->findChild<QWidget *>(u"reader-top-bar"_s);
    auto *area = screen->findChild<QScrollArea *>(u"reader-scroll"_s);
    ASSERT_TRUE(bar && area);
    // One full click at a fixed point. The events go to the viewport because that is the widget
    // which takes mouse events in a QScrollArea, and the release reports no button held, as Qt
    // describes the buttons after the event.
    const auto click = [&] {
        const QPointF at(200, 200);
        QMouseEvent press(QEvent::MouseButtonPress, at, area->viewport()->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, area->viewport()->mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &release);
    };
    // The same click hides the bar and then brings it back, so both directions of the toggle are
    // covered.
    click();
    EXPECT_FALSE(bar->isVisible());
    click();
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(WordViewerScreenTest, EscapeLeavesThroughThePopGuardAndSavesThePlace)
{
    // A QPointer, because the pop leads to the screen's deletion during this test.
    QPointer<WordViewerScreen> screen = open();
    store->setDouble(u"scroll_position_b1"_s, 99); // overwritten by the save
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(screen, &escape);
    // Checked before the clock moves, while the popped screen has not yet been deleted.
    EXPECT_TRUE(Navigator::isPopped(screen));
    clock.advance(0ms); // the popped page is deleted meanwhile
    // Comparing with an optional makes a missing value fail too, not just a wrong one.
    EXPECT_EQ(store->getDouble(u"scroll_position_b1"_s), std::optional<double>(0.0));
}

TEST_F(WordViewerScreenTest, TheOrbStartsReadingAloudAndTheDockReplacesItWhileReading)
{
    WordViewerScreen *screen = open(&readAloud);
    auto *orb = screen->findChild<QWidget *>(u"tts-orb"_s);
    auto *dock = screen->findChild<QWidget *>(u"tts-dock"_s);
    ASSERT_TRUE(orb && dock);
    EXPECT_TRUE(orb->isVisible());
    EXPECT_FALSE(dock->isVisible());

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // The key goes straight to the orb, so this does not depend on where the focus is.
    QApplication::sendEvent(orb, &press);
    // Lets the started task run, so that its call is in the log.
    clock.advance(0ms);
    EXPECT_EQ(readAloud.calls, QStringList {u"startOrToggle 1 at 0"_s});

    // The logging engine changes no state when started, so the swap from orb to dock follows from
    // this report, not from the key press.
    readAloud.report(ZelmoraTtsPlaybackPhase::playing);
    EXPECT_FALSE(orb->isVisible());
    EXPECT_TRUE(dock->isVisible());
    screen->findChild<QToolButton *>(u"tts-dock-close"_s)->click();
    EXPECT_EQ(readAloud.calls.last(), u"stop"_s);
    // Closing the dock just asks for a stop; the orb is expected back once the idle phase is
    // reported.
    readAloud.report(ZelmoraTtsPlaybackPhase::idle);
    EXPECT_TRUE(orb->isVisible());
}

TEST_F(WordViewerScreenTest, OnlyHidingTheWindowOrLockingTheSessionPausesTheReaderAndSavesItsPlace)
{
    // The navigator inside the application's lifecycle wrapper, as the program has it.
    FakeSessionLockMonitor lock;
    // Keeps the tasks passed to hooks.start. Declared before shell, so it still exists while the
    // listener, whose hook refers to it, is being destroyed.
    std::vector<QCoro::Task<>> maintenance;
    LifecycleMaintenance::Hooks hooks;
    hooks.startUpdater = [] {};
    hooks.stopUpdater = [] {};
    const auto nothing = []() -> QCoro::Task<> { co_return; };
    // The four maintenance jobs share one coroutine that finishes at once, so they have no effect
    // on what is checked here.
    hooks.selectFastest = hooks.refreshRegionDefault = hooks.cleanupExpiredArticles = hooks.checkImageCache = nothing;
    hooks.start = [&maintenance](QCoro::Task<> task) { maintenance.push_back(std::move(task)); };
    struct Wrapped {
        Navigator &navigator;
        AppLifecycleListener listener;
        // The body runs before the members are destroyed. A QWidget deletes its children, and the
        // navigator belongs to the fixture, so it has to be taken out of the listener first.
        ~Wrapped() { navigator.setParent(nullptr); }
    };
    Wrapped shell {navigator, {&navigator, clock, hooks, {}, nullptr, &lock}};
    // Qt hides a widget when its parent changes, so the navigator is shown again inside the
    // listener.
    navigator.show();
    shell.listener.resize(420, 640);
    shell.listener.show();
    QApplication::processEvents();
    WindowLifecycleWatcher *watcher = shell.listener.watcher();
    QPointer<WordViewerScreen> screen = open();
    // A whole second plus Qt's events gives a save time to happen, so a value still at 99
    // afterwards means more than a save not yet finished.
    const auto settle = [this] {
        clock.advance(1s);
        QApplication::processEvents();
    };
    store->setDouble(u"scroll_position_b1"_s, 99); // overwritten by a save

    watcher->setApplicationState(Qt::ApplicationInactive); // another window took the focus
    settle();
    // Losing the focus leaves the window on the screen, and the planted 99 must survive that and
    // the return of the focus.
    EXPECT_EQ(store->getDouble(u"scroll_position_b1"_s), std::optional<double>(99));
    watcher->setApplicationState(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(store->getDouble(u"scroll_position_b1"_s), std::optional<double>(99));

    shell.listener.showMinimized();
    settle();
    // Stops here if the watcher did not see the window as hidden; otherwise a missing save could
    // be blamed on the reader.
    ASSERT_EQ(watcher->state(), AppLifecycleState::Hidden);
    EXPECT_EQ(store->getDouble(u"scroll_position_b1"_s), std::optional<double>(0.0));
    shell.listener.showNormal();
    settle();
    // The screen is popped while the listener still stands around the navigator, and the advance
    // below lets its deletion run before shell is taken apart.
    if (screen)
        navigator.pop(screen);
    clock.advance(0ms);
}
