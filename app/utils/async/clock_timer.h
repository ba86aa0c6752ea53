#pragma once

#include <memory>

// A one-shot or periodic timer started by a Clock. The timer runs while its handle lives: destroying the handle,
// assigning another timer to it or calling cancel() stops it, so a callback never outlives its owner. An empty
// handle (default-constructed) stands for "no timer".
class ClockTimer {
public:
    // What a clock implementation provides behind a handle.
    class Control {
    public:
        virtual ~Control() = default;
        virtual void cancel() = 0;
        virtual bool isActive() const = 0;
    };

    ClockTimer() = default;
    explicit ClockTimer(std::unique_ptr<Control> control)
        : m_control(std::move(control))
    {
    }
    ClockTimer(ClockTimer &&other) noexcept = default;
    ClockTimer &operator=(ClockTimer &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_control = std::move(other.m_control);
        }
        return *this;
    }
    ~ClockTimer() { cancel(); }

    void cancel()
    {
        if (std::unique_ptr<Control> control = std::move(m_control))
            control->cancel();
    }
    // True while a one-shot timer has not fired and a periodic one has not been cancelled.
    bool isActive() const { return m_control && m_control->isActive(); }

private:
    std::unique_ptr<Control> m_control;
};
