/*
 * Tells a tap from a hold with a one-shot timer. press starts it, and if the same pointer is still
 * down when it fires and mayHold agrees, the hold begins. release stops the timer, and the next
 * tap after a hold is swallowed once.
 */
#include "app/controllers/secretary/ai_secretary_record_gesture.h"

#include "app/utils/async/clock.h"

AiSecretaryRecordGesture::AiSecretaryRecordGesture(
    Clock &clock, std::chrono::milliseconds holdDelay, std::function<bool()> mayHold, std::function<void()> onHold)
    : m_clock(clock)
    , m_holdDelay(holdDelay)
    , m_mayHold(std::move(mayHold))
    , m_onHold(std::move(onHold))
{
}

bool AiSecretaryRecordGesture::press(int pointer)
{
    if (m_holdPointer)
        return false;
    m_holdPointer = pointer;
    m_holdActive = false;
    m_holdTimer.cancel();
    // The timer ends with this object: the callback never outlives it.
    m_holdTimer = m_clock.singleShot(m_holdDelay, [this, pointer] {
        if (m_holdPointer != pointer || !m_mayHold())
            return;
        m_holdActive = true;
        m_suppressTap = true;
        m_onHold();
    });
    return true;
}

bool AiSecretaryRecordGesture::release(int pointer)
{
    if (m_holdPointer != pointer)
        return false;
    m_holdPointer.reset();
    m_holdTimer.cancel();
    // Let go before the delay passed, or the hold was refused: the tap that follows decides.
    if (!m_holdActive)
        return false;
    m_holdActive = false;
    return true;
}

bool AiSecretaryRecordGesture::tap()
{
    if (m_suppressTap) {
        m_suppressTap = false;
        return false;
    }
    return true;
}
