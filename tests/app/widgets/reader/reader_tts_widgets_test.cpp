/*
 * Drives the read-aloud widgets with hand-made playback states and checks what they show and which
 * actions they trigger. The mini player gets states directly and its buttons report to a
 * PlayerTaps list; the intonation dialog listens to DemoStandIn, which logs the calls it receives
 * and passes on states when told to. The voice picker is checked for its search and the choice it
 * reports, and the layer for choosing between orb, dock and nothing. Widgets are found by object
 * name, so these names are part of what the tests fix.
 */
#include "app/platform/desktop/haptic_feedback.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/widgets/read_aloud/draggable_tts_dock.h"
#include "app/widgets/read_aloud/glass_read_aloud_orb.h"
#include "app/widgets/reader/reader_read_aloud_layer.h"
#include "app/widgets/reader/reader_tts_intonation_dialog.h"
#include "app/widgets/reader/reader_tts_mini_player.h"
#include "app/widgets/reader/reader_tts_voice_picker.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Which of the player's actions ran.
struct PlayerTaps {
    QStringList taps;
    // The callbacks capture this, so a PlayerTaps has to outlive the player that uses them. The
    // list is positional: its order must match the members of Actions, or a button would log
    // another one's name.
    ReaderTtsMiniPlayer::Actions actions()
    {
        const auto tap = [this](QString name) { return [this, name] { taps << name; }; };
        return {tap(u"previous"_s), tap(u"playPause"_s), tap(u"next"_s), tap(u"stop"_s), tap(u"speed"_s),
            tap(u"voices"_s), tap(u"signIn"_s), tap(u"retry"_s)};
    }
};

ZelmoraTtsReaderState stateIn(ZelmoraTtsPlaybackPhase phase)
{
    ZelmoraTtsReaderState state;
    state.phase = phase;
    return state;
}

// Searches all descendants and gives null when nothing matches. The default type suits checks for
// mere presence; a concrete type is needed to call its methods.
template<typename T = QWidget>
T *named(const QWidget &root, const QString &name)
{
    return root.findChild<T *>(name);
}

// A missing label reads as empty text, so the comparison fails instead of dereferencing null.
QString textOf(const QWidget &root, const QString &name)
{
    const QLabel *label = named<QLabel>(root, name);
    return label ? label->text() : QString();
}

// An engine that only reports, for the demonstration dialog.
class DemoStandIn : public ReaderReadAloud {
public:
    ZelmoraTtsReaderState now;
    std::function<void()> listener;
    QStringList calls;
    // Holds one listener at a time: a second subscription would replace the first. The cancelling
    // function captures this, so the engine must outlive the subscription.
    Subscription onChanged(std::function<void()> l) override
    {
        listener = std::move(l);
        return Subscription([this] { listener = nullptr; });
    }
    const ZelmoraTtsReaderState &state() const override { return now; }
    // A QCoro task runs at once up to its first suspension, and there is none here, so the call is
    // logged before the caller gets the task back.
    QCoro::Task<> stop() override
    {
        calls << u"stop"_s;
        co_return;
    }
    void dispose() override { }
    // Logs just the number of segments, as in "start 3"; playback doesn't begin until the test
    // reports it.
    QCoro::Task<> startReading(QList<ZelmoraTtsBookSegment> segments, int) override
    {
        calls << u"start %1"_s.arg(segments.size());
        co_return;
    }
    void report(ZelmoraTtsReaderState state)
    {
        // Stored before the listener runs, since a listener that reads state() has to find the new
        // one.
        now = state;
        if (listener)
            listener();
    }
};

} // namespace

TEST(ReaderTtsMiniPlayer, DownloadAndErrorPhasesShowTheirBarAndAction)
{
    PlayerTaps taps;
    ReaderTtsMiniPlayer player({Qt::white, false, false}, taps.actions());
    ZelmoraTtsReaderState downloading = stateIn(ZelmoraTtsPlaybackPhase::downloadingModel);
    // Half a percent is still too little to show as progress. A maximum of 0 is how QProgressBar
    // is told to show a busy indicator.
    downloading.downloadProgress = 0.005;
    player.setReaderState(downloading);
    ASSERT_TRUE(named<QProgressBar>(player, u"tts-dock-progress"_s));
    EXPECT_EQ(named<QProgressBar>(player, u"tts-dock-progress"_s)->maximum(), 0) << "indeterminate";
    // The bar counts in thousandths: 0.4 becomes 400.
    downloading.downloadProgress = 0.4;
    player.setReaderState(downloading);
    EXPECT_EQ(named<QProgressBar>(player, u"tts-dock-progress"_s)->value(), 400);

    const struct {
        bool auth;
        QString label;
        QString tap;
    } rows[] = {{true, u"Кіру"_s, u"signIn"_s}, {false, u"Қайталау"_s, u"retry"_s}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        // Both rows share one player and one log, so the taps of the previous row have to go
        // first.
        taps.taps.clear();
        ZelmoraTtsReaderState failed = stateIn(ZelmoraTtsPlaybackPhase::error);
        failed.authRequired = row.auth;
        player.setReaderState(failed);
        // Looked up anew for each state, so no pointer to a button of an earlier state is used.
        auto *action = named<QPushButton>(player, u"tts-dock-error-action"_s);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->text(), row.label);
        EXPECT_EQ(textOf(player, u"tts-dock-title"_s), u"Zelmora TTS қатесі."_s);
        action->click();
        named<QToolButton>(player, u"tts-dock-close"_s)->click();
        EXPECT_EQ(taps.taps, (QStringList {row.tap, u"stop"_s}));
    }
}

