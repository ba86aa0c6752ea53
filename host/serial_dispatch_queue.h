#pragma once

#include <functional>
#include <memory>
#include <string>

// A private serial queue of native work: jobs run one at a time, in the order they were queued, on one worker
// thread of the queue's own. A speech bridge does all its engine work on one, so engines need no locks.
class SerialDispatchQueue {
public:
    explicit SerialDispatchQueue(std::string label);
    // Drops the jobs not started yet and waits for the running one; called from inside a job, it lets the worker
    // end by itself after that job instead.
    ~SerialDispatchQueue();
    SerialDispatchQueue(const SerialDispatchQueue &) = delete;
    SerialDispatchQueue &operator=(const SerialDispatchQueue &) = delete;

    const std::string &label() const { return m_label; }

    // Any thread. A job that throws is logged and dropped; the queue goes on.
    void async(std::function<void()> job);

    // A job is running or waiting.
    bool isBusy() const;

private:
    struct Worker;
    std::string m_label;
    std::shared_ptr<Worker> m_worker;
};
