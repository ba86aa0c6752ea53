/*
 * Paints one round colour swatch and leaves the click itself to QAbstractButton. The owner decides
 * which swatch carries the mark through setSelected; a click alone does not move it.
 */
#include "app/widgets/settings/settings_colour_button.h"

#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/settings/settings_style.h"

#include <QPainter>

SettingsColourButton::SettingsColourButton(QColor colour, QString label, QWidget *parent)
    : QAbstractButton(parent)
    , m_colour(colour)
    , m_label(std::move(label))
{
    AppFonts::ensureRoleSubstitutions();
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(m_label);
    setAccessibleName(m_label);
}

void SettingsColourButton::setSelected(bool selected, QColor checkColour)
{
    // The panel calls this for each button on each refresh, so only a real change repaints.
    if (m_selected == selected && m_checkColour == checkColour)
        return;
    m_selected = selected;
    m_checkColour = checkColour;
    update();
}

void SettingsColourButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(4, 4, 40, 40);
    const qreal borderWidth = m_selected ? 2 : 1;
    const QColor border = m_selected ? SettingsStyle::accent : QColor(Qt::gray);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(m_colour);
    // A pen straddles its path, so the path moves in by half the pen: selected, a pen of 2 on 5 to
    // 43 paints out to 4 and 44, and the circle stays 40 across.
    const qreal inset = borderWidth / 2;
    painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    // The ring covers the outer 2 pixels, leaving a gap of 2 before the circle.
    if (hasFocus()) {
        QColor ring = SettingsStyle::accent;
        ring.setAlphaF(0.4);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    if (!m_selected)
        return;
    QFont font;
    font.setFamilies(AppFonts::familiesFor(AppFonts::icons));
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(m_checkColour);
    painter.drawText(circle, Qt::AlignCenter, QString(QChar(MaterialIcons::check)));
}
