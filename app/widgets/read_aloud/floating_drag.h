#pragma once

#include <QPointF>
#include <optional>

// Follows one press of a floating control: a tap while the pointer stays within the drag distance, a drag once
// it has gone past it. Positions are global, so that moving the control under the pointer changes nothing.
class FloatingDrag {
public:
    enum class Step { None, Started, Moved };

    explicit FloatingDrag(double slop);

    void press(QPointF global);
    // The pointer moved; once dragging, `delta` holds its movement since the last step (the first step holds all
    // the movement since the press).
    Step move(QPointF global, QPointF &delta);
    // The press ends; gives whether it was a drag.
    bool release();

    bool isPressed() const { return m_pressAt.has_value(); }
    bool isDragging() const { return m_dragging; }

private:
    double m_slop;
    std::optional<QPointF> m_pressAt;
    QPointF m_last;
    bool m_dragging = false;
};
