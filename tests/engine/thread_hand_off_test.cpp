#include "engine/thread_hand_off.h"
#include "tests/engine/event_loop.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

RunTaskOptions whileBusy(const QThreadPool &pool)
{
    return {.outsideWorkPending = [&pool] { return pool.activeThreadCount() > 0; }};
}

// Eats the queued calls sent to the object it watches, as Qt drops those of an object deleted before their turn.
class DropsQueuedCalls : public QObject {
public:
    int dropped = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MetaCall)
            return false;
        ++dropped;
        return true;
    }
};

} // namespace

// A job runs off the caller's thread; its value, or what it throws, comes back to the caller. Jobs given to a pool
// of one thread run in the order given, each seeing what the one before it wrote.
TEST(ThreadHandOff, RunsAJobOnThePoolAndHandsBackItsOutcome)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    FakeClock clock;
    QThread *const caller = QThread::currentThread();

    EXPECT_NE(runTask(clock, threadHandOff::run(pool, [] { return QThread::currentThread(); }), whileBusy(pool)),
        caller);
    EXPECT_THROW(runTask(clock, threadHandOff::run(pool, []() -> int { throw std::runtime_error("refused"); }),
                     whileBusy(pool)),
        std::runtime_error);

    std::vector<int> seen; // touched by the worker only, then read here once it is done
    std::vector<QCoro::Task<>> jobs;
    for (int i = 0; i < 20; ++i)
        jobs.push_back(threadHandOff::run(pool, [&seen, i] { seen.push_back(i); }));
    for (QCoro::Task<> &job : jobs)
        runTask(clock, std::move(job), whileBusy(pool));
    ASSERT_EQ(seen.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(seen[i], i);
}

// A spawned job's value, or what it throws, reaches every holder of its handle, whether it awaits or blocks. A job
// dropped unrun (its pool's queue cleared) ends its waits with Dropped instead of leaving them suspended.
TEST(ThreadHandOff, SpawnsAJobWhoseOutcomeEveryHolderReads)
{
    QThreadPool pool;
    FakeClock clock;
    const threadHandOff::Spawned<int> answer = threadHandOff::spawn(pool, [] { return 42; });
    const threadHandOff::Spawned<int> shared = answer;
    const auto refused = threadHandOff::spawn(pool, []() -> int { throw std::runtime_error("refused"); });
    EXPECT_EQ(answer.waitForResult(), 42);
    EXPECT_EQ(runTask(clock, shared.result(), whileBusy(pool)), 42);
    EXPECT_THROW(refused.waitForResult(), std::runtime_error);
    EXPECT_THROW(runTask(clock, refused.result(), whileBusy(pool)), std::runtime_error);

    QThreadPool single;
    single.setMaxThreadCount(1);
    QSemaphore blocker;
    threadHandOff::start(single, [&blocker] { blocker.acquire(); });
    const auto dropped = threadHandOff::spawn(single, [] { return 1; });
    QCoro::Task<int> droppedRun = threadHandOff::run(single, [] { return 2; });
    single.clear();
    blocker.release();
    single.waitForDone();
    EXPECT_THROW(dropped.waitForResult(), threadHandOff::Dropped);
    EXPECT_THROW(runTask(clock, std::move(droppedRun)), threadHandOff::Dropped);
}

// Work posted from a worker runs on the context's thread, on a later turn of its event loop; with no context there
// is nowhere to run it, and the caller is told so.
TEST(ThreadHandOff, PostsWorkToTheContextsThreadOnALaterTurn)
{
    QObject context;
    std::atomic<bool> posted = false;
    QThread *ranOn = nullptr;
    QThreadPool pool;
    threadHandOff::start(pool, [&] {
        posted = threadHandOff::post(&context, [&ranOn] { ranOn = QThread::currentThread(); });
    });
    pool.waitForDone();
    EXPECT_TRUE(posted);
    EXPECT_EQ(ranOn, nullptr);
    EXPECT_TRUE(processEventsUntil([&ranOn] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QThread::currentThread());

    bool ran = false;
    EXPECT_FALSE(threadHandOff::post(nullptr, [&ran] { ran = true; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

// A call waits until the work has run on the context's thread, so the caller reads what it wrote with nothing more
// to order the two; on the caller's own thread it runs at once; with no context nothing runs.
TEST(ThreadHandOff, CallsWorkOnTheContextsThreadAndWaitsForIt)
{
    QThread worker;
    worker.start();
    auto *context = new QObject;
    context->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, context, &QObject::deleteLater);

    int written = 0; // a plain int: only the call's wait orders the write before the reads below
    QThread *ranOn = nullptr;
    EXPECT_TRUE(threadHandOff::call(context, [&] {
        written = 42;
        ranOn = QThread::currentThread();
    }));
    EXPECT_EQ(written, 42);
    EXPECT_EQ(ranOn, &worker);
    worker.quit();
    worker.wait();

    QObject here;
    bool ranAtOnce = false;
    EXPECT_TRUE(threadHandOff::call(&here, [&ranAtOnce] { ranAtOnce = true; }));
    EXPECT_TRUE(ranAtOnce);

    bool ran = false;
    EXPECT_FALSE(threadHandOff::call(nullptr, [&ran] { ran = true; }));
    EXPECT_FALSE(ran);
}

// Work dropped before its turn never runs, is freed on the context's thread (after the hand-off's lock, so the
// thread sanitizer sees its captures as written first), and ends the wait of a call that gave it.
TEST(ThreadHandOff, DroppedWorkIsFreedUnrunAndEndsTheCallersWait)
{
    QObject context;
    DropsQueuedCalls dropper;
    context.installEventFilter(&dropper);
    QThreadPool pool;
    bool ran = false;

    auto captured = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = captured;
    threadHandOff::start(pool, [&context, &ran, captured = std::move(captured)] {
        threadHandOff::post(&context, [&ran, captured] { ran = true; });
    });
    pool.waitForDone();
    EXPECT_TRUE(processEventsUntil([&dropper] { return dropper.dropped == 1; }));
    EXPECT_TRUE(watched.expired());

    std::atomic<bool> called = false;
    threadHandOff::start(pool, [&] { called = threadHandOff::call(&context, [&ran] { ran = true; }); });
    while (dropper.dropped < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    pool.waitForDone();
    EXPECT_TRUE(called);
    EXPECT_FALSE(ran);
}
