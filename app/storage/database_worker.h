#pragma once

#include "engine/thread_hand_off.h"

#include <QThreadPool>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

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
        return threadHandOff::run(m_pool, std::move(job));
    }

private:
    QThreadPool m_pool;
};
