/*
 * Runs a callback when the left button is released inside the widget; without a callback the hand
 * cursor is left out and press() does nothing.
 */
#include "app/widgets/profile/profile_pressable.h"

#include <QMouseEvent>

ProfilePressable::ProfilePressable(std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent)
    , m_onPressed(std::move(onPressed))
{
    setAttribute(Qt::WA_StyledBackground);
    if (m_onPressed)
        setCursor(Qt::PointingHandCursor);
}

void ProfilePressable::press()
{
    if (m_onPressed)
        m_onPressed();
}

void ProfilePressable::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}
