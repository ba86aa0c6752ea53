#pragma once

#include "app/platform/http/http_stream.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

// Runs a task that waits only for the network and the client's own timers: its fake clock never has a timer, so
// runTask waits for real events.
template<typename T>
T runNetworkTask(QCoro::Task<T> task)
{
    FakeClock clock;
    return runTask(clock, std::move(task));
}

// One read of a response stream, as a task of its own.
inline QCoro::Task<QByteArray> readPiece(HttpStream &stream)
{
    co_return co_await stream.read();
}
