/*
 * Paints up to two marks over a cover: a translucent black rounded box, and a white disc with a
 * cloud icon in the top right corner. The setters store a flag and ask for a repaint only when it
 * changes; paintEvent draws the box first, so a badge shown with it is not dimmed.
 */
#include "app/widgets/books/book_cover_decoration.h"

#include "app/theme/material_icons.h"
#include "app/widgets/books/book_glyph.h"

#include <QPainterPath>

BookCoverDecoration::BookCoverDecoration(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bookCoverDecoration"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BookCoverDecoration::setBadge(bool shown)
{
    if (m_badge != shown) {
        m_badge = shown;
        update();
    }
}

void BookCoverDecoration::setDarkened(bool darkened)
{
    if (m_darkened != darkened) {
        m_darkened = darkened;
        update();
    }
}

void BookCoverDecoration::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_darkened) {
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(box, QColor(0, 0, 0, 191));
    }
    if (m_badge) {
        const qreal side = 22;
        // On a cover 120 wide the badge starts at x = 120 - 8 - 22 = 90.
        const QRectF badge(width() - 8 - side, 8, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawEllipse(badge.translated(0, 1));
        painter.setBrush(Qt::white);
        painter.drawEllipse(badge);
        paintBookGlyph(painter, badge, MaterialIcons::cloudDownload, 14, QColor(0x3B, 0x82, 0xF6));
    }
}
