#pragma once

#include "app/utils/async/clock_timer.h"

#include <chrono>
#include <functional>
#include <optional>

class Clock;

// The record button's press: a tap toggles recording; a press held for the hold delay starts it, and its release
// stops it. One pointer at a time; the tap that a hold's release also makes counts for nothing.
class AiSecretaryRecordGesture {
public:
    // mayHold: whether a hold may start recording when the delay has passed; onHold: it does.
    AiSecretaryRecordGesture(
        Clock &clock, std::chrono::milliseconds holdDelay, std::function<bool()> mayHold, std::function<void()> onHold);

    // False while another pointer is down.
    bool press(int pointer);
    // True when the release ends a hold.
    bool release(int pointer);
    // False for the tap that ends a hold.
    bool tap();
    void cancel() { m_holdTimer.cancel(); }

private:
    Clock &m_clock;
    std::chrono::milliseconds m_holdDelay;
    std::function<bool()> m_mayHold;
    std::function<void()> m_onHold;
    ClockTimer m_holdTimer;
    std::optional<int> m_holdPointer;
    bool m_holdActive = false;
    bool m_suppressTap = false;
};
