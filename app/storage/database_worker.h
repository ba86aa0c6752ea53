#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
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
        // Named: awaiting a temporary future is what g++ 12 miscompiles.
        QFuture<Outcome<Result>> future = QtConcurrent::run(&m_pool, [job = std::move(job)]() mutable {
            Outcome<Result> result;
            try {
                if constexpr (std::is_void_v<Result>)
                    job();
                else
                    result.value.emplace(job());
            } catch (...) {
                result.error = std::current_exception();
            }
            return result;
        });
        Outcome<Result> outcome = co_await future;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<Result>)
            co_return std::move(*outcome.value);
    }

private:
    template<typename T>
    using Outcome = databaseworker_detail::Outcome<T>;

    QThreadPool m_pool;
};
