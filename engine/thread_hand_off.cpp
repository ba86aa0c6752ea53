#include "engine/thread_hand_off.h"

#include <QMetaObject>

namespace threadHandOff {

std::recursive_mutex &lock()
{
    static std::recursive_mutex handOff;
    return handOff;
}

void start(QThreadPool &pool, std::function<void()> work)
{
    // The pool is given a std::function, which only Qt's code moves, so nothing of the work is read before the lock.
    const std::lock_guard handing(lock());
    pool.start(std::function<void()>([work = std::move(work)] {
        {
            const std::lock_guard taken(lock());
        }
        work();
    }));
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
    return QMetaObject::invokeMethod(
        context,
        [work = std::move(work)] {
            {
                const std::lock_guard taken(lock());
            }
            work();
        },
        Qt::QueuedConnection);
}

} // namespace threadHandOff
