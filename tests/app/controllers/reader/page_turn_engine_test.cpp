/*
 * Drives PageTurnEngine without a window: pointer calls, taps and controller requests go in, and
 * the index, offset, curl, captured slots, sounds and page reports are read back. Turner owns the
 * engine and what it works with; its hooks record captures, reports and content taps, and a fake
 * clock plays the animation. A turn captures two page images, animates and changes the index when
 * it lands, while reduced motion or a failed capture changes the page at once. Reports and sounds
 * can arrive through queued events, so some tests run the pending events before reading them.
 */
#include "app/controllers/reader/book_page_turn_controller.h"
#include "app/controllers/reader/page_turn_engine.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr double kWidth = 400;
constexpr double kHeight = 600;

// An engine over fixture pages laid out at 400 × 600 and ratio 2, with a capture that can fail.
struct Turner {
    // The engine is declared last and so destroyed first, while the clock, the controller and the
    // records its hooks write to still exist.
    FakeClock clock;
    // Shared with the fake player, so the calls can still be read after the engine and its player
    // are gone.
    std::shared_ptr<FakeAudioPlayer::Log> sounds = std::make_shared<FakeAudioPlayer::Log>();
    BookPageTurnController controller;
    std::vector<int> reports;
    int contentTaps = 0;
    bool captureFails = false;
    std::vector<std::pair<PageSlot, double>> captures;
    PageTurnEngine::Inputs inputs;
    std::unique_ptr<PageTurnEngine> engine;

    // Without `layout` the engine has no view size, which is the state before the first layout; a
    // turn asked for then is refused.
    explicit Turner(int pages = 5, int index = 0, bool rightToLeft = false, bool layout = true)
    {
        inputs.pageCount = pages;
        inputs.initialIndex = index;
        inputs.rightToLeft = rightToLeft;
        inputs.controller = &controller;
        PageTurnEngine::Hooks hooks;
        // Notes the slot and the ratio before it may fail, so a failed attempt is recorded too. A
        // null image stands for the failure; otherwise ratio 2 gives 800 × 1200 pixels.
        hooks.capture = [this](PageSlot slot, double ratio) {
            captures.emplace_back(slot, ratio);
            if (captureFails)
                return QImage();
            QImage image(QSize(kWidth * ratio, kHeight * ratio), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            return image;
        };
        hooks.pageChanged = [this](int page) { reports.push_back(page); };
        hooks.contentTap = [this] { ++contentTaps; };
        engine = std::make_unique<PageTurnEngine>(clock, FakeAudioPlayer::factory(sounds), inputs, hooks);
        engine->setPixelRatio(2);
        if (layout)
            engine->setViewSize({kWidth, kHeight});
        runPendingEvents();
    }

    // Changes the fixture's own copy and hands it over whole, so what an earlier update set stays
    // in force in the next one.
    void update(const std::function<void(PageTurnEngine::Inputs &)> &change)
    {
        change(inputs);
        engine->updateInputs(inputs);
        runPendingEvents();
    }
    // A drag held at height y, moved in steps of at most 10 px.
    void drag(double dx, double y = kHeight / 2)
    {
        engine->pointerDown(1, y);
        engine->dragStart();
        double left = dx;
        // Ends once the rest is mere rounding error. A drag of -124, for example, is twelve steps
        // of -10 and one of -4.
        while (std::abs(left) > 1e-9) {
            const double step = std::clamp(left, -10.0, 10.0);
            engine->dragUpdate(step);
            left -= step;
        }
    }
    // The velocity is in pixels per second with the sign of the movement; zero stands for a finger
    // that stopped before it was lifted.
    void release(double velocity = 0)
    {
        engine->dragEnd(velocity);
        engine->pointerFinished(1);
    }
    // One second outlasts the longest turn checked here, 520 ms.
    void finish() { clock.advance(1s); }
    int plays() const { return sounds->count(u"play"_s); }
};

} // namespace

