/*
 * Turns global pointer positions into drag steps between press() and release(); outside such a
 * pair move() gives no step and leaves delta untouched.
 */
#include "app/widgets/read_aloud/floating_drag.h"

#include <QLineF>

FloatingDrag::FloatingDrag(double slop)
    : m_slop(slop)
{
}

void FloatingDrag::press(QPointF global)
{
    m_pressAt = global;
    m_last = global;
    m_dragging = false;
}

FloatingDrag::Step FloatingDrag::move(QPointF global, QPointF &delta)
{
    if (!m_pressAt)
        return Step::None;
    if (!m_dragging) {
        // With a slop of 10, a move of exactly 10 is still a tap and 10.5 starts the drag.
        if (QLineF(*m_pressAt, global).length() <= m_slop)
            return Step::None;
        m_dragging = true;
        delta = global - *m_pressAt;
        m_last = global;
        return Step::Started;
    }
    delta = global - m_last;
    m_last = global;
    return Step::Moved;
}

bool FloatingDrag::release()
{
    const bool dragged = m_dragging;
    m_pressAt.reset();
    m_dragging = false;
    return dragged;
}
