/*
 * Races a task against a 3 s limit on a fake clock and checks that whichever ends first decides
 * the outcome: the task's value, its own error or the time limit error. It also checks how much
 * time passed and that no timer is left behind.
 */
#include "app/utils/async/time_limit.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> valueAfter(Clock &clock, std::chrono::milliseconds wait, int value, bool fail)
{
    co_await clock.delay(wait);
    if (fail)
        throw std::runtime_error("failed");
    co_return value;
}

TEST(WithinTimeLimit, PassesOnWhatEndsFirstAndDropsALateValue)
{
    // A row sets either a value or a failure text, never both. The waits of 2999 ms and 5000 ms
    // lie on either side of the limit.
    const struct {
        const char *name;
        std::chrono::milliseconds wait;
        bool fail;
        std::optional<int> value;
        const char *failure;
        qint64 elapsedMs;
    } rows[] = {
        {"valueInTime", 2999ms, false, 7, nullptr, 2999},
        {"failureInTime", 10ms, true, std::nullopt, "failed", 10},
        {"late", 5000ms, false, std::nullopt, "time limit exceeded", 3000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeClock clock;
        const qint64 start = clock.nowUtcMs();
        try {
            EXPECT_EQ(runTask(clock, withinTimeLimit(clock, 3s, valueAfter(clock, row.wait, 7, row.fail))), row.value);
            // Reached when nothing was thrown, so a row that expects a failure is caught here.
            EXPECT_EQ(row.failure, nullptr);
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), row.failure);
        }
        // The late row must stop at 3000 ms, not at the 5000 ms its task needs.
        EXPECT_EQ(clock.nowUtcMs() - start, row.elapsedMs);
        clock.advance(10s); // the late task ends on its own, with no one left to hear it
        EXPECT_EQ(clock.pendingTimerCount(), 0);
    }
}

} // namespace
