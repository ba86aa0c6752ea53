/*
 * Draws a checkable chip whose look is a single number from 0, the panel's colours, to 1, dark
 * with white text. The constructor paints the end that matches the choice; fadeFrom() then replays
 * a change, and the values of its animation go through paintFill(), which writes a new style
 * sheet.
 */
#include "app/screens/media/media_hub_category_chip.h"

#include "app/platform/desktop/reduce_motion.h"

#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFadeMs = 180;
const QColor kSelectedFill {0x1F, 0x26, 0x30};

// Works channel by channel, alpha included: red 0xFF to 0x1F at t 0.5 gives 255 - 112 = 143.
QColor mix(const QColor &from, const QColor &to, qreal t)
{
    const auto channel = [t](int a, int b) { return qRound(a + (b - a) * t); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
        channel(from.alpha(), to.alpha()));
}

} // namespace

MediaHubCategoryChip::MediaHubCategoryChip(Colors colors, bool selected, QWidget *parent)
    : QPushButton(parent)
    , m_colors(colors)
    , m_animation(new QVariantAnimation(this))
{
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { paintFill(value.toReal()); });
    paintFill(selected ? 1 : 0);
}

void MediaHubCategoryChip::fadeFrom(bool wasSelected)
{
    // The checked state must hold the new choice already; the argument is the one before it.
    const bool selected = isChecked();
    if (wasSelected == selected || ReduceMotion::isEnabled())
        return;
    m_animation->stop();
    m_animation->setDuration(kFadeMs);
    m_animation->setStartValue(wasSelected ? 1.0 : 0.0);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    // The chip was painted at its new choice, so the old look is put back before the first step.
    paintFill(wasSelected ? 1 : 0);
    m_animation->start();
}

void MediaHubCategoryChip::paintFill(qreal selectedness)
{
    const QColor back = mix(m_colors.panel, kSelectedFill, selectedness);
    // The text turns at the middle, so that it stays readable on the fill under it.
    const QColor ink = selectedness > 0.5 ? QColor(Qt::white) : m_colors.text;
    QColor border = m_colors.border;
    border.setAlphaF(float(border.alphaF() * (1 - selectedness)));
    setStyleSheet(u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px;"
                  " padding: 6px 12px; }"_s.arg(
                      back.name(QColor::HexArgb), ink.name(QColor::HexArgb), border.name(QColor::HexArgb)));
}
