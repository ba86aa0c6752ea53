/*
 * Draws a flat box with a line-art page in its centre, computed afresh on each paint from the
 * current size and the display settings. It keeps no state of its own, and without display
 * settings it uses the light colours.
 */
#include "app/widgets/articles/article_thumbnail_placeholder.h"

#include "app/theme/display_settings.h"

#include <QPainter>
#include <QPainterPath>

ArticleThumbnailPlaceholder::ArticleThumbnailPlaceholder(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("articleThumbnailPlaceholder"));
}

void ArticleThumbnailPlaceholder::paintEvent(QPaintEvent *)
{
    const DisplaySettings *settings = DisplaySettings::find(this);
    const bool dark = settings != nullptr && settings->isDarkMode();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), dark ? QColor(0x37, 0x3B, 0x44) : QColor(0xE6, 0xE8, 0xEC));

    // A page with a folded corner and three lines of text, a third of the box high.
    const qreal h = std::max<qreal>(12, std::min(width(), height()) / 3.0);
    // In a 120 by 90 box h is 30 and w is 23.4, so the page starts at (48.3, 30). The floor of 12
    // takes over when the shorter side is under 36.
    const qreal w = h * 0.78;
    const QRectF page(QPointF((width() - w) / 2, (height() - h) / 2), QSizeF(w, h));
    const qreal fold = w * 0.3;
    QPainterPath outline;
    // The top edge stops one fold short and a diagonal cuts the corner; the two lines drawn after
    // the outline complete the flap.
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    const QColor ink = dark ? QColor(0x9A, 0xA1, 0xAD) : QColor(0x8A, 0x91, 0x9C);
    // The stroke grows with the page, about 1.67 for a height of 30, and stays at 1.5 below a
    // height of 27.
    QPen pen(ink, std::max<qreal>(1.5, h / 18));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.drawLine(QPointF(page.right() - fold, page.top()), QPointF(page.right() - fold, page.top() + fold));
    painter.drawLine(QPointF(page.right() - fold, page.top() + fold), QPointF(page.right(), page.top() + fold));
    for (int line = 0; line < 3; ++line) {
        // The lines sit at 0.45, 0.62 and 0.79 of the height. The fold reaches down only 0.234 of
        // it (0.3 * 0.78), so the first line clears it.
        const qreal y = page.top() + h * (0.45 + 0.17 * line);
        painter.drawLine(QPointF(page.left() + w * 0.2, y), QPointF(page.right() - w * 0.2, y));
    }
}
