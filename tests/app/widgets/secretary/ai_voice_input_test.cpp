/*
 * Drives voice input through its widgets: holding the button by mouse, touch or space, the
 * recording overlay, the selection bar, the level bars and the notes panel. Gestures are sent as
 * synthetic Qt events to the button, which passes them to the controller; the tests then wait on a
 * fake clock until the controller reaches the expected phase and read the widgets or the stored
 * notes. Waiting goes through `until()` and `runTask()` on one shared clock. Model leases must be
 * back at zero at the end, both in the hold tests and after the panel is gone.
 */
#include "app/platform/desktop/haptic_feedback.h"
#include "app/services/secretary/ai_voice_audio_exporter.h"
#include "app/theme/display_settings.h"
#include "app/widgets/secretary/ai_voice_input.h"
#include "app/widgets/secretary/ai_voice_note_bubble.h"
#include "app/widgets/secretary/ai_voice_notes_panel.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_voice_input.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTouchEvent>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class CountingHaptics final : public HapticFeedback {
public:
    int impacts = 0;
    int clicks = 0;
    void lightImpact() override { ++impacts; }
    void selectionClick() override { ++clicks; }
};

// Tests the condition before the first delay, so one that already holds finishes without a wait.
// It has no time limit of its own: a condition that never comes true keeps the coroutine looping.
QCoro::Task<> until(Clock &clock, std::function<bool()> done)
{
    while (!done())
        co_await clock.delay(1ms);
}

// Member order matters here. The fakes take the clock, and the button takes a raw pointer to the
// controller, so each must be declared after what it uses; destruction then runs in reverse and
// the button goes before the controller.
struct HoldFixture : ::testing::Test {
    QTemporaryDir scratch;
    FakeClock clock;
    FakeVoiceInput parts {clock, scratch.filePath(u"ai_voice_notes"_s)};
    std::unique_ptr<AiVoiceInputController> controller = parts.make();
    CountingHaptics haptics;
    AiVoiceHoldButton button {controller.get(), haptics};

    void SetUp() override
    {
        // The notes are loaded before any gesture, so every test starts from an initialised
        // controller.
        runTask(clock, controller->initializeNotes());
        button.resize(132, 48);
    }
    // Runs while the controller and the button still exist, so a lease has to be returned by the
    // end of the recording or transcription itself and not merely by destroying the controller.
    void TearDown() override { EXPECT_EQ(parts.models->openLeases, 0); }

