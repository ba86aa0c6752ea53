#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

namespace databaseworker_detail {

template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template<>
struct Outcome<void> {
    std::exception_ptr error;
};

} // namespace databaseworker_detail

// One worker thread that runs database jobs one after another, in the order they were given, so that a
// connection is only ever used by one thread at a time and a read sees every write asked for before it. The
// caller's thread awaits each job; what a job throws is rethrown there.
class DatabaseWorker {
public:
    DatabaseWorker();
    // Waits for the jobs already given.
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    // True while a job is queued or running.
    bool isBusy() const;

    // The job must not touch the caller's objects: it runs on the worker while the caller goes on.
    template<typename Job>
    QCoro::Task<std::invoke_result_t<Job>> run(Job job)
    {
        using Result = std::invoke_result_t<Job>;
        // The job goes to the worker, and its outcome comes back, each under the hand-off lock as well as through
        // the pool: the pool's own locks are Qt's, which the thread sanitizer cannot see.
        auto outcome = std::make_shared<Outcome<Result>>();
        QFuture<void> future;
        {
            const std::lock_guard handing(m_handOff);
            future = QtConcurrent::run(&m_pool, [job = std::move(job), outcome, handOff = &m_handOff]() mutable {
                {
                    const std::lock_guard taken(*handOff);
                }
                try {
                    if constexpr (std::is_void_v<Result>)
                        job();
                    else
                        outcome->value.emplace(job());
                } catch (...) {
                    outcome->error = std::current_exception();
                }
                const std::lock_guard given(*handOff);
            });
        }
        co_await future;
        {
            const std::lock_guard received(m_handOff);
        }
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        if constexpr (!std::is_void_v<Result>)
            co_return std::move(*outcome->value);
    }

private:
    template<typename T>
    using Outcome = databaseworker_detail::Outcome<T>;

    std::mutex m_handOff;
    QThreadPool m_pool;
};
