#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class QObject;

// Holds a stand-in answer at a chosen point until the test opens it, so a slow or silent server needs no
// sleeping. Thread-safe: the test opens it, server threads wait on it.
class StandInGate {
public:
    void open();
    bool isOpen() const;
    // Waits until the gate opens or giveUp() says to stop; true when it opened.
    bool wait(const std::function<bool()> &giveUp);
    // True once a server thread has reached the gate.
    bool isReached() const;
    // Runs the callback on the context object's thread (through its event loop) when a server thread reaches
    // the gate, so a test can act while the server holds the answer.
    void whenReached(QObject *context, std::function<void()> callback);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    bool m_reached = false;
    QObject *m_context = nullptr;
    std::function<void()> m_onReached;
};
