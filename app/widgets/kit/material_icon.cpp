/*
 * Draws a single icon-font glyph centred in a square, either as a widget or once into a pixmap
 * wrapped in a QIcon. Both ways call ensureRoleSubstitutions before they make a font. The widget
 * repaints when its colour changes, while the QIcon keeps the colour it was made with.
 */
#include "app/widgets/kit/material_icon.h"

#include "app/theme/app_fonts.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

MaterialIcon::MaterialIcon(char16_t icon, qreal size, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(color)
{
    AppFonts::ensureRoleSubstitutions();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MaterialIcon::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QSize MaterialIcon::sizeHint() const
{
    // Rounded up so that a fractional size still fits: 18.5 gives a square of 19.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void MaterialIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setFamilies(AppFonts::familiesFor(AppFonts::icons));
    // QFont refuses a pixel size of zero or less, hence the minimum of 1.
    font.setPixelSize(qMax(1, qRound(m_size)));
    painter.setFont(font);
    painter.setPen(m_color);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QString(QChar(m_icon)));
}

QIcon materialIconImage(char16_t icon, qreal size, QColor color)
{
    AppFonts::ensureRoleSubstitutions();
    const int side = qMax(1, int(std::ceil(size)));
    QPixmap pixmap(side * 2, side * 2); // drawn at twice the size, so it stays sharp on dense screens
    // From here the painter counts in logical units: for a size of 24 the pixmap is 48 by 48, yet
    // the glyph is laid out in 24 by 24.
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setFamilies(AppFonts::familiesFor(AppFonts::icons));
    font.setPixelSize(side);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QString(QChar(icon)));
    // The painter must let go of the pixmap before the icon copies it.
    painter.end();
    return QIcon(pixmap);
}
