#pragma once

#include "app/platform/desktop/haptic_feedback.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Haptics that count what the controls asked for.
struct CountingHaptics final : HapticFeedback {
    int impacts = 0;
    int clicks = 0;
    void lightImpact() override { ++impacts; }
    void selectionClick() override { ++clicks; }
};

// A mouse driven in the coordinates of the area a floating control sits in: each event goes to the widget that
// holds the press, at the point where the area's point falls in it now (the control moves under the pointer).
class FloatingPointer {
public:
    explicit FloatingPointer(QWidget &area)
        : m_area(area)
    {
    }

    void press(QWidget &target, QPointF at)
    {
        m_target = &target;
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    }
    void moveTo(QPointF at) { send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    // Pressed on the target, moved in ten steps and released at the end.
    void drag(QWidget &target, QPointF from, QPointF to)
    {
        press(target, from);
        for (int step = 1; step <= 10; ++step)
            moveTo(from + (to - from) * step / 10.0);
        release(to);
    }

private:
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF global = m_area.mapToGlobal(at);
        QMouseEvent event(type, m_target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_target, &event);
    }

    QWidget &m_area;
    QWidget *m_target = nullptr;
};

// The reader's area, at its size before a control is placed in it (a hidden widget hears of a resize only when
// shown).
struct SizedArea : QWidget {
    explicit SizedArea(QSize size) { resize(size); }
};
