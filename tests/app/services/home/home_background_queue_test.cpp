/*
 * Checks a queue that runs keyed background work one task at a time, waiting for idle before each.
 * Scheduling returns a future, and callers of the same key share its completion; start lets the
 * work begin and dispose ends the waiting. The fixture supplies the idle wait from a fake clock,
 * so each test moves time by hand and reads the order from the ran and failed logs. A future
 * completes even when its work fails or is dropped.
 */
#include "app/services/home/home_background_queue.h"
#include "app/utils/async/one_shot_signal.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace home_background_queue_test {
namespace {

// A queue whose idle wait is 120 ms of the fake clock, with a log of what ran and what failed.
struct QueueFixture {
    // The clock and the logs are declared before the queue, whose callbacks use them through this;
    // members are destroyed in reverse order, so the queue goes first.
    FakeClock clock;
    QStringList ran;
    QStringList failed;
    HomeBackgroundQueue queue {
        [this] { return clock.delay(120ms); }, [this](const QString &key, std::exception_ptr) { failed.append(key); }};

    // The work still waiting on the fake clock ends here, so no coroutine outlives the test.
    ~QueueFixture()
    {
        queue.dispose();
        // The step limit keeps a timer that keeps renewing itself from hanging the test.
        for (int step = 0; step < 100 && clock.advanceToNextTimer(); ++step) { }
    }

