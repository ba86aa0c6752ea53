#include "tests/support/run_task.h"

#include "tests/support/fake_clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

namespace {

// Counts the events the main thread delivers, to tell a turn that did something from an idle one.
class EventCounter : public QObject {
public:
    EventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~EventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    quint64 count() const { return m_count; }
    void ignore(const QObject *receiver) { m_ignored = receiver; }

protected:
    bool eventFilter(QObject *receiver, QEvent *) override
    {
        if (receiver != m_ignored)
            ++m_count;
        return false;
    }

private:
    quint64 m_count = 0;
    const QObject *m_ignored = nullptr;
};

// One pass over what is queued now; true when anything was delivered.
bool runQueuedOnce(const EventCounter &counter)
{
    const quint64 before = counter.count();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return counter.count() != before;
}

// Blocks until an outside event arrives or the quiet limit passes; false when nothing came.
bool waitForOutsideEvent(EventCounter &counter, std::chrono::milliseconds limit)
{
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] { timedOut = true; });
    counter.ignore(&guard);
    guard.start(limit);
    const quint64 before = counter.count();
    while (!timedOut && counter.count() == before)
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
    counter.ignore(nullptr);
    return counter.count() != before;
}

} // namespace

namespace runtask_detail {

void drive(Clock &clock, const Progress &progress, const RunTaskOptions &options)
{
    FakeClock *fake = dynamic_cast<FakeClock *>(&clock);
    EventCounter counter;
    int timerSteps = 0;
    while (!progress.done) {
        if (runQueuedOnce(counter))
            continue;
        const bool outsideWork = QThreadPool::globalInstance()->activeThreadCount() > 0
            || (options.outsideWorkPending && options.outsideWorkPending());
        if (!outsideWork && fake && fake->pendingTimerCount() > 0) {
            if (++timerSteps > options.maxTimerSteps)
                throw TaskStuck("runTask: the task did not finish after " + std::to_string(options.maxTimerSteps)
                    + " timer firings (a periodic timer keeps firing while the task waits on nothing else)");
            fake->advanceToNextTimer();
            continue;
        }
        if (!waitForOutsideEvent(counter, options.quietLimit) && !progress.done)
            throw TaskStuck(std::string("runTask: the task cannot finish: ")
                + (outsideWork ? "outside work is said to be under way but nothing arrived for "
                               : "no event is queued, no timer is pending and nothing arrived for ")
                + std::to_string(options.quietLimit.count()) + " ms");
    }
}

} // namespace runtask_detail

void runPendingEvents()
{
    EventCounter counter;
    while (runQueuedOnce(counter)) { }
}
