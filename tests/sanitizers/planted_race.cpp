// Races planted in work handed to another thread, which the thread sanitizer must report through the project's
// suppressions: "pool-job" writes one counter from a pool job and from the thread that gave it, "queued-call" from a
// call queued to the main thread and from the thread that queued it. Nothing orders the two writes.
#include "engine/thread_hand_off.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int poolJobCounter = 0;
int queuedCallCounter = 0;

int raceInPoolJob()
{
    QThreadPool pool;
    threadHandOff::start(pool, [] { ++poolJobCounter; });
    ++poolJobCounter;
    pool.waitForDone();
    return poolJobCounter;
}

int raceInQueuedCall(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::thread poster([&app] {
        threadHandOff::post(&app, [] {
            ++queuedCallCounter;
            QCoreApplication::quit();
        });
        ++queuedCallCounter;
    });
    QCoreApplication::exec();
    poster.join();
    return queuedCallCounter;
}

} // namespace

int main(int argc, char **argv)
{
    const char *which = argc > 1 ? argv[1] : "";
    if (std::strcmp(which, "pool-job") == 0)
        std::printf("%d\n", raceInPoolJob());
    else if (std::strcmp(which, "queued-call") == 0)
        std::printf("%d\n", raceInQueuedCall(argc, argv));
    else
        return 2;
    return 0;
}
