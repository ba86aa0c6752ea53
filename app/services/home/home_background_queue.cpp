/*
 * Runs keyed asynchronous jobs one after another, waiting for idle before each. schedule() records
 * a job and returns a task tied to that job's one-shot signal; a single drain loop picks jobs by
 * priority, runs them and completes the signals. The loop starts once start() has been called and
 * work is pending, and ends when nothing is left or the queue is disposed. Queue and loop share
 * one State object, so a suspended loop can outlive the queue that started it.
 */
#include "app/services/home/home_background_queue.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/one_shot_signal.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// Takes the pointer by value, so the coroutine itself keeps the signal alive after the queue has
// let go of it.
QCoro::Task<> awaitSignal(std::shared_ptr<OneShotSignal> done)
{
    co_await done->wait();
}

} // namespace

struct HomeBackgroundQueue::State {
    struct Task {
        QString key;
        Work work;
        int priority = 0;
        std::shared_ptr<OneShotSignal> done;
    };

    WaitForIdle waitForIdle;
    OnError onError;
    // In scheduling order; a replaced task keeps its place.
    std::vector<Task> pending;
    std::optional<QString> runningKey;
    std::shared_ptr<OneShotSignal> runningDone;
    bool started = false;
    // True while a drain loop exists, including while it waits for idle; it keeps a second loop
    // from running jobs in parallel.
    bool draining = false;
    bool disposed = false;

    std::vector<Task>::iterator find(const QString &key)
    {
        return std::find_if(pending.begin(), pending.end(), [&key](const Task &task) { return task.key == key; });
    }
    // Lowest priority value; min_element keeps the first of equals, which is the earliest scheduled.
    std::vector<Task>::iterator next()
    {
        return std::min_element(pending.begin(), pending.end(),
            [](const Task &left, const Task &right) { return left.priority < right.priority; });
    }
};

HomeBackgroundQueue::HomeBackgroundQueue(WaitForIdle waitForIdle, OnError onError)
    : m_state(std::make_shared<State>())
{
    m_state->waitForIdle = std::move(waitForIdle);
    m_state->onError = std::move(onError);
}

HomeBackgroundQueue::~HomeBackgroundQueue()
{
    dispose();
}

QCoro::Task<> HomeBackgroundQueue::schedule(QString key, Work work, int priority)
{
    // A closed queue answers with a signal that is already complete, so the caller is not left
    // waiting for work that will not run.
    if (m_state->disposed) {
        auto dropped = std::make_shared<OneShotSignal>();
        dropped->complete();
        return awaitSignal(std::move(dropped));
    }
    // The work passed in is discarded here; the caller waits for the run already in progress.
    if (m_state->runningKey == key)
        return awaitSignal(m_state->runningDone);
    // Only the work is swapped. Priority and signal remain those of the first call, so the waiters
    // of both calls are released by one completion.
    if (const auto it = m_state->find(key); it != m_state->pending.end()) {
        it->work = std::move(work);
        return awaitSignal(it->done);
    }
    auto done = std::make_shared<OneShotSignal>();
    // The job is stored before the loop is started, because the loop ends at once when it finds
    // nothing pending.
    m_state->pending.push_back({std::move(key), std::move(work), priority, done});
    drainIfReady(m_state);
    return awaitSignal(std::move(done));
}

void HomeBackgroundQueue::start()
{
    if (m_state->disposed)
        return;
    m_state->started = true;
    drainIfReady(m_state);
}

void HomeBackgroundQueue::dispose()
{
    if (m_state->disposed)
        return;
    m_state->disposed = true;
    // Released after the map is empty: a waiter resumed here may schedule again and must find the queue closed.
    const std::vector<State::Task> released = std::exchange(m_state->pending, {});
    // A running job is no longer in `pending`, so its waiters are released by the drain loop when
    // its work ends, not here.
    for (const State::Task &task : released)
        task.done->complete();
}

bool HomeBackgroundQueue::isStarted() const
{
    return m_state->started;
}

bool HomeBackgroundQueue::isDisposed() const
{
    return m_state->disposed;
}

std::optional<QString> HomeBackgroundQueue::runningKey() const
{
    return m_state->runningKey;
}

QStringList HomeBackgroundQueue::pendingKeys() const
{
    std::vector<State::Task> order = m_state->pending;
    // The stable sort matches next(), which also takes the earliest of equal priorities: a(1),
    // b(0), c(0) is listed as b, c, a.
    std::stable_sort(order.begin(), order.end(),
        [](const State::Task &left, const State::Task &right) { return left.priority < right.priority; });
    QStringList keys;
    for (const State::Task &task : order)
        keys.append(task.key);
    return keys;
}

void HomeBackgroundQueue::drainIfReady(const std::shared_ptr<State> &state)
{
    if (!state->started || state->draining || state->disposed)
        return;
    // Set before drain() is called, since a QCoro task runs at once up to its first suspension and
    // may reach schedule() again from there.
    state->draining = true;
    GlobalErrorHandler::startGuarded(drain(state));
}

QCoro::Task<> HomeBackgroundQueue::drain(std::shared_ptr<State> state)
{
    for (;;) {
        if (state->disposed || state->pending.empty())
            break;
        QCoro::Task<> idle = state->waitForIdle();
        co_await std::move(idle);
        // Checked again because dispose() may have emptied the list during the wait, and next()
        // would then return the end iterator.
        if (state->disposed || state->pending.empty())
            break;
        // Choosing after the wait lets a more urgent job scheduled meanwhile go first.
        const auto next = state->next();
        // The job is moved out and erased before it runs, because its work may call schedule(),
        // which can reallocate the vector and invalidate `next`.
        State::Task task = std::move(*next);
        state->pending.erase(next);
        state->runningKey = task.key;
        state->runningDone = task.done;
        std::exception_ptr failure;
        try {
            QCoro::Task<> running = task.work();
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        // An exception from onError is held back until the job's signal has completed, so its
        // waiters are released even when the loop is about to end.
        std::exception_ptr reportFailure;
        if (failure) {
            try {
                state->onError(task.key, failure);
            } catch (...) {
                reportFailure = std::current_exception();
            }
        }
        // The running record goes first: a waiter resumed by the completion that schedules this key again starts
        // a new task instead of joining the finished one.
        state->runningKey.reset();
        state->runningDone.reset();
        task.done->complete();
        if (reportFailure) {
            // Clearing the flag lets a later start() or a newly scheduled key begin another loop;
            // the remaining jobs stay pending until then.
            state->draining = false;
            std::rethrow_exception(reportFailure);
        }
    }
    state->draining = false;
}
