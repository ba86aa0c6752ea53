#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The home page's loads, one at a time while the page is idle: keyed (a pending key takes the newest work, a running
// key hands back the running task's completion), lowest priority value first, ties in scheduling order. Nothing
// runs before start(); dispose() refuses new work and releases every waiter. A task's completion never throws.
// UI thread only.
class HomeBackgroundQueue {
public:
    using Work = std::function<QCoro::Task<>()>;
    // Completes when the page is idle enough to run the next task.
    using WaitForIdle = std::function<QCoro::Task<>()>;
    // Reports a failed task; what it throws ends the drain loop.
    using OnError = std::function<void(const QString &key, std::exception_ptr error)>;

    HomeBackgroundQueue(WaitForIdle waitForIdle, OnError onError);
    ~HomeBackgroundQueue();
    HomeBackgroundQueue(const HomeBackgroundQueue &) = delete;
    HomeBackgroundQueue &operator=(const HomeBackgroundQueue &) = delete;

    // Completes when the key's task has ended (run, failed, or released by dispose).
    QCoro::Task<> schedule(QString key, Work work, int priority = 0);
    void start();
    void dispose();

    bool isStarted() const;
    bool isDisposed() const;
    std::optional<QString> runningKey() const;
    // Pending keys in the order they will run.
    QStringList pendingKeys() const;

private:
    struct State;

    static void drainIfReady(const std::shared_ptr<State> &state);
    static QCoro::Task<> drain(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};
