/*
 * Draws icons at run time, either as one character of the icon font or as a brand mark put
 * together from arcs and paths. Both kinds paint on the same sort of transparent canvas and hand
 * it back as a QIcon. The brand marks are laid out in fractions of the requested size, so they
 * scale with it.
 */
#include "app/widgets/kit/auth_icons.h"

#include "app/theme/app_fonts.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace AuthIcons {

QString glyph(char16_t icon)
{
    return QString(QChar(icon));
}

QStringList families()
{
    return AppFonts::familiesFor(AppFonts::icons);
}

namespace {

QPixmap canvas(int size)
{
    // Twice the pixels at ratio 2, whatever the screen: size 20 gives a 40 by 40 pixmap, while the
    // callers still paint from 0 to 20.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QIcon glyphIcon(char16_t icon, const QColor &color, int size)
{
    QPixmap pixmap = canvas(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setFamilies(families());
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, glyph(icon));
    return QIcon(pixmap);
}

QIcon brandIcon(Brand brand, const QColor &color, int size)
{
    QPixmap pixmap = canvas(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    switch (brand) {
    case Brand::Google: {
        // A heavy "G": an open ring with its bar.
        QPen pen(color, s * 0.18, Qt::SolidLine, Qt::FlatCap);
        painter.setPen(pen);
        const QRectF ring(s * 0.14, s * 0.14, s * 0.72, s * 0.72);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: this one
        // runs from 20 to 320 degrees and leaves a gap of 60 on the right.
        painter.drawArc(ring, 20 * 16, 300 * 16);
        painter.drawLine(QPointF(s * 0.52, s * 0.5), QPointF(s * 0.86, s * 0.5));
        break;
    }
    case Brand::Apple: {
        QPainterPath body;
        body.addEllipse(QRectF(s * 0.12, s * 0.28, s * 0.4, s * 0.62));
        body.addEllipse(QRectF(s * 0.48, s * 0.28, s * 0.4, s * 0.62));
        QPainterPath bite;
        // At size 100 the body ends at x = 88 and this circle spans 74 to 100, so the bite is open
        // to the side and not a hole.
        bite.addEllipse(QRectF(s * 0.74, s * 0.4, s * 0.26, s * 0.26));
        painter.fillPath(body.simplified().subtracted(bite), color);
        QPainterPath leaf;
        leaf.moveTo(s * 0.5, s * 0.26);
        leaf.quadTo(s * 0.52, s * 0.04, s * 0.72, s * 0.04);
        leaf.quadTo(s * 0.7, s * 0.24, s * 0.5, s * 0.26);
        painter.fillPath(leaf, color);
        break;
    }
    case Brand::WhatsApp: {
        QPainterPath bubble;
        const QRectF box(s * 0.1, s * 0.08, s * 0.82, s * 0.82);
        bubble.addEllipse(box);
        // At size 100 the tail's tip is at (12, 96), outside the circle, and its other corners,
        // (22, 64) and (40, 80), lie inside it, so the two shapes join.
        bubble.moveTo(box.left() + s * 0.02, box.bottom() + s * 0.06);
        bubble.lineTo(box.left() + s * 0.12, box.bottom() - s * 0.26);
        bubble.lineTo(box.left() + s * 0.3, box.bottom() - s * 0.1);
        bubble.closeSubpath();
        painter.fillPath(bubble.simplified(), color);
        // The inner arc is white whatever colour is asked for.
        painter.setPen(QPen(Qt::white, s * 0.09, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(box.adjusted(s * 0.22, s * 0.22, -s * 0.22, -s * 0.22), 200 * 16, 160 * 16);
        break;
    }
    }
    return QIcon(pixmap);
}

} // namespace AuthIcons
