#pragma once

#include "app/theme/app_fonts.h"

#include <QFont>
#include <QPainter>
#include <QRectF>

// Draws one Material icon centred in the box at the pixel size; the book widgets paint their icons themselves.
inline void paintBookGlyph(QPainter &painter, const QRectF &box, char16_t icon, qreal size, const QColor &color)
{
    AppFonts::ensureRoleSubstitutions();
    QFont font;
    font.setFamilies(AppFonts::familiesFor(AppFonts::icons));
    font.setPixelSize(qMax(1, qRound(size)));
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString(QChar(icon)));
    painter.restore();
}
