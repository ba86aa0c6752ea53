#pragma once

#include "app/utils/async/completion_gate.h"
#include "app/utils/async/next_turn.h"

#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

// Waits for the sender's next emission of the signal and resumes on a later turn of the event loop, never inside
// the emission. In place of qCoro(sender, signal): that one's queued call holds its awaiter by address, and Qt
// still delivers a call queued before the disconnect, so two emissions in one turn resume the waiter a second time
// after it has moved on or its frame is gone. Should the sender be destroyed first, the wait never ends. One thread.
template<typename Sender, typename Signal>
QCoro::Task<> nextEmission(Sender *sender, Signal signal)
{
    const auto gate = std::make_shared<CompletionGate>();
    QObject connection; // the connection ends with the wait
    QObject::connect(sender, signal, &connection, [gate] {
        runOnNextTurn([gate] {
            if (!gate->isOpen())
                gate->open();
        });
    });
    co_await gate->wait();
}