TEST(PageTurnEngine, RequestsThatCannotBeServedAnswerFalseAndChangeNothing)
{
    const struct {
        const char *name;
        int index;
        bool layout;
        bool busy;
        TurnWay way;
    } rows[] = {
        {"nextOnLastPage", 4, true, false, TurnWay::Forward},
        {"previousOnFirstPage", 0, true, false, TurnWay::Backward},
        {"nextDuringATurn", 2, true, true, TurnWay::Forward},
        {"previousDuringATurn", 2, true, true, TurnWay::Backward},
        {"nextBeforeLayout", 2, false, false, TurnWay::Forward},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A busy row starts a turn first. The index stays at 2 until that turn lands, so it can be
        // compared with the starting index in both kinds of row.
        Turner t(5, row.index, false, row.layout);
        if (row.busy)
            ASSERT_TRUE(t.controller.nextPage());
        // Read after the first turn has begun, so the comparison shows that the refused request
        // did not disturb it.
        const double offset = t.engine->dragOffset();
        const bool answer = row.way == TurnWay::Forward ? t.controller.nextPage() : t.controller.previousPage();
        EXPECT_FALSE(answer);
        EXPECT_EQ(t.engine->currentIndex(), row.index);
        EXPECT_EQ(t.engine->dragOffset(), offset);
        if (!row.busy)
            EXPECT_FALSE(t.engine->isBusyTurning());
    }
    // With no engine attached, the controller refuses turns instead of failing.
    BookPageTurnController detached;
    EXPECT_FALSE(detached.nextPage());
    EXPECT_FALSE(detached.canTurnNext());
}

TEST(PageTurnEngine, AControllerTurnLiftsFromTheLowerPageAndArcsBackOverIt)
{
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        Turner t(5, 2);
        ASSERT_TRUE(forward ? t.controller.nextPage() : t.controller.previousPage());
        // The sign follows the direction: forward starts at -16.8 px and peaks at -40.32, backward
        // has the same amounts above zero.
        const double side = forward ? -1 : 1;
        EXPECT_NEAR(t.engine->curlY(), side * 0.028 * kHeight, 1e-9);
        ASSERT_TRUE(t.engine->liftTween());
        ASSERT_TRUE(t.engine->liftTween()->arcPeak);
        EXPECT_NEAR(*t.engine->liftTween()->arcPeak, side * 0.0672 * kHeight, 1e-9);
        EXPECT_TRUE(t.engine->isTurning());
        EXPECT_TRUE(t.controller.isTurning());
        // The page that curls at full ratio, the one beneath at no more than 1.25.
        ASSERT_EQ(t.captures.size(), 2u);
        // Going back, the previous page is the one that curls, coming in over the current page;
        // this is why the slots differ by direction.
        EXPECT_EQ(t.captures[0], std::make_pair(forward ? PageSlot::Current : PageSlot::Previous, 2.0));
        EXPECT_EQ(t.captures[1], std::make_pair(forward ? PageSlot::Next : PageSlot::Current, 1.25));
        t.finish();
        EXPECT_EQ(t.engine->currentIndex(), forward ? 3 : 1);
        EXPECT_EQ(t.reports, std::vector<int> {forward ? 3 : 1});
        EXPECT_FALSE(t.engine->hasImages());
        EXPECT_FALSE(t.engine->isBusyTurning());
        EXPECT_EQ(t.engine->curlY(), 0);
    }
}

TEST(PageTurnEngine, AMidHeightTapLiftsStraightAndOuterTapsTurn)
{
    Turner t(5, 2);
    // A tap at mid-height has no upper or lower side to lean to, so the lift has no arc.
    t.engine->tapUp({0.9 * kWidth, kHeight / 2});
    ASSERT_TRUE(t.engine->liftTween());
    EXPECT_FALSE(t.engine->liftTween()->arcPeak);
    t.finish();
    t.engine->tapUp({0.1 * kWidth, 0.9 * kHeight});
    EXPECT_TRUE(t.engine->liftTween()->arcPeak);
    t.finish();
    t.engine->tapUp({0.5 * kWidth, kHeight / 2});
    // The two side taps went from 2 to 3 and back. The tap in the middle turned nothing and
    // reached contentTap.
    EXPECT_EQ(t.reports, (std::vector<int> {3, 2}));
    EXPECT_EQ(t.contentTaps, 1);
}

