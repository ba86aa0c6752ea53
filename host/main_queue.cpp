#include "host/main_queue.h"

#include "engine/thread_hand_off.h"

#include <QCoreApplication>

void postToMainQueue(std::function<void()> work)
{
    // Through the hand-off, so that the thread sanitizer sees the work's captures written before the main thread
    // reads them.
    threadHandOff::post(QCoreApplication::instance(), std::move(work));
}
