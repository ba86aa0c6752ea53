/*
 * Draws a selectable tile with an icon over a label and reports taps through a callback. Selection
 * is set from outside; a change starts an animation whose value blends the painted fill and
 * border, while the icon and label switch at once. Each animation step asks for a repaint, and
 * painting reads the current blend.
 */
#include "app/widgets/settings/reading_mode_tile.h"

#include "app/platform/desktop/reduce_motion.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/settings/settings_style.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Scales the alpha already there instead of replacing it: the light base at 0.87 with a factor of
// 0.04 ends up near 0.035.
QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

QColor mix(const QColor &from, const QColor &to, qreal amount)
{
    const auto between = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(between(from.redF(), to.redF()), between(from.greenF(), to.greenF()),
        between(from.blueF(), to.blueF()), between(from.alphaF(), to.alphaF()));
}

} // namespace

ReadingModeTile::ReadingModeTile(char16_t icon, const QString &label, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_icon(new MaterialIcon(icon, 22, Qt::black))
    , m_label(new ZazeText(label))
    , m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_label->setMaxLines(1);
    m_label->setOverflow(RichTextLayout::Overflow::Ellipsis);
    m_label->setTextAlign(TextAlign::Center);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 11, 10, 11);
    column->setSpacing(4);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_label);
    m_change.setDuration(kChangeMs);
    m_change.setStartValue(0.0);
    m_change.setEndValue(0.0);
    connect(&m_change, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setState(false, false);
    // Must follow the first state call, which would otherwise be open to animating.
    m_placed = true; // the first state is where the tile starts, not a change
}

qreal ReadingModeTile::shownSelection() const
{
    // Outside a running animation the selection flag decides, so a change made without motion
    // shows its end state at the next paint.
    return m_change.state() == QAbstractAnimation::Running ? m_change.currentValue().toReal() : (m_selected ? 1 : 0);
}

QColor ReadingModeTile::accent() const
{
    return m_dark ? SettingsStyle::darkAccent : SettingsStyle::accent;
}

QColor ReadingModeTile::base() const
{
    return m_dark ? QColor(Qt::white) : QColor::fromRgbF(0, 0, 0, 0.87f);
}

void ReadingModeTile::setState(bool selected, bool dark)
{
    if (selected != m_selected && m_placed && !ReduceMotion::isEnabled()) {
        // Read before stopping and before the flag changes, since both affect the answer. A tile
        // reversed at 0.4 then fades back from 0.4 instead of jumping to 1 first.
        const qreal from = shownSelection();
        m_change.stop();
        m_change.setStartValue(from);
        m_change.setEndValue(selected ? 1.0 : 0.0);
        m_change.start();
    }
    m_selected = selected;
    m_dark = dark;
    m_icon->setColor(selected ? accent() : withAlpha(base(), 0.72));
    TextStyle style;
    style.fontSize = 13;
    style.fontWeight = selected ? 700 : 500;
    style.color = selected ? accent() : base();
    m_label->setBaseStyle(style);
    update();
}

// A tap leaves the tile's own state alone; it looks the same until the state is set from outside.
void ReadingModeTile::click()
{
    if (m_onTap)
        m_onTap();
}

void ReadingModeTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal shown = shownSelection();
    // Grows from 1 unselected to 1.5 selected, so half way through the fade it is 1.25.
    const qreal borderWidth = 1 + 0.5 * shown;
    const QColor fill = mix(withAlpha(base(), 0.04), withAlpha(accent(), m_dark ? 0.22 : 0.12), shown);
    const QColor border = mix(withAlpha(base(), 0.16), accent(), shown);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(fill);
    // A pen is centred on its path, so moving the path in by half the width, 0.75 when selected,
    // keeps the whole stroke inside the widget.
    const qreal inset = borderWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
}

void ReadingModeTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the tile cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

void ReadingModeTile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    // Other keys go on to the base class, so that parents can still handle them.
    QWidget::keyPressEvent(event);
}
