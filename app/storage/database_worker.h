#pragma once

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
        // The job goes over, and its outcome comes back, under the hand-off lock as well as through the pool, whose
        // locks are Qt's and invisible to the thread sanitizer. The pool is given a std::function, which only Qt's
        // code moves, so nothing of the job is read on the worker before the lock.
        auto parcel = std::make_shared<Parcel<Job, Result>>(std::move(job));
        QFuture<void> future = parcel->done.future();
        {
            const std::lock_guard handing(s_handOff);
            m_pool.start(std::function<void()>([parcel] {
                {
                    const std::lock_guard taken(s_handOff);
                }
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
                    const std::lock_guard given(s_handOff);
                }
                parcel->done.finish();
            }));
        }
        co_await future;
        {
            const std::lock_guard received(s_handOff);
        }
        if (parcel->outcome.error)
            std::rethrow_exception(parcel->outcome.error);
        if constexpr (!std::is_void_v<Result>)
            co_return std::move(*parcel->outcome.value);
    }

private:
    template<typename T>
    using Outcome = databaseworker_detail::Outcome<T>;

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

    // One for every worker: the job takes it before it reads anything of its own, its own captures included.
    static inline std::mutex s_handOff;
    QThreadPool m_pool;
};
