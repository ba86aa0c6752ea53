/*
 * Checks the fake clock that other tests rely on, the cancellation of waits, the runTask driver
 * and, briefly, the real system clock. Small coroutines wait on a clock and runTask drives them to
 * their end, so the tests can compare the exact fake time at which each one woke, failed or was
 * cancelled. With the fake clock, fifteen-minute waits take no real time. Expected times are
 * offsets from the clock's start.
 */
#include "app/platform/system/system_clock.h"
#include "app/utils/async/cancellation.h"
#include "app/utils/async/single_subscription_stream.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Records the time after each wait. The waits run one after another, so the times add up: 1 s and
// 5 s wake at 1000 and 6000 ms, and the whole chain ends at 1,296,000 ms.
QCoro::Task<std::vector<qint64>> waitChain(Clock &clock, std::vector<std::chrono::milliseconds> waits)
{
    std::vector<qint64> wokeAtMs;
    for (const std::chrono::milliseconds wait : waits) {
        co_await clock.delay(wait);
        wokeAtMs.push_back(clock.nowUtcMs());
    }
    co_return wokeAtMs;
}

// Checks the token after each wait and before counting, so a cancellation is noticed on waking and
// that round is not counted. The loop has no other way out than an exception.
QCoro::Task<int> tickUntilCancelled(Clock &clock, CancellationToken cancellation, int *ticks)
{
    for (;;) {
        co_await clock.delay(1s);
        cancellation.throwIfCancelled();
        ++*ticks;
    }
}

QCoro::Task<int> failAfter(Clock &clock, std::chrono::milliseconds wait)
{
    co_await clock.delay(wait);
    throw std::runtime_error("backend down");
}

} // namespace

TEST(FakeClock, RunsAChainOfWaitsFromOneSecondTo900SecondsInstantlyAndInOrder)
{
    FakeClock clock;
    const qint64 start = clock.nowUtcMs();
    const std::vector<qint64> woke = runTask(clock, waitChain(clock, {1s, 5s, 30s, 60s, 300s, 900s}));
    EXPECT_EQ(woke,
        (std::vector<qint64> {
            start + 1000, start + 6000, start + 36000, start + 96000, start + 396000, start + 1296000}));
}

TEST(FakeClock, FiresTimersAtTheirDueTimesInDueOrderWhileAdvancing)
{
    FakeClock clock;
    const qint64 start = clock.nowUtcMs();
    std::vector<std::pair<QString, qint64>> fired;
    // Makes a callback that logs its name with the time since the start. The name is captured by
    // value because it is a parameter of this outer lambda, which has returned by the time the
    // timer fires.
    const auto note = [&](const char *name) {
        return [&, name] { fired.emplace_back(QString::fromLatin1(name), clock.nowUtcMs() - start); };
    };
    ClockTimer late = clock.singleShot(900s, note("late"));
    ClockTimer poll = clock.periodic(20s, note("poll"));
    ClockTimer early = clock.singleShot(20s, note("early")); // same due time as the first poll, started after it
    ClockTimer cancelled = clock.singleShot(10s, note("cancelled"));
    cancelled.cancel();

    // Timers due exactly at the end of the step fire too, hence the poll at 60000. Each callback
    // sees its own due time as the current time, not the end of the step.
    clock.advance(60s);
    EXPECT_EQ(fired,
        (std::vector<std::pair<QString, qint64>> {
            {"poll", 20000}, {"early", 20000}, {"poll", 40000}, {"poll", 60000}}));
    EXPECT_TRUE(late.isActive());
    EXPECT_FALSE(early.isActive());
    EXPECT_EQ(clock.nowUtcMs(), start + 60000);

    poll = ClockTimer(); // dropping the handle stops the timer
    fired.clear();
    // The clock goes from 60 s to 960 s, yet the late timer reports 900000: its due time counts
    // from when it was started.
    clock.advance(900s);
    EXPECT_EQ(fired, (std::vector<std::pair<QString, qint64>> {{"late", 900000}}));
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST(FakeClock, WallClockChangesLeaveTimersAndSteadyTimeAlone)
{
    FakeClock clock(1000000);
    ClockTimer timer = clock.singleShot(10s, [] {});
    const qint64 steady = clock.steadyMicros();
    // Moves the wall clock back from 1,000,000 ms to 5000 ms; the timer must still have its full
    // 10 s to go.
    clock.setNowUtcMs(5000);
    EXPECT_EQ(clock.nowUtcMs(), 5000);
    EXPECT_EQ(clock.nowUtcMicros(), 5000000);
    EXPECT_EQ(clock.steadyMicros(), steady);
    EXPECT_EQ(clock.timeToNextTimer(), std::chrono::microseconds(10s));
}

TEST(Cancellation, ACancelledTaskStopsAtItsNextWait)
{
    FakeClock clock;
    CancellationToken cancellation;
    int ticks = 0;
    // Ticks are counted at 1, 2 and 3 s. The cancellation at 3.5 s does not cut the plain delay
    // short, so the task wakes at 4 s and throws there with three ticks.
    ClockTimer canceller = clock.singleShot(3500ms, [&] { cancellation.cancel(); });
    EXPECT_THROW(runTask(clock, tickUntilCancelled(clock, cancellation, &ticks)), OperationCancelled);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(clock.nowUtcMs(), FakeClock::kDefaultStartUtcMs + 4000);
}

TEST(Cancellation, ADelayWithATokenEndsEarlyWhenCancelled)
{
    FakeClock clock;
    CancellationToken cancellation;
    ClockTimer canceller = clock.singleShot(2s, [&] { cancellation.cancel(); });
    EXPECT_THROW(runTask(clock, clock.delay(900s, cancellation)), OperationCancelled);
    EXPECT_EQ(clock.nowUtcMs(), FakeClock::kDefaultStartUtcMs + 2000);
    // The abandoned 900 s delay must take its timer with it.
    EXPECT_EQ(clock.pendingTimerCount(), 0);

    EXPECT_THROW(runTask(clock, clock.delay(1s, cancellation)), OperationCancelled); // already cancelled
    CancellationToken untouched;
    runTask(clock, clock.delay(1s, untouched));
    // 2000 ms from the cancelled delay, nothing from the one cancelled beforehand, and 1000 ms
    // from the untouched one.
    EXPECT_EQ(clock.nowUtcMs(), FakeClock::kDefaultStartUtcMs + 3000);
}

TEST(RunTask, RethrowsWhatTheTaskThrew)
{
    FakeClock clock;
    try {
        runTask(clock, failAfter(clock, 30s));
        FAIL() << "expected the task's exception";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "backend down");
    }
    EXPECT_EQ(clock.nowUtcMs(), FakeClock::kDefaultStartUtcMs + 30000);
}