    // Waits out the phases in between. Idle also counts as settled, so a start that fell back to
    // Idle ends the wait too, which is why callers assert Recording afterwards. It also means that
    // a press must have left Idle before this is called, or the wait ends at once.
    void settle()
    {
        runTask(clock, until(clock, [this] {
            const AiVoicePhase phase = controller->phase();
            return phase == AiVoicePhase::Idle || phase == AiVoicePhase::Recording;
        }));
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // The parameter `button` hides the member of the same name, hence `this->button` for the
        // widget. For a move, `button` is NoButton while `buttons` still holds the left one, as Qt
        // reports a drag.
        QMouseEvent event(type, at, this->button.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&this->button, &event);
    }
    // One touch event of the points (id, state).
    void touch(QEvent::Type type, QList<std::pair<int, QEventPoint::State>> points)
    {
        // Static so that one device serves all touch events of the run and outlives each event
        // that points to it.
        static QPointingDevice screen(u"touch"_s, 7, QInputDevice::DeviceType::TouchScreen,
            QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
        QList<QEventPoint> made;
        // All points share one position inside the button, so a touch made here never slides;
        // fingers differ only by id and state.
        for (const auto &[id, state] : points)
            made << QEventPoint(id, state, QPointF(60, 20), button.mapToGlobal(QPointF(60, 20)));
        QTouchEvent event(type, &screen, Qt::NoModifier, made);
        QCoreApplication::sendEvent(&button, &event);
    }
    void key(QEvent::Type type)
    {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QCoreApplication::sendEvent(&button, &event);
    }
};

TEST(AiVoiceTimeLeft, CountsDownWhileRecording)
{
    struct Case {
        AiVoicePhase phase;
        std::chrono::milliseconds elapsed;
        QString shown;
    };
    // The limit is three minutes and a started second counts in full: at 179200 ms 800 ms remain
    // and show as 00:01, at 61500 ms 118.5 s remain and show as 01:59. Outside Recording the
    // elapsed time is ignored, so Saving at 90 s shows the full 03:00.
    const Case cases[] = {{AiVoicePhase::Recording, 0ms, u"03:00"_s}, {AiVoicePhase::Recording, 179200ms, u"00:01"_s},
        {AiVoicePhase::Recording, 180000ms, u"00:00"_s}, {AiVoicePhase::Recording, 61500ms, u"01:59"_s},
        {AiVoicePhase::Saving, 90000ms, u"03:00"_s}};
    for (const Case &test : cases)
        EXPECT_EQ(recordingTimeLeft(test.phase, test.elapsed), test.shown) << test.elapsed.count();
}

TEST_F(HoldFixture, SlidingUpArmsAndLiftingSaves)
{
    // The press lies at y 100, below the 48 pixel high button, which leaves room for the upward
    // slide while the coordinates stay positive.
    mouse(QEvent::MouseButtonPress, {60, 100}, Qt::LeftButton, Qt::LeftButton);
    settle();
    ASSERT_EQ(controller->phase(), AiVoicePhase::Recording);
    EXPECT_EQ(haptics.impacts, 1);
    struct Step {
        qreal y;
        bool armed;
    };
    // With the press at 100, a slide of 64 to y 36 does not arm the cancellation and one of 65 to
    // y 35 does. Coming back down to 90 disarms it again, so the release below saves the note.
    for (const Step step : {Step {36, false}, Step {35, true}, Step {90, false}}) {
        mouse(QEvent::MouseMove, {60, step.y}, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(controller->cancelArmed(), step.armed) << step.y;
    }
    clock.advance(1s);
    mouse(QEvent::MouseButtonRelease, {60, 90}, Qt::LeftButton, Qt::NoButton);
    runTask(clock, until(clock, [this] { return controller->phase() == AiVoicePhase::Idle; }));
    EXPECT_EQ(controller->notes().size(), 1);
}

TEST_F(HoldFixture, RightButtonAndSecondTouchAreIgnored)
{
    mouse(QEvent::MouseButtonPress, {60, 20}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(controller->phase(), AiVoicePhase::Idle);

    touch(QEvent::TouchBegin, {{0, QEventPoint::Pressed}});
    settle();
    ASSERT_EQ(controller->phase(), AiVoicePhase::Recording);
    // The second finger arrives and leaves while the first stays down. Only the finger that began
    // the hold may end it, so the phase must still be Recording after id 1 is released.
    touch(QEvent::TouchUpdate, {{0, QEventPoint::Stationary}, {1, QEventPoint::Pressed}});
    touch(QEvent::TouchUpdate, {{0, QEventPoint::Stationary}, {1, QEventPoint::Released}});
    EXPECT_EQ(controller->phase(), AiVoicePhase::Recording);
    clock.advance(1s);
    touch(QEvent::TouchEnd, {{0, QEventPoint::Released}});
    runTask(clock, until(clock, [this] { return controller->phase() == AiVoicePhase::Idle; }));
    EXPECT_EQ(controller->notes().size(), 1);
}

TEST_F(HoldFixture, SpaceHoldRecordsAndFocusLossCancels)
{
    key(QEvent::KeyPress);
    settle();
    ASSERT_EQ(controller->phase(), AiVoicePhase::Recording);
    clock.advance(1s);
    key(QEvent::KeyRelease);
    runTask(clock, until(clock, [this] { return controller->phase() == AiVoicePhase::Idle; }));
    EXPECT_EQ(controller->notes().size(), 1);

    // The same hold again, but ended by losing the focus: the recording is thrown away, so the
    // count stays at the one note saved above and the capture reports one cancel.
    key(QEvent::KeyPress);
    settle();
    ASSERT_EQ(controller->phase(), AiVoicePhase::Recording);
    QFocusEvent lost(QEvent::FocusOut);
    QCoreApplication::sendEvent(&button, &lost);
    runTask(clock, until(clock, [this] { return controller->phase() == AiVoicePhase::Idle; }));
    EXPECT_EQ(controller->notes().size(), 1);
    EXPECT_EQ(parts.capture->cancels, 1);
}

TEST_F(HoldFixture, TranscriptionTurnsTheControlIntoAStopButton)
{
    key(QEvent::KeyPress);
    settle();
    key(QEvent::KeyRelease);
    runTask(clock, until(clock, [this] { return controller->phase() == AiVoicePhase::Idle; }));
    // The gate must be in place before the transcription starts. It keeps the recogniser waiting
    // so that the Transcribing phase can be observed; the test never opens it, so the click on the
    // stop button is what ends the task.
    parts.recogniser->hold = std::make_shared<CompletionGate>();
    AiVoiceRecordingOverlay overlay(controller.get());
    // Mouse events must pass through the overlay to the widgets beneath it, or it could get in the
    // way of the hold.
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    QCoro::Task<> transcribing = controller->transcribeQueued();
    runTask(clock, until(clock, [this] { return controller->phase() == AiVoicePhase::Transcribing; }));
    EXPECT_EQ(button.mode(), AiVoiceHoldButton::Mode::Stop);
    EXPECT_EQ(overlay.mode(), AiVoiceRecordingOverlay::Mode::Transcribing);
    EXPECT_EQ(overlay.statusLine(), controller->statusText());
    EXPECT_EQ(button.stopButton()->text(), u"Тануды тоқтату"_s);
    button.stopButton()->click();
    runTask(clock, std::move(transcribing));
    EXPECT_EQ(parts.recogniser->cancels, 1);
    EXPECT_EQ(button.mode(), AiVoiceHoldButton::Mode::Hold);
    EXPECT_EQ(overlay.mode(), AiVoiceRecordingOverlay::Mode::None);
}

TEST_F(HoldFixture, OverlayFollowsTheRecording)
{
    AiVoiceRecordingOverlay overlay(controller.get());
    EXPECT_EQ(overlay.mode(), AiVoiceRecordingOverlay::Mode::None);
    // Read while the microphone starts: the notes folder's worker may already be done when begin() returns.
    QStringList starting;
    // The `isEmpty()` test keeps the first reading and ignores later changes of the same phase.
    // The lambda refers to locals of this test, and the connection is cut as soon as `begin()` has
    // returned its task.
    const QMetaObject::Connection watching = QObject::connect(controller.get(), &AiVoiceInputController::changed, [&] {
        if (controller->phase() == AiVoicePhase::Preparing && starting.isEmpty())
            starting = {overlay.timeText(), overlay.statusLine()};
    });
    QCoro::Task<> beginning = controller->begin();
    QObject::disconnect(watching);
    EXPECT_EQ(overlay.mode(), AiVoiceRecordingOverlay::Mode::Recording);
    EXPECT_EQ(starting, (QStringList {u"00:00 / 03:00"_s, u"Микрофон дайындалуда…"_s}));
    runTask(clock, std::move(beginning));
    clock.advance(2s);
    // While the microphone is being prepared the text pairs elapsed time with the limit; once
    // recording runs it counts down instead, so 2 s into the 180 s leave 02:58.
    EXPECT_EQ(overlay.timeText(), u"02:58"_s);
    EXPECT_EQ(overlay.statusLine(), u"Дыбыс жазылуда…"_s);
    // Arming changes the status line at once but does not stop the recording. The decision falls
    // at `release()`, which then discards the audio, so no note appears.
    controller->armCancellation(true);
    EXPECT_EQ(overlay.statusLine(), u"Жазба жойылады"_s);
    runTask(clock, controller->release());
    EXPECT_EQ(overlay.mode(), AiVoiceRecordingOverlay::Mode::None);
    EXPECT_TRUE(controller->notes().isEmpty());
}

TEST(AiVoiceSelectionBar, ButtonsFollowTheSelection)
{
    struct Case {
        int selected;
        int total;
        bool busy;
        bool merge;
        QString toggle;
    };
    // Merging needs at least two selected notes and an idle panel. The toggle's text depends only
    // on whether all notes are selected, so it stays the same when the bar turns busy and its
    // buttons are disabled.
    const Case cases[] = {{1, 3, false, false, u"Бәрін таңдау"_s}, {2, 3, false, true, u"Бәрін таңдау"_s},
        {3, 3, false, true, u"Таңдауды алып тастау"_s}, {3, 3, true, false, u"Таңдауды алып тастау"_s}};
    AiVoiceSelectionBar bar;
    for (const Case &test : cases) {
        bar.setState(test.selected, test.total, test.busy);
        EXPECT_EQ(bar.mergeButton()->isEnabled(), test.merge) << test.selected;
        EXPECT_EQ(bar.toggleAllButton()->isEnabled(), !test.busy);
        EXPECT_EQ(bar.closeButton()->isEnabled(), !test.busy);
        EXPECT_EQ(bar.toggleAllButton()->text(), test.toggle);
    }
    std::optional<QRect> anchor;
    // The handler receives the rectangle of the merge button as an anchor. Only its size is
    // compared, because the coordinate system is not part of this check.
    bar.onMerge = [&](QRect at) { anchor = at; };
    bar.setState(2, 3, false);
    bar.mergeButton()->click();
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->size(), bar.mergeButton()->size());
}

class VoiceZazeSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return true; }
    bool isLoaded() const override { return true; }
};

