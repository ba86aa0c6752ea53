#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <functional>

// Runs the function on the next turn of the calling thread's event loop, after what is queued already; streams
// deliver this way so a listener never runs inside the code that emitted.
inline void runOnNextTurn(std::function<void()> function)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(function), Qt::QueuedConnection);
}
