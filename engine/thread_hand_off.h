#pragma once

#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

namespace detail {

template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template<>
struct Outcome<void> {
    std::exception_ptr error;
};

template<typename Job, typename Result>
struct Parcel {
    explicit Parcel(Job given)
        : job(std::move(given))
    {
    }
    Job job;
    Outcome<Result> outcome;
    QPromise<void> done;
};

} // namespace detail

// Runs job on the pool while the caller goes on; the caller awaits its value, and what it throws is rethrown there.
// The job must not touch the caller's objects.
template<typename Job>
QCoro::Task<std::invoke_result_t<Job>> run(QThreadPool &pool, Job job)
{
    using Result = std::invoke_result_t<Job>;
    auto parcel = std::make_shared<detail::Parcel<Job, Result>>(std::move(job));
    QFuture<void> future = parcel->done.future();
    start(pool, [parcel] {
        parcel->done.start();
        try {
            if constexpr (std::is_void_v<Result>)
                parcel->job();
            else
                parcel->outcome.value.emplace(parcel->job());
        } catch (...) {
            parcel->outcome.error = std::current_exception();
        }
        {
            const std::lock_guard given(lock());
        }
        parcel->done.finish();
    });
    co_await future;
    {
        const std::lock_guard received(lock());
    }
    if (parcel->outcome.error)
        std::rethrow_exception(parcel->outcome.error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*parcel->outcome.value);
}

// Runs job on the pool and gives its value, or what it throws, to a future that several callers may share.
template<typename Job>
QFuture<std::invoke_result_t<Job>> spawn(QThreadPool &pool, Job job)
{
    using Result = std::invoke_result_t<Job>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    start(pool, [promise, job = std::move(job)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                job();
            else
                promise->addResult(job());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// The same two on Qt's shared pool.
template<typename Job>
QCoro::Task<std::invoke_result_t<Job>> run(Job job)
{
    return run(*QThreadPool::globalInstance(), std::move(job));
}

template<typename Job>
QFuture<std::invoke_result_t<Job>> spawn(Job job)
{
    return spawn(*QThreadPool::globalInstance(), std::move(job));
}

} // namespace threadHandOff
