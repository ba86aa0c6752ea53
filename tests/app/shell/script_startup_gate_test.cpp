/*
 * Puts the start-up gate, the script toggle and text widgets under a settings controller that runs
 * on a fake clock, a memory store and a fake sync. The controller is provided on a root widget and
 * the widgets below find it from there, so each test chooses whether the settings load before or
 * after the widgets are placed. Work on the controller is run to its end through the fake clock
 * before results are checked.
 */
#include "app/controllers/settings_controller.h"
#include "app/shell/script_startup_gate.h"
#include "app/storage/memory_store.h"
#include "app/widgets/kit/discovery_script_toggle.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_preferences_sync.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class ScriptWidgetsTest : public testing::Test {
protected:
    // A controller whose country is found 1 s after it is asked.
    std::unique_ptr<SettingsController> settings(std::optional<QString> country)
    {
        // The store and sync are shared with the fixture, so a test can seed them before the load
        // and read back what the controller wrote.
        return std::make_unique<SettingsController>(testSettingsDependencies(clock, store, sync, country, 1s));
    }

    // Must stay above sync, whose initialiser uses it: members are initialised in declaration
    // order.
    FakeClock clock;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<FakePreferencesSync> sync = std::make_shared<FakePreferencesSync>(clock);
};

TEST_F(ScriptWidgetsTest, GateHoldsTheStartScreenUntilTheSettingsLoadAndFollowsTheScriptDirection)
{
    sync->signedIn = false;
    QWidget root;
    auto controller = settings(u"CN"_s);
    DisplaySettings::provide(&root, controller.get());
    // Counts calls of the builder, which tells a home that is kept from one that is built again.
    int builds = 0;
    auto *gate = new ScriptStartupGate(clock, [&builds]() {
        ++builds;
        return new QLabel(u"home"_s);
    });
    root.setLayout(new QVBoxLayout);
    root.layout()->addWidget(gate); // the settings are found once the gate is placed
    EXPECT_NE(gate->startScreen(), nullptr);
    EXPECT_EQ(gate->child(), nullptr);
    EXPECT_EQ(builds, 0);

    runTask(clock, controller->loadSettings());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(gate->startScreen(), nullptr);
    ASSERT_NE(gate->child(), nullptr);
    EXPECT_EQ(gate->child()->layoutDirection(), Qt::RightToLeft);

    // Only the direction of the child already built may change; a rebuild would raise builds to 2
    // and lose the state of the widgets inside.
    runTask(clock, controller->setUseZazeScript(false));
    EXPECT_EQ(gate->child()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(builds, 1); // built once, never back to the start screen
    EXPECT_EQ(gate->startScreen(), nullptr);
}

TEST_F(ScriptWidgetsTest, ToggleFlipsTheScriptAndEveryTextBelowFollows)
{
    // An explicit false is stored before the load, so the toggle starts from a known script
    // although no country is found.
    runTask(clock, store->setBool(u"global_useZazeScript"_s, false));
    sync->answer = ordered_json::object();
    QWidget root;
    auto controller = settings(std::nullopt);
    runTask(clock, controller->loadSettings());
    DisplaySettings::provide(&root, controller.get());
    auto *toggle = new DiscoveryScriptToggle(&root);
    auto *greeting = new ZazeText(u"Сәлем"_s, std::nullopt, &root);
    auto *nested = new ZazeText(u"Кітап 2024"_s, std::nullopt, new QWidget(&root));

    // The toggle shows a letter of the script that a click would switch to: with Zaze on it shows
    // the Cyrillic Қ, with Zaze off ق.
    const struct {
        const char *name;
        bool zaze;
        QString letter;
        QString tooltip;
    } steps[] = {{"toZaze", true, u"Қ"_s, DiscoveryScriptToggle::kToCyrillic},
        {"backToCyrillic", false, u"ق"_s, DiscoveryScriptToggle::kToZaze}};
    EXPECT_EQ(toggle->letter(), u"ق"_s);
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        toggle->click();
        clock.advance(0ms); // the script is pushed at once
        EXPECT_EQ(controller->useZaze(), step.zaze);
        EXPECT_EQ(store->getBool(u"global_useZazeScript"_s), step.zaze);
        EXPECT_EQ(sync->pushes.back().useZazeScript, step.zaze);
        EXPECT_EQ(toggle->letter(), step.letter);
        EXPECT_EQ(toggle->tooltipText(), step.tooltip);
        // The expected text is worked out from the source text each time, so switching back must
        // not convert text that was already converted. The nested one sits a level deeper than the
        // toggle.
        for (ZazeText *text : {greeting, nested})
            EXPECT_EQ(text->shownText(), ZazeTextTransformer::transformText(text->sourceText(), step.zaze));
    }
    EXPECT_EQ(sync->pushes.size(), 2u);
    EXPECT_EQ(toggle->iconColor(), QColor::fromRgba(0xFF2F654B));
    runTask(clock, controller->setDarkMode(true));
    EXPECT_EQ(toggle->iconColor(), QColor::fromRgba(0xFFA1CFAC));
}

// A toggle built and shown inside a box that is only later put under the settings finds them when shown again.
TEST_F(ScriptWidgetsTest, ToggleInABoxPlacedLaterFindsTheSettingsWhenShown)
{
    runTask(clock, store->setBool(u"global_useZazeScript"_s, true));
    auto controller = settings(std::nullopt);
    runTask(clock, controller->loadSettings());
    QWidget root;
    DisplaySettings::provide(&root, controller.get());
    auto *box = new QWidget;
    auto *toggle = new DiscoveryScriptToggle(box);
    box->show();
    // The box has no parent yet, so no settings are above the toggle and the stored true does not
    // show.
    EXPECT_EQ(toggle->letter(), u"ق"_s);

    // Qt hides a widget when its parent changes, so the box is shown again; it becomes visible
    // once root is shown too.
    box->setParent(&root);
    box->show();
    root.show();
    EXPECT_EQ(toggle->letter(), u"Қ"_s);
}

} // namespace
