#include "app/widgets/kit/dialog_finished.h"

#include "app/utils/async/completion_gate.h"
#include "app/utils/async/next_turn.h"

#include <memory>

QCoro::Task<int> dialogFinished(QDialog *dialog)
{
    if (!dialog)
        co_return QDialog::Rejected;
    const auto gate = std::make_shared<CompletionGate>();
    struct Outcome {
        bool finished = false;
        int result = QDialog::Rejected;
    };
    const auto outcome = std::make_shared<Outcome>();
    QObject connection; // the connections end with the wait
    QObject::connect(dialog, &QDialog::finished, &connection, [gate, outcome](int result) {
        if (outcome->finished)
            return;
        *outcome = {true, result};
        runOnNextTurn([gate] {
            if (!gate->isOpen())
                gate->open();
        });
    });
    // Gone after finishing: the result is on its way. Gone unfinished: nothing was chosen.
    QObject::connect(dialog, &QObject::destroyed, &connection, [gate, outcome] {
        if (!outcome->finished && !gate->isOpen())
            gate->open();
    });
    co_await gate->wait();
    co_return outcome->result;
}