TEST(AiVoiceSelectionBar, ButtonTextsFollowTheScript)
{
    VoiceZazeSettings settings;
    QWidget page;
    // The settings are attached to the page before the bar is created as its child, so the bar can
    // find them through its parent when it sets its texts. The page is declared after the settings
    // and so is destroyed first, together with the bar it owns.
    DisplaySettings::provide(&page, &settings);
    auto *bar = new AiVoiceSelectionBar(&page);
    bar->setState(1, 3, false);
    EXPECT_TRUE(ZazeTextTransformer::containsZazeScript(bar->toggleAllButton()->text()));
    EXPECT_TRUE(ZazeTextTransformer::containsZazeScript(bar->mergeButton()->text()));
}

TEST(AiVoiceLevelPainter, NewestLevelIsRightMost)
{
    // Five levels fill the last five of 20 bars and the 15 before them stay at zero. Levels are
    // capped at 1, so 1.5 comes out as 1.0.
    const QList<double> bars = AiVoiceLevelPainter::barLevels({0.1, 0.2, 0.3, 0.4, 1.5});
    ASSERT_EQ(bars.size(), 20);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(bars[i], 0.0);
    EXPECT_EQ(bars.mid(15), (QList<double> {0.1, 0.2, 0.3, 0.4, 1.0}));

    // A width of 200 gives each of the 20 bars a slot of 10, so bar 19 starts at 190 and its 6.5
    // width leaves a gap. A full level takes the whole height; level 0 keeps a height of 3,
    // centred at (43 - 3) / 2 = 20.
    const QRectF last = AiVoiceLevelPainter::barRect(19, 1, QSizeF(200, 43));
    EXPECT_DOUBLE_EQ(last.left(), 190);
    EXPECT_DOUBLE_EQ(last.width(), 6.5);
    EXPECT_DOUBLE_EQ(last.height(), 43);
    const QRectF flat = AiVoiceLevelPainter::barRect(0, 0, QSizeF(200, 43));
    EXPECT_DOUBLE_EQ(flat.height(), 3);
    EXPECT_DOUBLE_EQ(flat.top(), 20);
}

