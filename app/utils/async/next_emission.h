#pragma once

#include "app/utils/async/completion_gate.h"
#include "app/utils/async/next_turn.h"

#include <QObject>
#include <QTimer>
#include <chrono>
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

// As above, ending after the limit at the latest: true when the signal came first. The limit's end is deferred to a
// later turn as well, so the waiter never resumes inside the timer's own call.
template<typename Sender, typename Signal>
QCoro::Task<bool> nextEmission(Sender *sender, Signal signal, std::chrono::milliseconds limit)
{
    const auto gate = std::make_shared<CompletionGate>();
    const auto came = std::make_shared<bool>(false);
    QObject connection; // the connection and the timer end with the wait
    QObject::connect(sender, signal, &connection, [gate, came] {
        runOnNextTurn([gate, came] {
            if (gate->isOpen())
                return;
            *came = true;
            gate->open();
        });
    });
    QTimer::singleShot(limit, &connection, [gate] {
        runOnNextTurn([gate] {
            if (!gate->isOpen())
                gate->open();
        });
    });
    co_await gate->wait();
    co_return *came;
}