TEST(PageTurnEngine, TurnsLastTheirClampedDurationsOnTheFrameClock)
{
    const struct {
        const char *name;
        std::function<void(Turner &)> start;
        // The fast release shows the lower limit: -20000 px/s is 50 widths a second, which would
        // cover the 1.5 widths left in about 30 ms, yet 210 is expected. For the slow one, a drag
        // of 0.8 widths shows as 0.16 + 0.64 × 1.42 = 1.07, which leaves 0.93 of the full 2.
        int durationMs;
        int landsOn;
    } rows[] = {
        {"automaticTurn", [](Turner &t) { t.controller.nextPage(); }, 520, 3},
        {"settleBackFromAShortDrag", [](Turner &t) { t.drag(-0.2 * kWidth), t.release(); }, 130, 2},
        {"fastRelease", [](Turner &t) { t.drag(-0.4 * kWidth), t.release(-20000); }, 210, 3},
        // 0.93 × width left at 3.8 × width per second: a release slower than that does not slow the turn.
        {"slowReleaseKeepsTheTurnsPace", [](Turner &t) { t.drag(-0.8 * kWidth), t.release(-2 * kWidth); }, 245, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Turner t(5, 2);
        row.start(t);
        EXPECT_EQ(t.engine->animationDuration(), std::chrono::milliseconds(row.durationMs));
        // Stops one millisecond short: the index may change just when the animation ends, not
        // while the page is still moving.
        t.clock.advance(std::chrono::milliseconds(row.durationMs - 1));
        EXPECT_TRUE(t.engine->isAnimating());
        EXPECT_EQ(t.engine->currentIndex(), 2);
        t.clock.advance(1ms);
        EXPECT_FALSE(t.engine->isBusyTurning());
        EXPECT_EQ(t.engine->currentIndex(), row.landsOn);
        EXPECT_EQ(t.reports.size(), row.landsOn != 2 ? 1u : 0u);
    }
}

TEST(PageTurnEngine, AMidTurnFrameShowsTheCurlBetweenItsEnds)
{
    Turner t(5, 2);
    t.controller.nextPage();
    // Well inside the 520 ms, so progress and offset must lie clear of both ends.
    t.clock.advance(160ms);
    const std::optional<PageTurnEngine::Curl> curl = t.engine->curl();
    ASSERT_TRUE(curl);
    EXPECT_GT(curl->progress, 0.2);
    EXPECT_LT(curl->progress, 1.9);
    EXPECT_EQ(curl->underIndex, 3);
    EXPECT_LT(t.engine->dragOffset(), -1); // left to right, forward runs towards −2 × width
    EXPECT_GT(t.engine->dragOffset(), -2 * kWidth);
}

TEST(PageTurnEngine, AReleasedDragTurnsPastThirtyPercentOrByAFlingsDirection)
{
    // Drag and velocity are signed by screen direction, negative to the left; with `rightToLeft`
    // the same sign means the opposite turn. A fling decides by its own direction, even against a
    // longer drag, and a speed of 480 is not yet a fling while 600 is.
    const struct {
        const char *name;
        int index;
        bool rightToLeft;
        double drag;
        double velocity;
        int landsOn;
    } rows[] = {
        {"slowAt31Percent", 2, false, -0.31 * kWidth, 0, 3},
        {"slowAt29Percent", 2, false, -0.29 * kWidth, 0, 2},
        {"slowBackAt31Percent", 2, false, 0.31 * kWidth, 0, 1},
        {"shortFlingForward", 2, false, -0.05 * kWidth, -600, 3},
        {"flingAgainstALongDrag", 2, false, -0.6 * kWidth, 600, 1},
        {"flingAt480IsNotFast", 2, false, -0.05 * kWidth, -480, 2},
        {"rightToLeftRightDragTurnsForward", 2, true, 0.5 * kWidth, 0, 3},
        {"rightToLeftLeftDragTurnsBack", 2, true, -0.5 * kWidth, 0, 1},
        {"flingForwardOnTheLastPage", 4, false, -0.5 * kWidth, -900, 4},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Turner t(5, row.index, row.rightToLeft);
        t.drag(row.drag);
        t.release(row.velocity);
        t.finish();
        EXPECT_EQ(t.engine->currentIndex(), row.landsOn);
        // A drag that falls back, or has no page to go to, must stay silent: no report and no
        // sound.
        EXPECT_EQ(t.reports.size(), row.landsOn != row.index ? 1u : 0u);
        EXPECT_EQ(t.plays(), row.landsOn != row.index ? 1 : 0);
    }
}

TEST(PageTurnEngine, ABackwardDragOnTheFirstPageBarelyMovesAndShowsNoCurl)
{
    Turner t(5, 0);
    // The finger travels 320 px, but with no page before the first the offset stays below 10. The
    // engine counts as dragging, not as turning.
    t.drag(0.8 * kWidth);
    EXPECT_TRUE(t.engine->isDragging());
    EXPECT_FALSE(t.engine->isTurning());
    EXPECT_EQ(t.engine->turnDir(), TurnDir::None);
    EXPECT_LT(std::abs(t.engine->dragOffset()), 10.0);
    EXPECT_FALSE(t.engine->curl());
    t.release();
    t.finish();
    EXPECT_EQ(t.engine->currentIndex(), 0);
}

TEST(PageTurnEngine, ADragRunsTheCurlAheadOfTheFingerAndLeansToAnEdgeGrab)
{
    // The bias is zero for a grab in the middle third of the height and reaches 0.14 × 600 = 84 px
    // at an edge. Its sign swaps between top and bottom and again between forward and backward.
    const struct {
        const char *name;
        double grabY;
        bool forward;
        double bias;
    } rows[] = {
        {"middle", 0.5 * kHeight, true, 0},
        {"insideTheMiddleThird", 0.65 * kHeight, true, 0},
        {"topForward", 0, true, 0.14 * kHeight},
        {"bottomForward", kHeight, true, -0.14 * kHeight},
        {"topBackward", 0, false, -0.14 * kHeight},
        {"bottomBackward", kHeight, false, 0.14 * kHeight},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Turner t(5, 2);
        t.drag(row.forward ? -100 : 100, row.grabY);
        EXPECT_NEAR(t.engine->cornerGrabBiasY(row.forward), row.bias, 1e-9);
        const std::optional<PageTurnEngine::Curl> curl = t.engine->curl();
        ASSERT_TRUE(curl);
        const double y = row.bias; // the finger stays at its grab height
        // visualDragDistance is what the curl is drawn from: 100 px of finger travel give 64 + 36
        // × 1.42 = 115.12 forward.
        const double distance = t.engine->visualDragDistance(row.forward, 100);
        // The floor of 0.18 × width keeps the angle moderate while the distance is short, the
        // squared term flattens it as the turn goes on, and the clamp bounds it. For "topForward",
        // atan2(84, 115.12) × 0.52 × 0.987 gives about 0.32, just under the limit.
        EXPECT_NEAR(curl->angle,
            std::clamp(std::atan2(y, std::max(distance, 0.18 * kWidth)) * 0.52
                    * (1 - 0.65 * std::pow(distance / (2 * kWidth), 2)),
                -0.34, 0.34),
            1e-9);
    }
    Turner t;
    // The first 0.16 of the width follows the finger one to one. Beyond that the curl gains on it,
    // by 1.42 forward and 1.56 backward, and it stops at 1.92 widths, which is 768 px here.
    EXPECT_DOUBLE_EQ(t.engine->visualDragDistance(true, 0.1 * kWidth), 0.1 * kWidth);
    EXPECT_DOUBLE_EQ(t.engine->visualDragDistance(true, 0.5 * kWidth), (0.34 * 1.42 + 0.16) * kWidth);
    EXPECT_DOUBLE_EQ(t.engine->visualDragDistance(false, 0.5 * kWidth), (0.34 * 1.56 + 0.16) * kWidth);
    EXPECT_DOUBLE_EQ(t.engine->visualDragDistance(true, 3 * kWidth), 1.92 * kWidth);
}

TEST(PageTurnEngine, ReducedMotionChangesThePageAtOnceWithTheSoundAndAReport)
{
    Turner t(5, 2);
    t.engine->setReduceMotion(true);
    EXPECT_TRUE(t.controller.nextPage());
    // Checked without advancing the clock, since there is no animation to wait for.
    EXPECT_EQ(t.engine->currentIndex(), 3);
    t.drag(-0.5 * kWidth);
    EXPECT_FALSE(t.engine->isTurning());
    t.release();
    EXPECT_EQ(t.engine->currentIndex(), 4);
    t.engine->tapUp({0.1 * kWidth, 100});
    // The index has already changed, but the reports are read after the pending events have run.
    runPendingEvents();
    EXPECT_EQ(t.reports, (std::vector<int> {3, 4, 3}));
    EXPECT_EQ(t.plays(), 3);
    EXPECT_TRUE(t.captures.empty());
    EXPECT_FALSE(t.engine->isBusyTurning());
}

TEST(PageTurnEngine, ANewInitialIndexMidTurnLandsAtTheEndUnreportedAndAtOnceWhenIdle)
{
    Turner t(9, 2);
    t.controller.nextPage();
    t.clock.advance(100ms);
    // The new index waits for the running turn: the page stays 2 until the end and then becomes 7,
    // not the 3 the turn was heading for. No report goes out, because this index came from the
    // inputs.
    t.update([](PageTurnEngine::Inputs &in) { in.initialIndex = 7; });
    EXPECT_EQ(t.engine->currentIndex(), 2);
    t.finish();
    EXPECT_EQ(t.engine->currentIndex(), 7);
    EXPECT_TRUE(t.reports.empty());
    // With nine pages, 20 is clamped to the last index, 8.
    t.update([](PageTurnEngine::Inputs &in) { in.initialIndex = 20; });
    EXPECT_EQ(t.engine->currentIndex(), 8);
    EXPECT_TRUE(t.reports.empty());
}

TEST(PageTurnEngine, AChangeMidTurnCancelsItAndClampsTheIndex)
{
    // Each change makes the captured images or the geometry of the turn out of date. The index
    // therefore stays at 3, except with two pages, where 1 is the last one left.
    const struct {
        const char *name;
        std::function<void(Turner &)> change;
        int index;
    } rows[] = {
        {"fewerPages", [](Turner &t) { t.update([](PageTurnEngine::Inputs &in) { in.pageCount = 2; }); }, 1},
        {"direction", [](Turner &t) { t.update([](PageTurnEngine::Inputs &in) { in.rightToLeft = true; }); }, 3},
        {"paper", [](Turner &t) { t.update([](PageTurnEngine::Inputs &in) { in.paper = 0xFF111827; }); }, 3},
        {"width",
            [](Turner &t) {
                t.engine->setViewSize({kWidth + 1, kHeight});
            },
            3},
        {"height",
            [](Turner &t) {
                t.engine->setViewSize({kWidth, kHeight - 0.6});
            },
            3},
        {"pixelRatio", [](Turner &t) { t.engine->setPixelRatio(1.5); }, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Turner t(5, 3);
        t.controller.nextPage();
        t.clock.advance(100ms);
        row.change(t);
        EXPECT_FALSE(t.engine->isBusyTurning());
        EXPECT_FALSE(t.engine->hasImages());
        EXPECT_EQ(t.engine->dragOffset(), 0);
        EXPECT_EQ(t.engine->currentIndex(), row.index);
        // Lets the time of the cancelled turn pass, to show that nothing left over from it still
        // changes the page.
        t.finish();
        EXPECT_EQ(t.engine->currentIndex(), row.index); // a cancelled turn never commits
        EXPECT_TRUE(t.reports.empty());
    }
    Turner still(5, 3);
    still.controller.nextPage();
    // Differences of 0.4 px and 0.005 in ratio are ignored, so rounding in the layout does not
    // cancel a turn, while 0.6 px in the rows above does.
    still.engine->setViewSize({kWidth + 0.4, kHeight});
    still.engine->setPixelRatio(2.005);
    EXPECT_TRUE(still.engine->isTurning()); // below the thresholds
}

TEST(PageTurnEngine, AColourChangeWhileIdleOnlyReleasesTheImages)
{
    Turner t(5, 2);
    t.drag(-100);
    // A curl is showing, so the cancel has to animate back, and the clock must run before the
    // engine is at rest.
    t.engine->dragCancel();
    EXPECT_TRUE(t.engine->isAnimating());
    t.finish();
    t.engine->pointerDown(1, 10);
    t.engine->dragStart();
    t.engine->dragCancel(); // no curl shown: straight back to rest
    EXPECT_FALSE(t.engine->isBusyTurning());
    EXPECT_EQ(t.engine->currentIndex(), 2);
    // No turn is running, so there is nothing to cancel: the images in the old colour go and the
    // page stays.
    t.update([](PageTurnEngine::Inputs &in) { in.shadow = 0x85000000; });
    EXPECT_FALSE(t.engine->hasImages());
    EXPECT_EQ(t.engine->currentIndex(), 2);
}

TEST(PageTurnEngine, AOnePageViewIgnoresDragsAndSideTapsAndLoadsNoSound)
{
    Turner t(1, 0);
    t.drag(-200);
    EXPECT_FALSE(t.engine->isDragging());
    // Side taps are still taken as turn requests, so they do not become content taps even with no
    // page to turn to.
    t.engine->tapUp({0.1 * kWidth, 100});
    t.engine->tapUp({0.9 * kWidth, 100});
    EXPECT_EQ(t.contentTaps, 0);
    t.engine->tapUp({0.5 * kWidth, 100});
    EXPECT_EQ(t.contentTaps, 1);
    EXPECT_FALSE(t.engine->increase());
    // A single page cannot turn, so no player is created for it.
    EXPECT_EQ(t.sounds->created, 0);
    EXPECT_EQ(t.engine->accessibleValue(), u"1 / 1"_s);
    EXPECT_FALSE(t.engine->increasedValue());

    Turner two(2, 0);
    EXPECT_EQ(two.sounds->count(u"setAsset assets/sounds/page_turn.wav"_s), 1); // loaded ahead of the first turn
}

TEST(PageTurnEngine, AFailedCaptureChangesThePageAtOnce)
{
    Turner t(5, 2);
    // The first capture already gives a null image. The turn is still answered with true, and the
    // page changes with its sound and report but no animation.
    t.captureFails = true;
    EXPECT_TRUE(t.controller.nextPage());
    EXPECT_EQ(t.engine->currentIndex(), 3);
    EXPECT_FALSE(t.engine->isBusyTurning());
    runPendingEvents();
    EXPECT_EQ(t.reports, std::vector<int> {3});
    EXPECT_EQ(t.plays(), 1);
    t.drag(-200); // a drag without the image shows no curl
    EXPECT_FALSE(t.engine->isTurning());
}

TEST(PageTurnEngine, AccessibilityTellsThePageAndTurnsFromMidHeight)
{
    Turner t(5, 2);
    // The spoken value counts from one, so index 2 reads as 3.
    EXPECT_EQ(t.engine->accessibleValue(), u"3 / 5"_s);
    EXPECT_EQ(t.engine->increasedValue(), u"4 / 5"_s);
    EXPECT_EQ(t.engine->decreasedValue(), u"2 / 5"_s);
    EXPECT_TRUE(t.engine->decrease());
    // There is no pointer behind this turn, so it takes the middle of the height and lifts without
    // an arc.
    EXPECT_EQ(t.engine->grabY(), kHeight / 2);
    EXPECT_FALSE(t.engine->liftTween()->arcPeak);
    t.finish();
    EXPECT_EQ(t.engine->accessibleValue(), u"2 / 5"_s);
}

TEST(PageTurnEngine, SoundFollowsTheSettingAndEndsWithTheView)
{
    Turner t(5, 2);
    t.update([](PageTurnEngine::Inputs &in) { in.soundOn = false; });
    // The turn itself still runs with the sound off; it is just the play call that is left out.
    t.controller.nextPage();
    t.finish();
    EXPECT_EQ(t.plays(), 0);
    EXPECT_EQ(t.sounds->calls.last(), u"pause"_s); // the stop
    t.update([](PageTurnEngine::Inputs &in) { in.soundOn = true; });
    t.controller.nextPage();
    // Destroys the engine in the middle of a turn. The player must be disposed of once, and the
    // controller must not keep a link to the engine that is gone.
    t.engine.reset();
    runPendingEvents();
    EXPECT_EQ(t.plays(), 1);
    EXPECT_EQ(t.sounds->count(u"dispose"_s), 1);
    EXPECT_FALSE(t.controller.isAttached());
}

TEST(BookPageTurnController, ANewerViewKeepsTheLinkWhenTheOlderGoes)
{
    Turner older;
    BookPageTurnController &controller = older.controller;
    FakeClock clock;
    PageTurnEngine::Inputs inputs;
    inputs.pageCount = 3;
    inputs.controller = &controller;
    // Attaching a second engine moves the controller's link to it. It is declared after `older`,
    // which owns the controller, and so is destroyed first.
    PageTurnEngine newer(clock, FakeAudioPlayer::factory(older.sounds), inputs, {});
    // The older engine lets go of a controller that no longer points to it, so the newer link must
    // survive.
    older.update([](PageTurnEngine::Inputs &in) { in.controller = nullptr; });
    EXPECT_TRUE(controller.isAttached());
    // The answers come from the newer engine at index 0 of three pages. It has no view size yet,
    // so canTurnNext() depends on the pages and not on the layout.
    EXPECT_TRUE(controller.canTurnNext());
    EXPECT_FALSE(controller.canTurnPrevious());
}