// Logs the export steps in call order instead of writing or sharing audio. `prepare()` hands back
// the path and name of the first note, so it must be given at least one.
class RecordingExporter final : public AiVoiceAudioExporter {
public:
    QStringList calls;
    QCoro::Task<AiVoiceExportFile> prepare(QList<AiVoiceNote> notes) override
    {
        calls << u"prepare "_s + QString::number(notes.size());
        co_return AiVoiceExportFile {notes.first().path, notes.first().name, u"audio/wav"_s};
    }
    QCoro::Task<> share(AiVoiceExportFile file, QRect) override
    {
        calls << u"share "_s + file.name;
        co_return;
    }
    QCoro::Task<> cancel() override { co_return; }
};

TEST(AiVoiceNotesPanel, ShowsNotesStopsPlaybackWhenBusyAndShares)
{
    QTemporaryDir scratch;
    FakeClock clock;
    FakeVoiceInput voice {clock, scratch.filePath(u"ai_voice_notes"_s)};
    CountingHaptics haptics;
    auto exporter = std::make_shared<RecordingExporter>();
    auto log = std::make_shared<FakeAudioPlayer::Log>();
    AiVoiceNotesPanel::Parts parts;
    parts.clock = &clock;
    // The test gives up its ownership with `release()` and from here on reaches the controller
    // only through the panel.
    parts.controller = voice.make().release();
    parts.exporter = exporter;
    parts.makePlayer = FakeAudioPlayer::factory(log, &clock);
    parts.haptics = &haptics;
    auto panel = std::make_unique<AiVoiceNotesPanel>(std::move(parts));
    AiVoiceInputController &c = *panel->controller();
    runTask(clock, c.initializeNotes());

    runTask(clock, c.begin());
    clock.advance(2s);
    runTask(clock, c.release());
    ASSERT_EQ(c.notes().size(), 1);
    const QString id = c.notes().first().id;
    AiVoiceNoteBubble *bubble = panel->bubble(id);
    ASSERT_NE(bubble, nullptr);

    runTask(clock, bubble->toggle());
    EXPECT_TRUE(bubble->isPlaying());
    QCoro::Task<> starting = c.begin();
    // No time passes here: playback has to be over as soon as a recording starts, while the task
    // returned by `begin()` has not been awaited yet.
    clock.advance(0ms);
    EXPECT_FALSE(bubble->isPlaying());
    runTask(clock, std::move(starting));
    runTask(clock, c.cancel());

    // The log must show the file prepared from one note first and then shared under that note's
    // name.
    EXPECT_TRUE(runTask(clock, panel->exportNotes({id}, QRect(0, 0, 10, 10))));
    EXPECT_EQ(exporter->calls, (QStringList {u"prepare 1"_s, u"share Дыбыс жазбасы"_s}));

    panel->toggleSelection(id);
    EXPECT_TRUE(panel->selectionBar()->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->selected(), QStringList {id});
    // The reference `c` must not be used after this point. The zero advance lets work that is
    // already due finish before the leases are counted.
    panel.reset();
    clock.advance(0ms);
    EXPECT_EQ(voice.models->openLeases, 0);
}

} // namespace
