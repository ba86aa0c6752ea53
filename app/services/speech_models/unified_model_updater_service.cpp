#include "app/services/speech_models/unified_model_updater_service.h"

#include "app/utils/async/completion_gate.h"

#include <exception>

struct UnifiedModelUpdaterService::Run {
    CompletionGate done;
};

struct UnifiedModelUpdaterService::Joint {
    CompletionGate done;
    std::exception_ptr failure;
    int running = 0;
};

// The token of the current start; runs compare theirs with it once their predecessor has finished.
struct UnifiedModelUpdaterService::TokenCell {
    std::shared_ptr<void> current;
    // Cancelled by the stop that ends the current start.
    CancellationToken stop;
};

UnifiedModelUpdaterService::UnifiedModelUpdaterService(Action synthesisSync, Action recognitionCheck)
    : m_actions {std::move(synthesisSync), std::move(recognitionCheck)}
    , m_cell(std::make_shared<TokenCell>())
{
}

UnifiedModelUpdaterService::~UnifiedModelUpdaterService() = default;

QCoro::Task<> UnifiedModelUpdaterService::start()
{
    if (m_joint)
        return awaitJoint(m_joint);
    auto token = std::make_shared<int>(0);
    m_cell->current = token;
    auto joint = std::make_shared<Joint>();
    joint->running = int(m_actions.size());
    m_joint = joint;
    for (size_t kind = 0; kind < m_actions.size(); ++kind) {
        auto run = std::make_shared<Run>();
        // The run records its own outcome in the joint completion, so its task may run on unheld.
        drive(m_cell, token, m_cell->stop, m_lastRuns[kind], run, m_actions[kind], joint);
        m_lastRuns[kind] = run;
    }
    return awaitJoint(joint);
}

void UnifiedModelUpdaterService::stop()
{
    m_cell->current.reset();
    m_joint.reset();
    // The running checks keep their token, which the next start does not share. Only tokens a check still waits on
    // are kept for the end.
    std::erase_if(m_running, [](const CancellationToken &token) { return !token.hasListeners(); });
    CancellationToken running = std::exchange(m_cell->stop, CancellationToken());
    if (running.hasListeners())
        m_running.push_back(std::move(running));
}

void UnifiedModelUpdaterService::dispose()
{
    stop();
    // Last: a check that ends at the cancel may resume a start that begins a new run.
    for (CancellationToken &token : std::exchange(m_running, {}))
        token.cancel();
}

QCoro::Task<> UnifiedModelUpdaterService::drive(std::shared_ptr<TokenCell> cell, std::shared_ptr<void> token,
    CancellationToken stop, std::shared_ptr<Run> previous, std::shared_ptr<Run> run, Action action,
    std::shared_ptr<Joint> joint)
{
    if (previous)
        co_await previous->done.wait(); // its failure was reported to its own start
    previous.reset();
    std::exception_ptr failure;
    if (cell->current == token && !stop.isCancelled()) {
        try {
            QCoro::Task<> running = action(stop);
            co_await std::move(running);
        } catch (const OperationCancelled &) {
            // Stopped: not a failure of the check.
        } catch (const std::exception &) {
            failure = std::current_exception();
        }
    }
    run->done.open();
    if (failure && !joint->failure)
        joint->failure = failure;
    if (--joint->running == 0)
        joint->done.open();
}

QCoro::Task<> UnifiedModelUpdaterService::awaitJoint(std::shared_ptr<Joint> joint)
{
    co_await joint->done.wait();
    if (joint->failure)
        std::rethrow_exception(joint->failure);
}
