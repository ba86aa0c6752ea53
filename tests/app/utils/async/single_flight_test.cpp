/*
 * Checks that overlapping callers of a SingleFlight share one run and its outcome, and that a call
 * made after the run has ended starts another. Refresher wraps the flight around a slow coroutine
 * and numbers its runs, so a result tells which run answered a caller. The helper coroutines put
 * several callers inside one run, and the fake clock shows how long it took.
 */
#include "app/utils/async/single_flight.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Counts runs; each run takes 10 s and answers with its run number, or throws when told to.
class Refresher {
public:
    explicit Refresher(Clock &clock)
        : m_clock(clock)
    {
    }

    QCoro::Task<int> refresh()
    {
        return m_flight.run([this] { return refreshOnce(); });
    }
    int runs = 0;
    bool failNext = false;

private:
    QCoro::Task<int> refreshOnce()
    {
        // The number is kept in a local before the wait, so a later run raising the counter could
        // not change this run's answer.
        const int run = ++runs;
        co_await m_clock.delay(10s);
        // The flag is read after the 10 s wait and is not cleared here, so it affects later runs
        // until a test resets it.
        if (failNext)
            throw std::runtime_error("refresh rejected");
        co_return run;
    }

    Clock &m_clock;
    SingleFlight<int> m_flight;
};

QCoro::Task<std::vector<int>> threeCallers(Clock &clock, Refresher &refresher)
{
    QCoro::Task<int> first = refresher.refresh();
    // Puts the next two calls 3 s into the 10 s run, so they must join it rather than begin their
    // own.
    co_await clock.delay(3s);
    QCoro::Task<int> second = refresher.refresh();
    QCoro::Task<int> third = refresher.refresh();
    std::vector<int> results;
    results.push_back(co_await first);
    results.push_back(co_await second);
    results.push_back(co_await third);
    co_return results;
}

// Turns a failure into its text, so errors can be compared like results. An empty string means the
// task succeeded.
QCoro::Task<std::string> errorOf(QCoro::Task<int> task)
{
    try {
        co_await task;
    } catch (const std::runtime_error &error) {
        co_return std::string(error.what());
    }
    co_return std::string();
}

QCoro::Task<std::vector<std::string>> twoFailingCallers(Refresher &refresher)
{
    // Both calls are made before either is awaited, so the second finds the first run still
    // waiting.
    QCoro::Task<std::string> first = errorOf(refresher.refresh());
    QCoro::Task<std::string> second = errorOf(refresher.refresh());
    std::vector<std::string> errors;
    errors.push_back(co_await first);
    errors.push_back(co_await second);
    co_return errors;
}

QCoro::Task<> countRun(int *runs)
{
    ++*runs;
    co_return;
}

} // namespace

TEST(SingleFlight, ThreeCallersShareOneRunAndTheNextCallStartsANewOne)
{
    FakeClock clock;
    Refresher refresher(clock);
    EXPECT_EQ(runTask(clock, threeCallers(clock, refresher)), (std::vector<int> {1, 1, 1}));
    EXPECT_EQ(refresher.runs, 1);
    EXPECT_EQ(clock.nowUtcMs(), FakeClock::kDefaultStartUtcMs + 10000); // the late callers did not restart it

    // The first run is over, so this call gets run number 2 instead of a remembered 1.
    EXPECT_EQ(runTask(clock, refresher.refresh()), 2);
    EXPECT_EQ(refresher.runs, 2);
}

TEST(SingleFlight, EveryCallerOfAFailedRunGetsItsErrorAndTheNextCallRetries)
{
    FakeClock clock;
    Refresher refresher(clock);
    refresher.failNext = true;
    EXPECT_EQ(runTask(clock, twoFailingCallers(refresher)),
        (std::vector<std::string> {"refresh rejected", "refresh rejected"}));
    EXPECT_EQ(refresher.runs, 1);

    refresher.failNext = false;
    EXPECT_EQ(runTask(clock, refresher.refresh()), 2);
}

TEST(SingleFlight, ARunThatFinishesAtOnceLeavesNothingRunning)
{
    FakeClock clock;
    SingleFlight<> flight;
    int runs = 0;
    // countRun never suspends, so the run is already complete when the flight gets its task back.
    // If the flight stayed marked as running, the second call would not raise the counter to 2.
    const auto start = [&runs] { return countRun(&runs); };
    runTask(clock, flight.run(start));
    runTask(clock, flight.run(start));
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(flight.isRunning());
}
