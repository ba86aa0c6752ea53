#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>

// The guard start-up runs under: every failure of code started through it (the body itself, the tasks it starts,
// and the timer and slot callbacks it wraps) reaches one handler instead of ending the process.
class StartupZone {
public:
    using Handler = std::function<void(const QString &error, const QString &stackTrace)>;

    explicit StartupZone(Handler handler);

    void run(const std::function<void()> &body) const;
    // Awaits a task nobody else awaits; what it throws goes to the handler.
    void start(QCoro::Task<> task) const;
    // A callback for a timer or a slot that routes its failures to the handler.
    std::function<void()> guard(std::function<void()> callback) const;

    void handle(std::exception_ptr error) const;

private:
    static QCoro::Task<> awaitGuarded(Handler handler, QCoro::Task<> task);

    Handler m_handler;
};