TEST(ReaderTtsMiniPlayer, ThePlayerRowFollowsVoicesSpeedAndBusyPhases)
{
    PlayerTaps taps;
    ReaderTtsMiniPlayer player({Qt::white, false, false}, taps.actions());
    ZelmoraTtsReaderState playing = stateIn(ZelmoraTtsPlaybackPhase::playing);
    playing.speakers = {u"Voice one"_s};
    playing.totalEntries = 10;
    // The index counts from 0 and the label from 1, so 2 of 10 entries reads as 3/10.
    playing.currentEntryIndex = 2;
    // Shown with two decimals, hence "1.30x" and not "1.3x".
    playing.speed = 1.3;
    player.setReaderState(playing);
    EXPECT_FALSE(named(player, u"tts-dock-voice"_s)) << "one voice: no voice button";
    EXPECT_EQ(textOf(player, u"tts-dock-parts"_s), u"Бөлік 3/10 · Voice one"_s);
    EXPECT_EQ(named<QPushButton>(player, u"tts-dock-speed"_s)->text(), u"1.30x"_s);
    for (const QString name : {u"tts-dock-previous"_s, u"tts-dock-play"_s, u"tts-dock-next"_s})
        named<QToolButton>(player, name)->click();
    named<QPushButton>(player, u"tts-dock-speed"_s)->click();
    EXPECT_EQ(taps.taps, (QStringList {u"previous"_s, u"playPause"_s, u"next"_s, u"speed"_s}));

    playing.speakers = {u"Voice one"_s, u"Voice two"_s};
    // Two changes at once: a second speaker brings the voice button, and synthesizing swaps
    // play/pause for the busy ring.
    playing.phase = ZelmoraTtsPlaybackPhase::synthesizing;
    player.setReaderState(playing);
    auto *voices = named<QToolButton>(player, u"tts-dock-voice"_s);
    ASSERT_TRUE(voices);
    EXPECT_EQ(voices->toolTip(), u"Дауысты таңдау (2)"_s);
    EXPECT_TRUE(named(player, u"tts-dock-busy"_s));
    EXPECT_FALSE(named(player, u"tts-dock-play"_s)) << "a busy ring in place of play/pause";

    // With no speakers the label has no name to append, and it also puts spaces around the slash.
    playing.speakers.clear();
    playing.phase = ZelmoraTtsPlaybackPhase::paused;
    player.setReaderState(playing);
    EXPECT_EQ(textOf(player, u"tts-dock-parts"_s), u"Бөлік 3 / 10"_s);
}

TEST(ReaderTtsVoicePicker, SearchesFromNineVoicesAndReportsTheTappedOne)
{
    QStringList nine;
    // Only voice 4 contains "podcast", so the search below has a single match, away from both ends
    // of the list.
    for (int i = 0; i < 9; ++i)
        nine << (i == 4 ? u"Podcast voice"_s : u"Book voice %1"_s.arg(i));
    ReaderTtsVoicePicker picker(nine, 2, true, {false, Qt::white, Qt::black, false});
    ASSERT_TRUE(named<QLineEdit>(picker, u"tts-voice-search"_s));
    EXPECT_EQ(picker.shownVoices().size(), 9);
    // Surrounding spaces and letter case must not matter to the search.
    named<QLineEdit>(picker, u"tts-voice-search"_s)->setText(u"  PODCAST "_s);
    EXPECT_EQ(picker.shownVoices(), QList<int> {4});
    EXPECT_EQ(textOf(picker, u"tts-voice-title"_s), u"Дауысты таңдау (9)"_s) << "the header counts all voices";

    std::optional<ReaderTtsVoicePicker::Choice> chosen;
    picker.setOnChosen([&chosen](ReaderTtsVoicePicker::Choice choice) { chosen = choice; });
    // The list is still filtered to one row here, so an index into the shown rows would be 0 and
    // not 4.
    named<QPushButton>(picker, u"tts-voice-4"_s)->click();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->kind, ReaderTtsVoicePicker::Choice::Kind::Voice);
    EXPECT_EQ(chosen->index, 4) << "the index in the full list";
    named<QPushButton>(picker, u"tts-voice-rhythm"_s)->click();
    EXPECT_EQ(chosen->kind, ReaderTtsVoicePicker::Choice::Kind::Rhythm);

    // One voice fewer than above, just under the number at which the search field appears.
    ReaderTtsVoicePicker eight(nine.mid(0, 8), 0, false, {true, Qt::white, Qt::white, false});
    EXPECT_FALSE(named(eight, u"tts-voice-search"_s));
    EXPECT_FALSE(named(eight, u"tts-voice-rhythm"_s)) << "no intonation row without punctuation prosody";
    EXPECT_EQ(eight.sheetColour(), QColor(0x14, 0x1B, 0x2D));
}

