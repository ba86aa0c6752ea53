#pragma once

#include "app/utils/async/cancellation.h"

#include <array>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

// Runs the foreground check of both speech models whenever the application comes to the front: the synthesis
// model's synchronisation and the recognition model's update check, side by side, each never overlapping its own
// previous run. A stop keeps runs that have not started yet from starting; a check already running finishes. The end
// of the service cancels the running ones too: each action gets its start's stop token, and a run whose action was
// cancelled counts as ended without a failure.
class UnifiedModelUpdaterService {
public:
    using Action = std::function<QCoro::Task<>(CancellationToken stop)>;

    UnifiedModelUpdaterService(Action synthesisSync, Action recognitionCheck);
    ~UnifiedModelUpdaterService();

    // Completes when both runs of this start have; a second start before a stop returns the same completion. The
    // first failure of an action reaches only this completion.
    QCoro::Task<> start();
    // The application went to the background: no new check starts, a running one finishes.
    void stop();
    // The process ends: stops, and cancels the checks still running.
    void dispose();

private:
    struct Run;
    struct Joint;
    struct TokenCell;

    static QCoro::Task<> drive(std::shared_ptr<TokenCell> cell, std::shared_ptr<void> token, CancellationToken stop,
        std::shared_ptr<Run> previous, std::shared_ptr<Run> run, Action action, std::shared_ptr<Joint> joint);
    static QCoro::Task<> awaitJoint(std::shared_ptr<Joint> joint);

    std::array<Action, 2> m_actions;
    std::array<std::shared_ptr<Run>, 2> m_lastRuns;
    std::shared_ptr<TokenCell> m_cell;
    std::shared_ptr<Joint> m_joint;
    // The tokens of the starts since the last dispose, which cancels them.
    std::vector<CancellationToken> m_running;
};
