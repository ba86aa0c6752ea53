/*
 * Paints a small rounded chip with a translucent fill and a thin outline, and centres an icon on
 * it as a child widget. The icon's colour is worked out once in the constructor, while the fill
 * and outline are chosen from the dark flag at each paint.
 */
#include "app/widgets/segments/callout_icon_chip.h"

#include "app/theme/app_colors.h"
#include "app/widgets/kit/material_icon.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {
constexpr qreal kChipRadius = 14;
constexpr int kChipIconSize = 18;
} // namespace

CalloutIconChip::CalloutIconChip(QColor accent, char16_t icon, bool dark, QWidget *parent)
    : QWidget(parent)
    , m_accent(accent)
    , m_icon(icon)
    , m_dark(dark)
{
    setObjectName(u"callout-icon-chip"_s);
    setFixedSize(kSide, kSide);
    auto *glyph = new MaterialIcon(icon, kChipIconSize, iconColor(), this);
    // (34 - 18) / 2 leaves 8 pixels on each side of the icon.
    const int offset = (kSide - kChipIconSize) / 2;
    glyph->setGeometry(offset, offset, kChipIconSize, kChipIconSize);
}

QColor CalloutIconChip::iconColor() const
{
    return withOpacity(m_accent, m_dark ? 85 : 65);
}

void CalloutIconChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the 1 pixel stroke fills the outermost pixels exactly instead of being
    // cut off at the widget's edge.
    const QRectF box = QRectF(0, 0, kSide, kSide).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kChipRadius, kChipRadius);
    painter.fillPath(shape, m_dark ? withOpacity(Qt::white, 6) : QColor::fromRgba(0x08111827));
    painter.setPen(QPen(m_dark ? withOpacity(Qt::white, 14) : QColor::fromRgba(0x1A111827), 1));
    painter.drawPath(shape);
}