    // The returned lambda is no coroutine itself. It passes the name by value to record, whose
    // coroutine frame then owns a copy, so the work can outlive the lambda.
    HomeBackgroundQueue::Work work(QString name)
    {
        return [this, name]() -> QCoro::Task<> { return record(name); };
    }
    QCoro::Task<> record(QString name)
    {
        // The name is logged before the wait, so ran shows the order in which tasks started, not
        // finished.
        ran.append(name);
        co_await clock.delay(1s);
    }
};

// Counts completions of a queue future.
QCoro::Task<> countWhenDone(QCoro::Task<> future, int &done)
{
    co_await std::move(future);
    ++done;
}

// Runs timers one after another until none is left, which carries the queue through its idle waits
// and the tasks' own delays.
void settle(FakeClock &clock)
{
    for (int step = 0; step < 100 && clock.advanceToNextTimer(); ++step) { }
    clock.advance(0ms);
}

TEST(HomeBackgroundQueue, TwoSchedulesOfAPendingKeyRunTheSecondWorkOnceAndShareOneCompletion)
{
    QueueFixture f;
    int done = 0;
    countWhenDone(f.queue.schedule(u"profile"_s, f.work(u"first"_s)), done);
    // The second schedule replaces the pending work but not the key's place or future, so one run
    // raises done to 2.
    countWhenDone(f.queue.schedule(u"profile"_s, f.work(u"second"_s)), done);
    settle(f.clock);
    EXPECT_TRUE(f.ran.isEmpty()) << "nothing runs before start";
    EXPECT_EQ(f.queue.pendingKeys(), QStringList {u"profile"_s});

    f.queue.start();
    settle(f.clock);
    EXPECT_EQ(f.ran, QStringList {u"second"_s});
    EXPECT_EQ(done, 2);
}

TEST(HomeBackgroundQueue, ARunningKeyHandsBackItsCompletionAndDropsTheNewWork)
{
    QueueFixture f;
    auto gate = std::make_shared<OneShotSignal>();
    int done = 0;
    countWhenDone(f.queue.schedule(u"books"_s,
                      [gate, &f]() -> QCoro::Task<> {
                          f.ran.append(u"running"_s);
                          // The gate is handed over as a parameter because parameters are kept in
                          // the coroutine's frame, while captures would end with the lambda
                          // object.
                          return [](std::shared_ptr<OneShotSignal> g) -> QCoro::Task<> { co_await g->wait(); }(gate);
                      }),
        done);
    f.queue.start();
    f.clock.advance(120ms);
    ASSERT_EQ(f.queue.runningKey(), u"books"_s);

    // The key is already running, so this work is neither queued nor run later; the caller only
    // gets the running task's completion.
    countWhenDone(f.queue.schedule(u"books"_s, f.work(u"late"_s)), done);
    EXPECT_TRUE(f.queue.pendingKeys().isEmpty());
    EXPECT_EQ(done, 0);
    gate->complete();
    settle(f.clock);
    EXPECT_EQ(done, 2) << "both callers end with the running task";
    EXPECT_EQ(f.ran, QStringList {u"running"_s});
}

TEST(HomeBackgroundQueue, RunsByPriorityThenSchedulingOrderAndALaterUrgentTaskGoesNext)
{
    QueueFixture f;
    // A lower number runs earlier, so this task comes last although it was scheduled first. The
    // task with -1 arrives while books is running: it does not interrupt it, but overtakes the two
    // waiting at 0.
    f.queue.schedule(u"article-index"_s, f.work(u"article-index"_s), 2);
    f.queue.schedule(u"books"_s, f.work(u"books"_s), 0);
    f.queue.schedule(u"articles"_s, f.work(u"articles"_s), 0);
    f.queue.schedule(u"stories"_s, f.work(u"stories"_s), 0);
    f.queue.start();
    f.clock.advance(120ms);
    ASSERT_EQ(f.ran, QStringList {u"books"_s});
    f.queue.schedule(u"local-details"_s, f.work(u"local-details"_s), -1);
    settle(f.clock);
    EXPECT_EQ(f.ran, (QStringList {u"books"_s, u"local-details"_s, u"articles"_s, u"stories"_s, u"article-index"_s}));
}

TEST(HomeBackgroundQueue, EachTaskWaitsForIdleAfterThePreviousOne)
{
    QueueFixture f;
    f.queue.schedule(u"a"_s, f.work(u"a"_s));
    f.queue.schedule(u"b"_s, f.work(u"b"_s));
    f.queue.start();
    // The task a starts at 120 ms and works until 1120 ms. A fresh idle wait then puts the start
    // of b at 1240 ms.
    f.clock.advance(119ms);
    EXPECT_TRUE(f.ran.isEmpty());
    f.clock.advance(1ms);
    EXPECT_EQ(f.ran, QStringList {u"a"_s});
    f.clock.advance(1s + 119ms); // a's work, then all but the last millisecond of b's idle wait
    EXPECT_EQ(f.ran, QStringList {u"a"_s});
    f.clock.advance(1ms);
    EXPECT_EQ(f.ran, (QStringList {u"a"_s, u"b"_s}));
}

TEST(HomeBackgroundQueue, DisposeReleasesEveryWaiterAndRunsNothingMore)
{
    QueueFixture f;
    int done = 0;
    countWhenDone(f.queue.schedule(u"a"_s, f.work(u"a"_s)), done);
    countWhenDone(f.queue.schedule(u"b"_s, f.work(u"b"_s)), done);
    countWhenDone(f.queue.schedule(u"c"_s, f.work(u"c"_s), 3), done);
    f.queue.start();
    f.clock.advance(120ms);
    ASSERT_EQ(f.ran, QStringList {u"a"_s});

    f.queue.dispose();
    // Pending tasks complete without having run. The running one is not cancelled, so its waiter
    // is counted only after its one-second delay has passed.
    EXPECT_EQ(done, 2) << "the pending two at once";
    int late = 0;
    countWhenDone(f.queue.schedule(u"d"_s, f.work(u"d"_s)), late);
    EXPECT_EQ(late, 1) << "work after dispose is dropped and its future already complete";
    settle(f.clock);
    EXPECT_EQ(done, 3) << "the running task finishes its work";
    EXPECT_EQ(f.ran, QStringList {u"a"_s});
}

TEST(HomeBackgroundQueue, AFailingTaskIsReportedAndStopsNothing)
{
    QueueFixture f;
    int done = 0;
    // This lambda has no co_ keyword, so it throws at the call itself and never returns a task.
    // The queue has to catch that as well as an error met while awaiting.
    countWhenDone(f.queue.schedule(u"books"_s, []() -> QCoro::Task<> { throw std::runtime_error("offline"); }), done);
    countWhenDone(f.queue.schedule(u"articles"_s, f.work(u"articles"_s)), done);
    f.queue.start();
    settle(f.clock);
    EXPECT_EQ(f.failed, QStringList {u"books"_s});
    EXPECT_EQ(f.ran, QStringList {u"articles"_s});
    EXPECT_EQ(done, 2) << "a failed task's future completes without an error";
}

} // namespace
} // namespace home_background_queue_test
