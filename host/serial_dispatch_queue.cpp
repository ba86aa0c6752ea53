/*
 * Runs queued jobs one by one on a thread that the queue starts in its constructor. The queue and
 * the thread share a Worker, whose lock guards the job list and both flags. async adds a job and
 * wakes the thread; the destructor sets stopped, drops waiting jobs and joins.
 */
#include "host/serial_dispatch_queue.h"

#include "host/host_log.h"

#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

// Shared by the queue and its thread, so a queue destroyed from inside its own job leaves the thread a valid state.
struct SerialDispatchQueue::Worker {
    mutable std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool running = false;
    bool stopped = false;
    std::thread thread;

    static void run(std::shared_ptr<Worker> self, std::string label)
    {
        std::unique_lock guard(self->lock);
        for (;;) {
            // The predicate is checked before sleeping, so a job queued before the thread gets
            // here is not missed. stopped is tested first below and wins over waiting jobs.
            self->wake.wait(guard, [&] { return self->stopped || !self->jobs.empty(); });
            if (self->stopped)
                return;
            std::function<void()> job = std::move(self->jobs.front());
            self->jobs.pop_front();
            // Set in the same locked section as the pop, so isBusy sees no gap between a job
            // leaving the list and starting.
            self->running = true;
            guard.unlock();
            try {
                job();
            } catch (const std::exception &error) {
                qCWarning(hostLog, "[%s] a job failed: %s", label.c_str(), error.what());
            } catch (...) {
                qCWarning(hostLog, "[%s] a job failed", label.c_str());
            }
            job = nullptr; // its captures go before the next job starts
            guard.lock();
            self->running = false;
        }
    }
};

SerialDispatchQueue::SerialDispatchQueue(std::string label)
    : m_label(std::move(label))
    , m_worker(std::make_shared<Worker>())
{
    m_worker->thread = std::thread(&Worker::run, m_worker, m_label);
}

SerialDispatchQueue::~SerialDispatchQueue()
{
    {
        const std::lock_guard guard(m_worker->lock);
        m_worker->stopped = true;
        m_worker->jobs.clear();
    }
    m_worker->wake.notify_all();
    // A thread cannot join itself. When detached, it finishes the current job, sees stopped and
    // returns, its own shared pointer keeping the Worker alive until then.
    if (m_worker->thread.get_id() == std::this_thread::get_id())
        m_worker->thread.detach();
    else
        m_worker->thread.join();
}

void SerialDispatchQueue::async(std::function<void()> job)
{
    {
        const std::lock_guard guard(m_worker->lock);
        if (m_worker->stopped)
            return;
        m_worker->jobs.push_back(std::move(job));
    }
    m_worker->wake.notify_one();
}

bool SerialDispatchQueue::isBusy() const
{
    const std::lock_guard guard(m_worker->lock);
    return m_worker->running || !m_worker->jobs.empty();
}
