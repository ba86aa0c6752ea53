#include "engine/thread_hand_off.h"

#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace threadHandOff {

std::recursive_mutex &lock()
{
    static std::recursive_mutex handOff;
    return handOff;
}

namespace {

// Work as handed over: read only after the lock is taken, whether it runs or is dropped unrun (a call posted to a
// context that goes before its turn, a pool's queue cleared), so that freeing its captures is ordered too. The lock
// is not held while they are freed: a capture's destructor may wait for a thread that hands work over.
class Handed {
public:
    explicit Handed(std::function<void()> work)
        : m_work(std::move(work))
    {
    }
    Handed(const Handed &) = default;
    Handed &operator=(const Handed &) = delete;
    ~Handed()
    {
        const std::lock_guard taken(lock());
    }

    void operator()() const
    {
        {
            const std::lock_guard taken(lock());
        }
        m_work();
    }

private:
    std::function<void()> m_work;
};

} // namespace

void start(QThreadPool &pool, std::function<void()> work)
{
    // The pool is given a std::function, which only Qt's code moves, so nothing of the work is read before the lock.
    const std::lock_guard handing(lock());
    pool.start(std::function<void()>(Handed(std::move(work))));
}

void start(std::function<void()> work)
{
    start(*QThreadPool::globalInstance(), std::move(work));
}

bool post(QObject *context, std::function<void()> work)
{
    if (!context)
        return false;
    const std::lock_guard handing(lock());
    return QMetaObject::invokeMethod(context, Handed(std::move(work)), Qt::QueuedConnection);
}

bool call(QObject *context, std::function<void()> work)
{
    if (!context)
        return false;
    if (context->thread() == QThread::currentThread()) {
        work();
        return true;
    }
    // Qt's blocking connection waits on a semaphore the thread sanitizer cannot see: the wait here is on a lock it
    // sees. The last copy of the queued call ends it, whether the call ran or was dropped with its context.
    struct Wait {
        std::mutex mutex;
        std::condition_variable ended;
        bool over = false;
    } wait;
    // It signals under the lock: the waiter, once woken, destroys both as it returns.
    std::shared_ptr<void> endsWait(nullptr, [&wait](void *) {
        const std::lock_guard ending(wait.mutex);
        wait.over = true;
        wait.ended.notify_all();
    });
    post(context, [work = std::move(work), endsWait] { work(); });
    endsWait.reset();
    std::unique_lock waiting(wait.mutex);
    wait.ended.wait(waiting, [&wait] { return wait.over; });
    return true;
}

} // namespace threadHandOff
