/*
 * Paints a fixed-size badge by hand: first a disc over the whole widget, then line art moved
 * inward by the padding. The size comes from the style's icon size plus padding on both sides.
 */
#include "app/widgets/update/update_card_badge.h"

#include "app/widgets/update/update_card_style.h"

#include <QPainter>
#include <QPainterPath>

UpdateCardBadge::UpdateCardBadge(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
}

QSize UpdateCardBadge::sizeHint() const
{
    return {UpdateCardStyle::badgeIconSize + 2 * UpdateCardStyle::badgePadding,
        UpdateCardStyle::badgeIconSize + 2 * UpdateCardStyle::badgePadding};
}

void UpdateCardBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor disc = UpdateCardStyle::blue;
    disc.setAlphaF(0.1f);
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(rect()));

    // The icon on its 24-unit grid: a phone's outline and an arrow down into its screen.
    painter.translate(UpdateCardStyle::badgePadding, UpdateCardStyle::badgePadding);
    // The painter was moved but not scaled, so one grid unit is one logical pixel, and changing
    // badgeIconSize resizes the disc but not this drawing. The phone spans x = 6 to 18, which
    // centres it on the arrow at x = 12.
    painter.setPen(QPen(UpdateCardStyle::blue, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(6, 2, 12, 20), 2, 2);
    painter.drawLine(QPointF(10.5, 19), QPointF(13.5, 19));
    painter.drawLine(QPointF(12, 6), QPointF(12, 14));
    QPainterPath head;
    head.moveTo(9, 11.5);
    head.lineTo(12, 14.5);
    head.lineTo(15, 11.5);
    painter.drawPath(head);
}
