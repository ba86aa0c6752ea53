#pragma once

#include <QCoreApplication>
#include <functional>

// Runs queued events until the condition holds; gives up after a bounded number of rounds (no clock involved).
inline bool processEventsUntil(const std::function<bool()> &condition)
{
    for (int round = 0; round < 10000 && !condition(); ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return condition();
}
