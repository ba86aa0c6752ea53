/*
 * Drives a settings panel over a real controller and checks the widgets, the controller and the
 * store beneath it together. A test first sets the scripted server copy and writes any stored
 * values, then calls loaded(), and only then builds panels from the controller it returns, because
 * the load must see those values. Widgets are found by object name and clicked or moved as a user
 * would. Where a test reads the store after a change, it runs the pending events first, so that
 * the write has had time to finish.
 */
#include "app/controllers/settings_controller.h"
#include "app/storage/memory_store.h"
#include "app/widgets/settings/reading_mode_tile.h"
#include "app/widgets/settings/settings_colour_button.h"
#include "app/widgets/settings/settings_panel.h"
#include "app/widgets/settings/settings_slider.h"
#include "app/widgets/settings/settings_switch.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_preferences_sync.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QRegularExpression>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A loaded controller over a scratch store and a scripted server copy, and the panel over it.
class SettingsPanelTest : public testing::Test {
protected:
    // Builds the controller only when called, so whatever the test has put into store and sync
    // before is there for the load. The load is run to its end on the fake clock before returning.
    // A second call would destroy the first controller, and with it the ground under any reference
    // or panel made from it.
    SettingsController &loaded()
    {
        m_controller
            = std::make_unique<SettingsController>(testSettingsDependencies(clock, store, sync, std::nullopt, 0ms));
        runTask(clock, m_controller->loadSettings());
        return *m_controller;
    }
    // Writes past the controller, as a value left over from an earlier run, so it belongs before
    // loaded().
    void storeBool(const QString &key, bool value) { runTask(clock, store->setBool(key, value)); }

