/*
 * Checks a write queue that is driven through static calls: writes under one key run one after
 * another in submission order, other keys go on meanwhile, and a failed write does not stop those
 * behind it. Each test hands over factories that return a coroutine, then lets runTask move a fake
 * clock until the work ends. Since no queue object belongs to a test, the tests use different keys
 * and finish their writes before returning.
 */
#include "app/services/progress/reader_position_write_queue.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The name is taken by value so the suspended coroutine keeps its own copy; clock and log are
// borrowed and must outlive the write.
QCoro::Task<> loggedWrite(Clock &clock, std::chrono::milliseconds takes, QStringList *log, QString name)
{
    co_await clock.delay(takes);
    log->append(name);
}

QCoro::Task<> failingWrite(Clock &clock)
{
    co_await clock.delay(5ms);
    throw std::runtime_error("disk full");
}

// Owning the vector keeps the tasks alive in this coroutine's frame while it is suspended on one
// of them.
QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> tasks)
{
    for (QCoro::Task<> &task : tasks)
        co_await std::move(task);
}

} // namespace

TEST(ReaderPositionWriteQueue, WritesUnderOneKeyRunInOrderWhileOtherKeysGoOn)
{
    FakeClock clock;
    QStringList log;
    std::vector<QCoro::Task<>> writes;
    writes.push_back(ReaderPositionWriteQueue::write(
        u"book:order"_s, [&] { return loggedWrite(clock, 30ms, &log, u"slow first"_s); }));
    writes.push_back(ReaderPositionWriteQueue::write(
        u"book:order"_s, [&] { return loggedWrite(clock, 1ms, &log, u"quick second"_s); }));
    writes.push_back(ReaderPositionWriteQueue::write(
        u"book-progress:order"_s, [&] { return loggedWrite(clock, 5ms, &log, u"other key"_s); }));
    EXPECT_TRUE(ReaderPositionWriteQueue::isPending(u"book:order"_s));

    runTask(clock, awaitAll(std::move(writes)));

    // The other key ends at 5 ms and the slow write at 30 ms; the quick one starts then and ends
    // at 31 ms. Run side by side, the quick one would be logged first, at 1 ms.
    EXPECT_EQ(log, (QStringList {u"other key"_s, u"slow first"_s, u"quick second"_s}));
    EXPECT_FALSE(ReaderPositionWriteQueue::isPending(u"book:order"_s));
    EXPECT_FALSE(ReaderPositionWriteQueue::isPending(u"book-progress:order"_s));
}

TEST(ReaderPositionWriteQueue, AFailingWriteCompletesAndTheNextStillRuns)
{
    FakeClock clock;
    QStringList log;
    QCoro::Task<> failed = ReaderPositionWriteQueue::write(u"article:a1"_s, [&] { return failingWrite(clock); });
    // This lambda has no co_await, so it is a plain function that throws before any task exists,
    // unlike failingWrite, whose error surfaces inside the coroutine after 5 ms.
    QCoro::Task<> thrownAtOnce = ReaderPositionWriteQueue::write(
        u"article:a1"_s, []() -> QCoro::Task<> { throw std::runtime_error("refused before starting"); });
    QCoro::Task<> next = ReaderPositionWriteQueue::write(
        u"article:a1"_s, [&] { return loggedWrite(clock, 1ms, &log, u"after the failures"_s); });

    // The reader waits for every write submitted so far, and sees no error.
    EXPECT_NO_THROW(runTask(clock, ReaderPositionWriteQueue::waitFor(u"article:a1"_s)));
    EXPECT_EQ(log, QStringList {u"after the failures"_s});
    EXPECT_FALSE(ReaderPositionWriteQueue::isPending(u"article:a1"_s));
    EXPECT_NO_THROW(runTask(clock, std::move(failed)));
    EXPECT_NO_THROW(runTask(clock, std::move(thrownAtOnce)));
    EXPECT_NO_THROW(runTask(clock, std::move(next)));
}

TEST(ReaderPositionWriteQueue, WaitingOnAKeyWithNothingPendingCompletesAtOnce)
{
    FakeClock clock;
    const qint64 before = clock.nowUtcMs();
    runTask(clock, ReaderPositionWriteQueue::waitFor(u"book:idle"_s));
    // An unchanged time shows that the wait did not have to pass through a timer.
    EXPECT_EQ(clock.nowUtcMs(), before);
}
