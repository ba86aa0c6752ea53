/*
 * Tracks the pointers of one touch in a set and two maps keyed by pointer. The two flags outlive
 * single releases and are cleared only when the last pointer has gone.
 */
#include "app/controllers/reader/reader_touch_tracker.h"

void ReaderTouchTracker::down(int pointer, QPointF position, qint64 nowMicros)
{
    m_active.insert(pointer);
    m_downPositions.insert(pointer, position);
    m_downTimes.insert(pointer, nowMicros);
    if (m_active.size() > 1)
        m_severalPointers = true;
}

bool ReaderTouchTracker::takeMultiTouch()
{
    if (m_multiTouchHandled || m_active.size() <= 2)
        return false;
    m_multiTouchHandled = true;
    return true;
}

std::optional<ReaderTouchTracker::Start> ReaderTouchTracker::up(int pointer)
{
    const bool onlyPointer = m_active.size() == 1 && m_active.contains(pointer);
    const bool recorded = m_downTimes.contains(pointer) && m_downPositions.contains(pointer);
    // Read before cancel(), which erases the entries and may clear the flag. With two fingers
    // down, the second release is the only pointer left, yet the flag still rules it out.
    const Start start {m_downPositions.value(pointer), m_downTimes.value(pointer)};
    const bool severalPointers = m_severalPointers;
    cancel(pointer);
    if (!onlyPointer || severalPointers || !recorded)
        return std::nullopt;
    return start;
}

void ReaderTouchTracker::cancel(int pointer)
{
    m_active.remove(pointer);
    m_downPositions.remove(pointer);
    m_downTimes.remove(pointer);
    if (m_active.isEmpty()) {
        m_multiTouchHandled = false;
        m_severalPointers = false;
    }
}
