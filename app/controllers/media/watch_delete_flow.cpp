/*
 * Runs a deletion as one coroutine that outlives its caller's stack: the shared alive flag is read
 * after each wait, before members are touched.
 */
#include "app/controllers/media/watch_delete_flow.h"

#include <exception>

WatchDeleteFlow::WatchDeleteFlow(bool canDelete, DeleteAction onDelete)
    : m_canDelete(canDelete)
    , m_onDelete(std::move(onDelete))
{
}

QCoro::Task<bool> WatchDeleteFlow::run(
    Confirm confirm, QString title, QString question, std::shared_ptr<bool> alive, std::function<void()> changed)
{
    if (!isAvailable() || m_isDeleting || !confirm)
        co_return false;
    QCoro::Task<bool> asking = confirm(std::move(title), std::move(question));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !*alive)
        co_return false;
    m_isDeleting = true;
    changed();
    // The copy lives in the coroutine frame, so the callable survives if the screen goes while it
    // runs.
    DeleteAction action = m_onDelete;
    std::exception_ptr failure;
    bool deleted = false;
    try {
        QCoro::Task<bool> deleting = action();
        deleted = co_await std::move(deleting);
    } catch (...) {
        // Held back so that isDeleting is cleared before the caller sees the failure.
        failure = std::current_exception();
    }
    if (!*alive)
        co_return false; // the flow belongs to the screen: nothing of it is touched once it has gone
    m_isDeleting = false;
    changed();
    if (failure)
        std::rethrow_exception(failure);
    co_return deleted;
}
