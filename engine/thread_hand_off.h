#pragma once

#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

// Work given to another thread through Qt's pools and event queues. Their locks are Qt's, which the thread sanitizer
// cannot see, so each hand-off also goes under one process-wide lock: the giving thread holds it while it gives, and
// the work takes it before it reads anything of its own, its captures included. What the work captures is then seen
// as written before it is read, as it is. The lock is recursive: a message handler may post while its thread gives.
namespace threadHandOff {

std::recursive_mutex &lock();

// Runs work on one of the pool's threads (Qt's shared pool when none is named).
void start(QThreadPool &pool, std::function<void()> work);
void start(std::function<void()> work);
// Runs work on the thread of context, from its event loop; false when there is no context.
bool post(QObject *context, std::function<void()> work);
// Runs work on the thread of context and waits until it has run there (at once when that is the caller's thread),
// so that what it wrote is seen by the caller; false, with nothing run, when there is no context. Should the
// context go before its turn, the work is dropped and the wait ends.
bool call(QObject *context, std::function<void()> work);

// What a job dropped unrun (its pool's queue cleared) throws to whoever waits for it.
class Dropped : public std::runtime_error {
public:
    Dropped()
        : std::runtime_error("the job was dropped before it ran")
    {
    }
};

namespace detail {

// What a job hands back. The job writes it, takes the hand-off lock and then finishes its promise; a reader waits
// for the promise, then takes the lock before it reads. Qt's own futures carry no value across: their store is
// written by the job's thread and freed by the last holder, ordered only by Qt's atomics, which the thread sanitizer
// cannot see.
template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool returned() const { return value.has_value(); }
};

template<>
struct Outcome<void> {
    bool ran = false;
    std::exception_ptr error;
    bool returned() const { return ran; }
};

// Starts the held job on the pool, to fill outcome; the future finishes when it is filled. Only the job holds the
// promise, so a job dropped unrun finishes it too, with outcome left empty. The job is held by pointer: the pool
// takes a std::function, which must be copyable, and a job may own what cannot be copied.
template<typename Result, typename Job>
QFuture<void> startJob(QThreadPool &pool, std::shared_ptr<Job> held, std::shared_ptr<Outcome<Result>> outcome)
{
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start();
    start(pool, [held = std::move(held), outcome = std::move(outcome), done = std::move(done)] {
        try {
            if constexpr (std::is_void_v<Result>) {
                (*held)();
                outcome->ran = true;
            } else {
                outcome->value.emplace((*held)());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        {
            const std::lock_guard given(lock());
        }
        done->finish();
    });
    return future;
}

// A job with its outcome, so that the job's captures go with the last of the two sides, most often the caller's
// once it has read the outcome.
template<typename Job, typename Result>
struct Parcel {
    Job job;
    Outcome<Result> outcome;
};

// Called once the job's future has finished: rethrows what the job threw, or Dropped when it never ran.
template<typename Result>
void receive(const Outcome<Result> &outcome)
{
    {
        const std::lock_guard received(lock());
    }
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if (!outcome.returned())
        throw Dropped();
}

} // namespace detail

// Runs job on the pool while the caller goes on; the caller awaits its value, and what it throws is rethrown there.
// The job must not touch the caller's objects.
template<typename Job>
QCoro::Task<std::invoke_result_t<Job>> run(QThreadPool &pool, Job job)
{
    using Result = std::invoke_result_t<Job>;
    auto parcel = std::make_shared<detail::Parcel<Job, Result>>(std::move(job));
    const std::shared_ptr<detail::Outcome<Result>> outcome(parcel, &parcel->outcome);
    QFuture<void> done = detail::startJob(pool, std::shared_ptr<Job>(parcel, &parcel->job), outcome);
    co_await done;
    detail::receive(*outcome);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome->value);
}

// The outcome of a spawned job, which every copy of the handle reads, awaiting it or blocking until it is there.
template<typename T>
class Spawned {
public:
    Spawned(std::shared_ptr<const detail::Outcome<T>> outcome, QFuture<void> done)
        : m_outcome(std::move(outcome))
        , m_done(std::move(done))
    {
    }

    bool isFinished() const { return m_done.isFinished(); }

    // The job's value, or what it threw, once it is done; the caller is resumed then.
    QCoro::Task<T> result() const { return awaitResult(m_outcome, m_done); }

    // The same, blocking the calling thread until the job is done.
    T waitForResult() const
    {
        QFuture<void> done = m_done; // Qt's wait is not const
        done.waitForFinished();
        return read(*m_outcome);
    }

private:
    static QCoro::Task<T> awaitResult(std::shared_ptr<const detail::Outcome<T>> outcome, QFuture<void> done)
    {
        co_await done;
        co_return read(*outcome);
    }

    static T read(const detail::Outcome<T> &outcome)
    {
        detail::receive(outcome);
        if constexpr (!std::is_void_v<T>)
            return *outcome.value;
    }

    std::shared_ptr<const detail::Outcome<T>> m_outcome;
    QFuture<void> m_done;
};

// Runs job on the pool and gives its value, or what it throws, to every holder of the handle.
template<typename Job>
Spawned<std::invoke_result_t<Job>> spawn(QThreadPool &pool, Job job)
{
    using Result = std::invoke_result_t<Job>;
    auto outcome = std::make_shared<detail::Outcome<Result>>();
    QFuture<void> done = detail::startJob(pool, std::make_shared<Job>(std::move(job)), outcome);
    return Spawned<Result>(std::move(outcome), std::move(done));
}

// The same two on Qt's shared pool.
template<typename Job>
QCoro::Task<std::invoke_result_t<Job>> run(Job job)
{
    return run(*QThreadPool::globalInstance(), std::move(job));
}

template<typename Job>
Spawned<std::invoke_result_t<Job>> spawn(Job job)
{
    return spawn(*QThreadPool::globalInstance(), std::move(job));
}

} // namespace threadHandOff
