/*
 * Paints an on-off switch on top of a checkable QAbstractButton, whose base class keeps the
 * checked state and handles clicks and keys, so that paintEvent derives the whole picture from
 * state, focus and layout direction.
 */
#include "app/widgets/settings/settings_switch.h"

#include "app/widgets/settings/settings_style.h"

#include <QPainter>

SettingsSwitch::SettingsSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A fixed policy holds the switch at its size hint in a layout, which keeps the proportions
    // the thumb sizes below are chosen for.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    const bool on = isChecked();
    if (on) {
        painter.setBrush(SettingsStyle::accent);
    } else {
        QColor off = SettingsStyle::accent;
        off.setAlphaF(0.2);
        painter.setBrush(off);
    }
    painter.drawRoundedRect(track, radius, radius);
    // The thumb sits at the end of the switch's reading direction when on.
    const bool atEnd = on != isRightToLeft();
    // At the 52 by 32 size hint the track is 30 high, so the radius is 15 and the thumb's radius
    // is 11 when on and 7 when off.
    const qreal thumbRadius = on ? radius - 4 : radius - 8;
    const qreal x = atEnd ? track.right() - radius : track.left() + radius;
    painter.setBrush(on ? QColor(Qt::white) : SettingsStyle::accent);
    painter.drawEllipse(QPointF(x, track.center().y()), thumbRadius, thumbRadius);
    if (hasFocus()) {
        QColor ring = SettingsStyle::accent;
        ring.setAlphaF(0.4);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track, radius, radius);
    }
}
