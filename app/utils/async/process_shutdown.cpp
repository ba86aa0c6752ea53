#include "app/utils/async/process_shutdown.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace processShutdown {

CancellationToken token()
{
    static const CancellationToken shutdown;
    return shutdown;
}

void run(std::chrono::milliseconds limit)
{
    CancellationToken shutdown = token();
    const bool waiting = shutdown.hasListeners();
    shutdown.cancel();
    QAbstractEventDispatcher *const dispatcher = QCoreApplication::eventDispatcher();
    if (!waiting || !QCoreApplication::instance() || !dispatcher)
        return;
    // An ended wait resumes on a later turn, and the work may then hand a last step to a worker thread: the loop
    // stops after a few quiet turns in a row.
    constexpr int kQuietTurns = 20;
    const QDeadlineTimer deadline(limit);
    int quiet = 0;
    while (quiet < kQuietTurns && !deadline.hasExpired()) {
        const bool busy = dispatcher->processEvents(QEventLoop::AllEvents);
        quiet = busy ? 0 : quiet + 1;
        if (!busy)
            QThread::msleep(1);
    }
}

bool endedBy(const std::exception_ptr &error)
{
    if (!error || !token().isCancelled())
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const OperationCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace processShutdown
