#include "tests/support/run_task.h"

#include "tests/support/fake_clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <array>
#include <functional>

namespace {

// Counts the events the main thread delivers, to tell a turn that did something from an idle one.
class EventCounter : public QObject {
public:
    EventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~EventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    quint64 count() const { return m_count; }
    // The waiting loop's own timers, whose events say nothing about the task.
    void ignore(const QObject *first, const QObject *second = nullptr) { m_ignored = {first, second}; }

protected:
    bool eventFilter(QObject *receiver, QEvent *) override
    {
        if (receiver != m_ignored[0] && receiver != m_ignored[1])
            ++m_count;
        return false;
    }

private:
    quint64 m_count = 0;
    std::array<const QObject *, 2> m_ignored {};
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

// Blocks until an outside event arrives, the outside work waited for ends (when workPending is given), or the
// quiet limit passes; false only when the limit passed. A pool thread still counts as active for a moment after it
// handed over its result, and may then end without posting anything: the wait looks again every few milliseconds.
bool waitForOutsideEvent(
    EventCounter &counter, std::chrono::milliseconds limit, const std::function<bool()> &workPending = nullptr)
{
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] { timedOut = true; });
    QTimer recheck;
    counter.ignore(&guard, &recheck);
    guard.start(limit);
    if (workPending)
        recheck.start(std::chrono::milliseconds(5));
    const quint64 before = counter.count();
    bool workEnded = false;
    while (!timedOut && counter.count() == before && !workEnded) {
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
        workEnded = workPending && !workPending();
    }
    counter.ignore(nullptr);
    return counter.count() != before || workEnded;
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
        const auto outsideWorkNow = [&options] {
            return QThreadPool::globalInstance()->activeThreadCount() > 0
                || (options.outsideWorkPending && options.outsideWorkPending());
        };
        const bool outsideWork = outsideWorkNow();
        // Work that ended between the pass above and the check posted its result first: deliver it before time
        // moves, or a timer would fire ahead of a result that was already there.
        if (!outsideWork && runQueuedOnce(counter))
            continue;
        if (!outsideWork && fake && fake->pendingTimerCount() > 0) {
            if (++timerSteps > options.maxTimerSteps)
                throw TaskStuck("runTask: the task did not finish after " + std::to_string(options.maxTimerSteps)
                    + " timer firings (a periodic timer keeps firing while the task waits on nothing else)");
            fake->advanceToNextTimer();
            continue;
        }
        if (!waitForOutsideEvent(counter, options.quietLimit, outsideWork ? outsideWorkNow : std::function<bool()> {})
            && !progress.done)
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