TEST(RunTask, FailsClearlyWhenTheTaskCanNeverFinish)
{
    FakeClock clock;
    RunTaskOptions options;
    // Nothing will ever arrive here, so a short limit keeps the test quick.
    options.quietLimit = 10ms;
    auto nothingComes = std::make_unique<SingleSubscriptionStream<int>>();
    EXPECT_THROW(runTask(clock, nothingComes->next(), options), TaskStuck);

    // A periodic timer alone keeps time moving but never finishes the task.
    auto stillNothing = std::make_unique<SingleSubscriptionStream<int>>();
    ClockTimer poll = clock.periodic(20ms, [] {});
    // The poll always leaves a next timer to advance to, so this case is ended by a bound on timer
    // steps.
    options.maxTimerSteps = 50;
    EXPECT_THROW(runTask(clock, stillNothing->next(), options), TaskStuck);

    // Ending the streams lets the abandoned tasks finish rather than leak.
    nothingComes.reset();
    stillNothing.reset();
    runPendingEvents();
}

TEST(RunTask, RunsQueuedEventsBeforeMovingTheClock)
{
    FakeClock clock;
    bool posted = false;
    // A queued call runs only from the event loop, so it is still waiting when the task starts.
    // The task's zero-length delay is due at once, and the event must get its turn before the task
    // reads the flag.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { posted = true; }, Qt::QueuedConnection);
    const auto check = [](Clock &clock, bool *posted) -> QCoro::Task<bool> {
        co_await clock.delay(0ms);
        co_return *posted;
    };
    EXPECT_TRUE(runTask(clock, check(clock, &posted)));
    EXPECT_EQ(clock.nowUtcMs(), FakeClock::kDefaultStartUtcMs);
}

TEST(SystemClock, ReportsTheSystemTimeAndFiresItsTimersFromTheEventLoop)
{
    SystemClock clock;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    EXPECT_NEAR(double(clock.nowUtcMs()), double(before), 5000.0);
    int fired = 0;
    ClockTimer timer = clock.singleShot(0ms, [&] { ++fired; });
    EXPECT_EQ(fired, 0); // never inside the call that starts it
    // The timer was started before this delay of the same length, and the extra round of events
    // covers anything still queued.
    runTask(clock, clock.delay(0ms));
    runPendingEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isActive());
}
