/*
 * Fills the widget's rectangle with one antialiased rounded colour, reading the enabled state at
 * each paint.
 */
#include "app/widgets/authors/author_tint_box.h"

#include <QPainter>
#include <QPainterPath>

AuthorTintBox::AuthorTintBox(QColor color, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_radius(radius)
{
}

void AuthorTintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    // Disabled, the alpha is halved in whole numbers: 255 becomes 127, 1 becomes 0.
    painter.fillPath(
        box, isEnabled() ? m_color : QColor(m_color.red(), m_color.green(), m_color.blue(), m_color.alpha() / 2));
}
