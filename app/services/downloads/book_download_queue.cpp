/*
 * Runs tasks by index with a limited number of coroutine workers that share one state object. Each
 * worker takes the next index, awaits its task and repeats, while the caller sleeps until the last
 * worker resumes it and then rethrows the stored failure. The counters have no lock, so the
 * workers must all resume on one thread.
 */
#include "app/services/downloads/book_download_queue.h"

#include <algorithm>
#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

namespace {

// What the workers of one queue share. Held by pointer from every worker, so it lives until the last one ends.
struct QueueState {
    qsizetype count = 0;
    qsizetype next = 0;
    int running = 0;
    std::exception_ptr firstFailure;
    std::function<bool()> shouldContinue;
    std::function<QCoro::Task<>(qsizetype)> task;
    std::coroutine_handle<> waiting;
};

// Resumes the queue's caller once the last worker has stopped.
struct AllStopped {
    QueueState *state;
    bool await_ready() const noexcept { return state->running == 0; }
    void await_suspend(std::coroutine_handle<> caller) { state->waiting = caller; }
    void await_resume() const noexcept { }
};

QCoro::Task<> runWorker(std::shared_ptr<QueueState> state)
{
    try {
        while (state->shouldContinue() && state->next < state->count) {
            // Taken and advanced before the task can suspend, so no two workers get the same
            // index.
            const qsizetype index = state->next++;
            QCoro::Task<> running = state->task(index);
            co_await std::move(running);
        }
    } catch (...) {
        if (!state->firstFailure)
            state->firstFailure = std::current_exception();
    }
    // When every worker ended without suspending, nobody waits yet and await_ready lets the caller
    // pass.
    if (--state->running == 0 && state->waiting)
        std::exchange(state->waiting, nullptr).resume();
}

} // namespace

QCoro::Task<> runIndexedQueue(qsizetype count, int workers, std::function<bool()> shouldContinue,
    std::function<QCoro::Task<>(qsizetype index)> task)
{
    auto state = std::make_shared<QueueState>();
    state->count = count;
    state->shouldContinue = std::move(shouldContinue);
    state->task = std::move(task);
    const int started = int(std::min<qsizetype>(workers, count));
    // Set in full before the first worker starts: a QCoro task runs at once and may end inside the
    // loop below.
    state->running = started;
    std::vector<QCoro::Task<>> running;
    running.reserve(size_t(started));
    for (int worker = 0; worker < started; ++worker)
        running.push_back(runWorker(state));
    co_await AllStopped {state.get()};
    if (state->firstFailure)
        std::rethrow_exception(state->firstFailure);
}