TEST(ReaderTtsIntonationDialog, ListensStopsAndShowsTheEnginesError)
{
    DemoStandIn demo;
    ReaderTtsIntonationDialog dialog(demo, false);
    auto *toggle = named<QPushButton>(dialog, u"tts-rhythm-toggle"_s);
    // The same sentence with a full stop, a question mark and an exclamation mark. Each is one
    // segment, which is why the engine is asked to start 3.
    EXPECT_EQ(textOf(dialog, u"tts-rhythm-content"_s), u"Сен келдің.\nСен келдің?\nСен келдің!"_s);
    EXPECT_EQ(toggle->text(), u"Тыңдау"_s);
    toggle->click();
    // The dialog takes its state from the engine, so the test reports playing by hand; the next
    // click then means stop.
    demo.report(stateIn(ZelmoraTtsPlaybackPhase::playing));
    EXPECT_EQ(toggle->text(), u"Тоқтату"_s);
    toggle->click();
    EXPECT_EQ(demo.calls, (QStringList {u"start 3"_s, u"stop"_s}));

    // The error message takes the place of the sample sentences in the same label.
    ZelmoraTtsReaderState failed = stateIn(ZelmoraTtsPlaybackPhase::error);
    failed.errorMessage = u"Модель жоқ."_s;
    demo.report(failed);
    EXPECT_EQ(textOf(dialog, u"tts-rhythm-content"_s), u"Модель жоқ."_s);
}

TEST(ReaderReadAloudLayer, ShowsTheDockWhileReadingElseTheOrbAndKeepsClearOfTheBottomBars)
{
    using Shown = ReaderReadAloudLayer::Shown;
    using Inputs = ReaderReadAloudLayer::Inputs;
    // The change runs after the phase is set, on otherwise default inputs, so a row names only
    // what sets it apart.
    const auto with = [](ZelmoraTtsPlaybackPhase phase, std::function<void(Inputs &)> change) {
        Inputs inputs;
        inputs.state.phase = phase;
        change(inputs);
        return inputs;
    };
    // The rows also fix precedence: bulk deletion hides even a playing dock, while a lack of
    // segments hides the orb but not the dock of a paused reading.
    const struct {
        const char *name;
        Inputs inputs;
        Shown shown;
    } rows[] = {
        {"idle", with(ZelmoraTtsPlaybackPhase::idle, [](Inputs &) {}), Shown::Orb},
        {"playing", with(ZelmoraTtsPlaybackPhase::playing, [](Inputs &) {}), Shown::Dock},
        {"error", with(ZelmoraTtsPlaybackPhase::error, [](Inputs &) {}), Shown::Dock},
        {"bulkDelete", with(ZelmoraTtsPlaybackPhase::playing, [](Inputs &i) { i.bulkDelete = true; }), Shown::None},
        {"exporting", with(ZelmoraTtsPlaybackPhase::idle, [](Inputs &i) { i.exporting = true; }), Shown::None},
        {"noSegments", with(ZelmoraTtsPlaybackPhase::idle, [](Inputs &i) { i.hasSegments = false; }), Shown::None},
        {"noSegmentsReading", with(ZelmoraTtsPlaybackPhase::paused, [](Inputs &i) { i.hasSegments = false; }),
            Shown::Dock},
    };
    FakeClock clock;
    QWidget area;
    area.resize(600, 800);
    ReaderReadAloudLayer layer(&area, clock, HapticFeedback::platform(), {});
    // One layer goes through all the rows, so whatever the previous row showed has to be hidden
    // again.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReaderReadAloudLayer::placement(row.inputs), row.shown);
        layer.update(row.inputs);
        // isHidden() and not isVisible(): the area itself is not shown, so isVisible() would be
        // false for its children in every row.
        EXPECT_EQ(!layer.orb()->isHidden(), row.shown == Shown::Orb);
        EXPECT_EQ(!layer.dock()->isHidden(), row.shown == Shown::Dock);
    }

    Inputs pages = with(ZelmoraTtsPlaybackPhase::playing, [](Inputs &i) {
        i.pageMode = true;
        i.pageCount = 2;
    });
    EXPECT_EQ(ReaderReadAloudLayer::bottomReserve(pages), 76);
    // Pending edits that the user may act on add 68 to the 76 reserved for the page controls,
    // giving 144.
    pages.pendingEdits = pages.canEdit = true;
    EXPECT_EQ(ReaderReadAloudLayer::bottomReserve(pages), 144);
    // pendingEdits stays true, yet without the right to edit it reserves nothing, and the hidden
    // controls give back the rest.
    pages.controlsShown = false;
    pages.canEdit = false;
    EXPECT_EQ(ReaderReadAloudLayer::bottomReserve(pages), 0);
}
