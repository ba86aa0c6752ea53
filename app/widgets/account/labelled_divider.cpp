/*
 * Lays out a caption between two hairlines in one row. Both lines have stretch 1 and the label has
 * stretch 0, so spare width is split evenly between the lines.
 */
#include "app/widgets/account/labelled_divider.h"

#include "app/theme/discovery_colors.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QFrame>
#include <QHBoxLayout>

namespace {

// The colour is written with its alpha, because the divider tints are translucent and a plain RGB
// name would turn them solid.
QFrame *dividerLine(const QColor &color)
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color.name(QColor::HexArgb)));
    return line;
}

} // namespace

LabelledDivider::LabelledDivider(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    const bool dark = DiscoveryColors::isDark(parent);
    const QColor ink = dark ? QColor::fromRgba(0xFF9DB8AC) : QColor::fromRgba(0xFF5F7A6E);
    const QColor line = dark ? QColor::fromRgba(0x33FFFFFF) : QColor::fromRgba(0x22000000);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    row->addWidget(dividerLine(line), 1, Qt::AlignVCenter);
    TextStyle style;
    style.fontSize = 12;
    style.color = ink;
    m_label = new ZazeText(label, style);
    // Maximum keeps the label from growing past its size hint.
    m_label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addWidget(dividerLine(line), 1, Qt::AlignVCenter);
}
