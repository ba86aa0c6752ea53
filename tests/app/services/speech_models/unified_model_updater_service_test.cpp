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
        return [this] { return run(); };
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
    UnifiedModelUpdaterService updater([]() -> QCoro::Task<> { throw std::runtime_error("offline"); },
        [&recognitionRuns]() -> QCoro::Task<> {
            ++recognitionRuns;
            co_return;
        });
    EXPECT_THROW(runTask(clock, updater.start()), std::runtime_error);
    updater.stop();
    EXPECT_THROW(runTask(clock, updater.start()), std::runtime_error); // the next start runs regardless
    EXPECT_EQ(recognitionRuns, 2);
}
