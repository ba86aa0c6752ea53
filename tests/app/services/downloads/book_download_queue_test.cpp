/*
 * Checks how the book download queue limits, orders and stops its work, using tasks that only wait
 * on a fake clock. A probe hands the queue its task function and records starts, finishes and
 * overlap, which the tests compare once the queue has ended.
 */
#include "app/services/downloads/book_download_queue.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Tasks that each take a second of fake time, noting when they start and how many run at once.
struct QueueProbe {
    FakeClock clock;
    std::vector<int> started;
    std::vector<int> finished;
    int running = 0;
    int mostRunning = 0;
    // Items are numbered from 1, so -1 makes none of them fail.
    int failing = -1;

    std::function<QCoro::Task<>(int)> task()
    {
        return [this](int item) { return work(this, item); };
    }

    // A static coroutine gets its own copy of the pointer and item in its frame. If the lambda in
    // task() were the coroutine, its captured pointer would be lost with the closure.
    static QCoro::Task<> work(QueueProbe *probe, int item)
    {
        probe->started.push_back(item);
        probe->mostRunning = std::max(probe->mostRunning, ++probe->running);
        QCoro::Task<> working = probe->clock.delay(1s);
        co_await std::move(working);
        // Lowered before the throw, so that a failed item does not go on counting as running.
        --probe->running;
        if (item == probe->failing)
            throw std::runtime_error("book " + std::to_string(item) + " failed");
        probe->finished.push_back(item);
    }
};

QList<int> itemsUpTo(int count)
{
    QList<int> items;
    for (int item = 1; item <= count; ++item)
        items.append(item);
    return items;
}

TEST(BookDownloadQueue, RunsAtMostThreeTasksInListOrder)
{
    for (const int count : {0, 2, 10}) {
        SCOPED_TRACE(count);
        QueueProbe probe;
        runTask(probe.clock,
            runBookDownloadQueue<int>(
                itemsUpTo(count), [] { return true; }, probe.task()));
        const QList<int> items = itemsUpTo(count);
        EXPECT_EQ(probe.started, std::vector<int>(items.begin(), items.end()));
        EXPECT_EQ(probe.mostRunning, std::min(count, 3));
        EXPECT_EQ(probe.finished.size(), size_t(count));
    }
}

TEST(BookDownloadQueue, StopsStartingWhenTheCallerNoLongerAllows)
{
    QueueProbe never;
    runTask(never.clock,
        runBookDownloadQueue<int>(
            itemsUpTo(5), [] { return false; }, never.task()));
    EXPECT_TRUE(never.started.empty());

    QueueProbe probe;
    // With three started the size is 3 and a fourth may start; from then on the answer is no,
    // although six items remain.
    const auto allowed = [&probe] { return probe.started.size() < 4; };
    runTask(probe.clock, runBookDownloadQueue<int>(itemsUpTo(10), allowed, probe.task()));
    EXPECT_EQ(probe.started, (std::vector<int> {1, 2, 3, 4}));
    EXPECT_EQ(probe.finished, (std::vector<int> {1, 2, 3, 4})); // those running finish
}

TEST(BookDownloadQueue, AFailureIsReportedAfterTheOthersFinish)
{
    QueueProbe probe;
    probe.failing = 2;
    try {
        runTask(probe.clock,
            runBookDownloadQueue<int>(
                itemsUpTo(10), [] { return true; }, probe.task()));
        // Reached only if the queue swallowed the exception.
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "book 2 failed");
    }
    // The failing task's worker stopped; the two others ran every remaining item.
    EXPECT_EQ(probe.started, (std::vector<int> {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(probe.finished.size(), 9u);
    EXPECT_EQ(probe.running, 0);
}

} // namespace