    // A wrong name or a wrong type records a failure but still returns null, since EXPECT does not
    // stop the test; an ASSERT_TRUE on the pointers in the caller is what does.
    template<typename T>
    T *find(const QWidget &panel, const QString &name)
    {
        T *widget = panel.findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // A number as the panel writes it (shown in Zaze, it is wrapped in direction isolates).
    static QString shown(ZazeText *text) { return text->sourceText(); }

    // The order of these members matters: sync is built from the clock, and the controller,
    // declared last, is destroyed first, while what it was built from still exists.
    FakeClock clock;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<FakePreferencesSync> sync = std::make_shared<FakePreferencesSync>(clock);
    std::unique_ptr<SettingsController> m_controller;
};

TEST_F(SettingsPanelTest, TheReadingFormatIsOfferedOnlyWithACallbackAndItsSelectedTileDoesNothing)
{
    sync->signedIn = false;
    SettingsController &controller = loaded();
    {
        // Without a callback neither tile is created, even though the panel is told to start in
        // page-turn mode.
        SettingsPanel panel(controller, true, nullptr);
        EXPECT_EQ(panel.findChild<ReadingModeTile *>(u"settings-format-scroll"_s), nullptr);
        EXPECT_EQ(panel.findChild<ReadingModeTile *>(u"settings-format-page"_s), nullptr);
    }
    std::vector<bool> calls;
    SettingsPanel panel(controller, true, [&calls](bool pageTurn) { calls.push_back(pageTurn); });
    auto *scroll = find<ReadingModeTile>(panel, u"settings-format-scroll"_s);
    auto *page = find<ReadingModeTile>(panel, u"settings-format-page"_s);
    ASSERT_TRUE(scroll && page);
    EXPECT_TRUE(page->isSelected());
    EXPECT_FALSE(scroll->isSelected());

    page->click(); // already selected
    EXPECT_TRUE(calls.empty());
    scroll->click();
    // The callback is given the new mode, and the panel moves its own mode and selection without
    // being told from outside.
    EXPECT_EQ(calls, std::vector<bool>({false}));
    EXPECT_FALSE(panel.isPageTurnMode());
    EXPECT_TRUE(scroll->isSelected());
    // The selection has moved, so now it is the scroll tile whose click changes nothing and calls
    // nobody.
    scroll->click();
    EXPECT_EQ(calls.size(), 1u);
    page->click();
    EXPECT_EQ(calls, std::vector<bool>({false, true}));
}

TEST_F(SettingsPanelTest, FontSliderShowsTheEffectiveSizeAndOnlyTheUsersMovementStoresIt)
{
    sync->signedIn = false;
    storeBool(u"global_useZazeScript"_s, true); // Zaze, and no size ever chosen: 18
    SettingsController &controller = loaded();
    SettingsPanel panel(controller, false, nullptr);
    auto *slider = find<SettingsSlider>(panel, u"settings-font-slider"_s);
    auto *value = find<ZazeText>(panel, u"settings-font-value"_s);
    ASSERT_TRUE(slider && value);
    // The slider spans 24 points from 12, so 18 lies 6/24, a quarter, of the way along.
    // Multiplying first matters: 6 / 24 alone is 0 in whole numbers.
    EXPECT_EQ(slider->value(), (18 - 12) * SettingsPanel::kFontSliderSteps / 24);
    EXPECT_EQ(shown(value), u"18"_s);
    // Placing the slider while building the panel must not count as a choice. Otherwise merely
    // opening the panel would store the default 18 as if the user had picked it.
    EXPECT_EQ(controller.fontSizeSource(), std::nullopt);
    EXPECT_EQ(store->getDouble(u"global_fontSize"_s), std::nullopt);

    // 12 + 20 = 32. A setValue() from outside stands for the user's drag and is stored, unlike the
    // panel's own placing.
    slider->setValue(SettingsPanel::kFontSliderSteps * 20 / 24); // 32
    runPendingEvents();
    EXPECT_EQ(controller.storedFontSize(), 32);
    EXPECT_EQ(controller.fontSizeSource(), SettingsController::Source::Local);
    EXPECT_EQ(store->getString(u"global_fontSize_source"_s), u"local"_s);
    EXPECT_EQ(shown(value), u"32"_s);
}

TEST_F(SettingsPanelTest, AServerSizeBeyondTheSliderStaysStored)
{
    // The slider ends at 12 + 24 = 36, so 40 lies beyond it.
    sync->answer = ordered_json {{"fontSize", 40}};
    SettingsController &controller = loaded();
    ASSERT_EQ(controller.fontSize(), 40);
    {
        SettingsPanel panel(controller, false, nullptr);
        // The thumb stops at its end while the label gives the real size. Writing the thumb's
        // position back would cut the stored 40 down to 36.
        EXPECT_EQ(find<SettingsSlider>(panel, u"settings-font-slider"_s)->value(), SettingsPanel::kFontSliderSteps);
        EXPECT_EQ(shown(find<ZazeText>(panel, u"settings-font-value"_s)), u"40"_s);
        // Other changes rebuild the panel and place the slider again, still without storing it.
        find<SettingsColourButton>(panel, u"settings-colour-FFF8F3E6"_s)->click();
        runPendingEvents();
    }
    // Checked after the panel is destroyed, so a write made while closing it would be caught too.
    EXPECT_EQ(controller.storedFontSize(), 40);
    EXPECT_EQ(controller.fontSizeSource(), SettingsController::Source::Remote);
    EXPECT_EQ(store->getDouble(u"global_fontSize"_s), 40);
}

TEST_F(SettingsPanelTest, LineSliderMovesInFifteenthsAndShowsOneDecimal)
{
    sync->signedIn = false;
    SettingsController &controller = loaded();
    SettingsPanel panel(controller, false, nullptr);
    auto *slider = find<SettingsSlider>(panel, u"settings-line-slider"_s);
    auto *value = find<ZazeText>(panel, u"settings-line-value"_s);
    ASSERT_TRUE(slider && value);
    // 1.5 + 3/15 = 1.7, hence step 3.
    EXPECT_EQ(shown(value), u"1.7"_s);
    EXPECT_EQ(slider->value(), 3);

    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    runPendingEvents();
    // Step 4 gives 1.5 + 4/15, about 1.767. It is stored unrounded; only the label is cut to one
    // decimal, 1.8.
    EXPECT_DOUBLE_EQ(controller.lineHeight(), 1.5 + 4.0 / 15);
    EXPECT_DOUBLE_EQ(*store->getDouble(u"global_lineHeight"_s), 1.5 + 4.0 / 15);
    EXPECT_EQ(shown(value), u"1.8"_s);
}

TEST_F(SettingsPanelTest, BackgroundChoiceTurnsDarkModeAndItsSwitchInTheSameRebuild)
{
    sync->signedIn = false;
    SettingsController &controller = loaded();
    SettingsPanel panel(controller, false, nullptr);
    // These pointers are used again after each click, so a rebuild has to update the widgets in
    // place and not replace them.
    auto *dark = find<SettingsSwitch>(panel, u"settings-dark"_s);
    auto *black = find<SettingsColourButton>(panel, u"settings-colour-FF111827"_s);
    auto *green = find<SettingsColourButton>(panel, u"settings-colour-FFE6F3E6"_s);
    ASSERT_TRUE(dark && black && green);
    EXPECT_EQ(black->toolTip(), u"قارا"_s);
    EXPECT_TRUE(find<SettingsColourButton>(panel, u"settings-colour-FFFFFFFF"_s)->isSelected());

    // No events are run between the click and the checks: mode, switch and selected colour must
    // all have changed by the time click() returns.
    black->click();
    EXPECT_TRUE(controller.isDarkMode());
    EXPECT_TRUE(dark->isChecked());
    EXPECT_TRUE(black->isSelected());
    EXPECT_EQ(black->checkColour(), QColor(Qt::white));
    EXPECT_EQ(find<ZazeText>(panel, u"settings-font-value"_s)->baseStyle()->color, QColor(Qt::white));

    // A light colour turns dark mode off again, so the surface and the switch cannot disagree.
    green->click();
    EXPECT_FALSE(controller.isDarkMode());
    EXPECT_FALSE(dark->isChecked());
    EXPECT_TRUE(green->isSelected());
    EXPECT_FALSE(black->isSelected());
    EXPECT_EQ(green->checkColour(), QColor::fromRgba(0xFF2F654B));

    dark->click(); // the switch itself: on, and the dark surface chosen with it
    EXPECT_TRUE(controller.isDarkMode());
    EXPECT_TRUE(black->isSelected());
    auto *sound = find<SettingsSwitch>(panel, u"settings-sound"_s);
    EXPECT_TRUE(sound->isChecked());
    sound->click();
    runPendingEvents();
    EXPECT_FALSE(controller.navigationSoundEnabled());
    EXPECT_EQ(store->getBool(u"navigation_sound_enabled"_s), false);
}

TEST_F(SettingsPanelTest, ZazeWrittenLabelsShowAsWrittenAndTheFormatTextsFollowTheScript)
{
    sync->signedIn = false;
    SettingsController &controller = loaded();
    SettingsPanel panel(controller, false, [](bool) {});
    // Gathers the texts afresh on each call, since the shown text changes with the script.
    const auto texts = [&panel] {
        QStringList shownTexts;
        for (const ZazeText *text : panel.findChildren<ZazeText *>())
            shownTexts.append(text->shownText());
        return shownTexts;
    };
    // This label is written in Zaze in the source, so it reads the same with the setting off and
    // on.
    EXPECT_TRUE(texts().contains(u"وقۋ پاراماتىرلەرى"_s));
    EXPECT_TRUE(texts().contains(u"Парақтап оқу"_s));

    runTask(clock, controller.setUseZazeScript(true));
    EXPECT_TRUE(texts().contains(u"وقۋ پاراماتىرلەرى"_s));
    EXPECT_FALSE(texts().contains(u"Парақтап оқу"_s));
    // One label left unconverted is enough to fail here. The Kazakh letters are listed singly
    // because they lie outside the ranges А-Я and а-я.
    EXPECT_TRUE(texts().filter(QRegularExpression(u"[А-Яа-яӘәҒғҚқҢңӨөҰұҮүІі]"_s)).isEmpty());
}

} // namespace
