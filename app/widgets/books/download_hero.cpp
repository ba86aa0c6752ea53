/*
 * Draws the ring first, then a card that bobs with the ring's motion cycle, then a round badge on
 * the card's corner. All of it comes from the last ring state given, so the parts cannot get out
 * of step.
 */
#include "app/widgets/books/download_hero.h"

#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/books/book_glyph.h"

#include <QPainterPath>
#include <cmath>
#include <numbers>

DownloadHero::DownloadHero(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("downloadHero"));
    setFixedSize(kSide, kSide);
    // Decoration only: screen readers skip it.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

void DownloadHero::setRing(const DownloadRingPainter &ring)
{
    // Compared before m_ring is overwritten, or there would be no difference left to find.
    const bool repaint = ring.shouldRepaint(m_ring);
    m_ring = ring;
    if (repaint)
        update();
}

DownloadHero::Badge DownloadHero::badge() const
{
    // Failure wins over progress, so a download that fails at 1.0 shows no check mark.
    if (m_ring.error)
        return Badge::Error;
    return m_ring.progress >= 1.0 ? Badge::Check : Badge::Arrow;
}

void DownloadHero::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_ring.paint(painter, size());

    const DiscoveryColors colors = DiscoveryColors::of(this);
    // The card moves 5 down at cycle 0.25 and 5 up at 0.75. The sine is 0 at both ends of the
    // cycle, so it repeats without a jump.
    const qreal lift = 5 * std::sin(2 * std::numbers::pi * m_ring.cycle);
    const QRectF card((width() - 128) / 2.0, (height() - 144) / 2.0 + lift, 128, 144);
    QPainterPath shape;
    shape.addRoundedRect(card, 18, 18);
    painter.fillPath(shape, colors.panelBackground());
    QColor tint = m_ring.color;
    tint.setAlphaF(0.08);
    painter.fillPath(shape, tint);
    tint.setAlphaF(0.22);
    painter.setPen(QPen(tint, 1));
    painter.drawPath(shape);
    paintBookGlyph(painter, card, MaterialIcons::menuBook, 64, m_ring.color);

    const qreal side = 36;
    // The badge overlaps the card by 0.7 of its side, 25.2 of 36, and sticks out by 10.8 to the
    // right and below.
    const QRectF badgeBox(card.right() - side * 0.7, card.bottom() - side * 0.7, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_ring.color);
    painter.drawEllipse(badgeBox);
    const char16_t icon = badge() == Badge::Error ? MaterialIcons::priorityHigh
        : badge() == Badge::Check                 ? MaterialIcons::check
                                                  : MaterialIcons::arrowDownward;
    paintBookGlyph(painter, badgeBox, icon, 22, colors.dark() ? QColor(0x10, 0x20, 0x18) : Qt::white);
}
