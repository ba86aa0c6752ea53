#include "app/services/speech_models/unified_model_updater_service.h"
#include "app/utils/async/completion_gate.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace {

// An action that counts its runs and holds each until the test lets it end.
struct HeldAction {
    int started = 0;
    std::vector<std::shared_ptr<CompletionGate>> gates;

    UnifiedModelUpdaterService::Action action()
    {
        return [this](CancellationToken) { return run(); };
    }
    QCoro::Task<> run()
    {
        ++started;
        auto gate = std::make_shared<CompletionGate>();
        gates.push_back(gate);
        co_await gate->wait();
    }
    void finishAll()
    {
        for (size_t i = 0; i < gates.size(); ++i) // finishing one may start the next run, which adds a gate
            gates[i]->open();
    }
};

struct UpdaterFixture {
    HeldAction synthesis;
    HeldAction recognition;
    UnifiedModelUpdaterService updater {synthesis.action(), recognition.action()};
    FakeClock clock;
};

// A check that waits an hour on the clock unless its stop cancels it first.
QCoro::Task<> waitAnHourOrTheStop(FakeClock &clock, CancellationToken stop, int &stopped)
{
    try {
        co_await clock.delay(std::chrono::hours(1), stop);
    } catch (const OperationCancelled &) {
        ++stopped;
        throw;
    }
}

} // namespace

TEST(UnifiedModelUpdaterService, TwoResumesRunEachCheckOnce)
{
    UpdaterFixture f;
    QCoro::Task<> first = f.updater.start();
    QCoro::Task<> second = f.updater.start();
    EXPECT_EQ(f.synthesis.started, 1);
    EXPECT_EQ(f.recognition.started, 1);
    f.synthesis.finishAll();
    f.recognition.finishAll();
    runTask(f.clock, std::move(first));
    runTask(f.clock, std::move(second));
    EXPECT_EQ(f.synthesis.started, 1);
    EXPECT_EQ(f.recognition.started, 1);
}

TEST(UnifiedModelUpdaterService, AResumeAfterAPauseWaitsForTheRunningChecksAndAStopCancelsIt)
{
    UpdaterFixture f;
    QCoro::Task<> first = f.updater.start();
    f.updater.stop();
    QCoro::Task<> second = f.updater.start();
    EXPECT_EQ(f.synthesis.started, 1); // the second runs wait for the first
    EXPECT_EQ(f.recognition.started, 1);
    f.synthesis.finishAll();
    EXPECT_EQ(f.synthesis.started, 2);
    EXPECT_EQ(f.recognition.started, 1); // each kind waits only for its own previous run
    f.recognition.finishAll();
    EXPECT_EQ(f.recognition.started, 2);
    f.synthesis.finishAll();
    f.recognition.finishAll();
    runTask(f.clock, std::move(first));
    runTask(f.clock, std::move(second));

    UpdaterFixture g;
    QCoro::Task<> running = g.updater.start();
    g.updater.stop();
    QCoro::Task<> cancelled = g.updater.start();
    g.updater.stop(); // before the first runs end
    g.synthesis.finishAll();
    g.recognition.finishAll();
    runTask(g.clock, std::move(running));
    runTask(g.clock, std::move(cancelled));
    EXPECT_EQ(g.synthesis.started, 1);
    EXPECT_EQ(g.recognition.started, 1);
}

TEST(UnifiedModelUpdaterService, AFailedActionReachesOnlyItsStartsCompletion)
{
    FakeClock clock;
    int recognitionRuns = 0;
    UnifiedModelUpdaterService updater([](CancellationToken) -> QCoro::Task<> { throw std::runtime_error("offline"); },
        [&recognitionRuns](CancellationToken) -> QCoro::Task<> {
            ++recognitionRuns;
            co_return;
        });
    EXPECT_THROW(runTask(clock, updater.start()), std::runtime_error);
    updater.stop();
    EXPECT_THROW(runTask(clock, updater.start()), std::runtime_error); // the next start runs regardless
    EXPECT_EQ(recognitionRuns, 2);
}

// Fixed faults: hiding the window cancelled the checks already running (a stop only keeps new ones from starting),
// and a check waiting on the network at the end of the program held on until it timed out.
TEST(UnifiedModelUpdaterService, AStopLetsTheRunningChecksFinishAndTheEndCancelsThem)
{
    FakeClock clock;
    int stopped = 0;
    const auto check = [&clock, &stopped](CancellationToken stop) { return waitAnHourOrTheStop(clock, stop, stopped); };
    UnifiedModelUpdaterService updater(check, check);
    QCoro::Task<> running = updater.start();
    clock.advance(std::chrono::seconds(1));
    updater.stop();
    clock.advance(std::chrono::hours(1));
    runTask(clock, std::move(running));
    EXPECT_EQ(stopped, 0) << "both checks ran to their end";

    const qint64 secondStart = clock.steadyMicros();
    QCoro::Task<> next = updater.start();
    clock.advance(std::chrono::seconds(1));
    updater.stop();
    updater.dispose();
    runTask(clock, std::move(next)); // does not throw
    EXPECT_EQ(stopped, 2);
    EXPECT_LT(clock.steadyMicros() - secondStart, std::chrono::microseconds(std::chrono::minutes(1)).count());
}
