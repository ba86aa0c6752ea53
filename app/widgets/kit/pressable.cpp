/*
 * Runs a stored callback when the left button is released inside the widget, and ignores other
 * releases so they can reach the parent.
 */
#include "app/widgets/kit/pressable.h"

#include <QMouseEvent>

Pressable::Pressable(std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent)
    , m_onPressed(std::move(onPressed))
{
    // Without this attribute a QWidget subclass does not paint a style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    if (m_onPressed)
        setCursor(Qt::PointingHandCursor);
}

void Pressable::press()
{
    if (m_onPressed)
        m_onPressed();
}

void Pressable::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_onPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
    else
        event->ignore();
}
