/*
 * Paints a horizontal slider and turns mouse positions into values, leaving the range, keys and
 * signals to QAbstractSlider. thumbX and valueAt are inverses up to rounding and must share side
 * room, span and direction, or the thumb would jump away from the pointer. Press, move and release
 * pass through setSliderPosition, which keeps the value in range and, with tracking on, changes it
 * at once.
 */
#include "app/widgets/settings/settings_slider.h"

#include "app/widgets/settings/settings_style.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <cmath>

namespace {

constexpr qreal kThumbRadius = 10;
constexpr qreal kTrackHeight = 4;
constexpr qreal kSideRoom = 12; // the thumb never leaves the widget

} // namespace

SettingsSlider::SettingsSlider(QWidget *parent)
    : QAbstractSlider(parent)
{
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

qreal SettingsSlider::thumbX() const
{
    // At least 1, so a widget no wider than its side room gives no zero or negative span; valueAt
    // divides by the same figure.
    const qreal span = std::max<qreal>(1, width() - 2 * kSideRoom);
    // An empty range puts the thumb at the start instead of dividing by zero.
    const qreal fraction = maximum() > minimum() ? qreal(value() - minimum()) / (maximum() - minimum()) : 0;
    const qreal along = fraction * span;
    return isRightToLeft() ? width() - kSideRoom - along : kSideRoom + along;
}

int SettingsSlider::valueAt(qreal x) const
{
    const qreal span = std::max<qreal>(1, width() - 2 * kSideRoom);
    // Positions past the track count as its ends. A width of 224 leaves a span of 200, so x 62
    // gives 0.25: in a range of 0 to 2400 that is 600, or 1800 right to left.
    qreal fraction = std::clamp((x - kSideRoom) / span, 0.0, 1.0);
    if (isRightToLeft())
        fraction = 1 - fraction;
    return minimum() + int(std::lround(fraction * (maximum() - minimum())));
}

void SettingsSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal y = height() / 2.0;
    const qreal thumb = thumbX();
    const QRectF track(kSideRoom, y - kTrackHeight / 2, width() - 2 * kSideRoom, kTrackHeight);
    QColor inactive = SettingsStyle::accent;
    inactive.setAlphaF(0.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(inactive);
    painter.drawRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
    // The filled part starts at the reading start, so right to left it lies to the right of the
    // thumb.
    const QRectF active = isRightToLeft() ? QRectF(QPointF(thumb, track.top()), track.bottomRight())
                                          : QRectF(track.topLeft(), QPointF(thumb, track.bottom()));
    painter.setBrush(SettingsStyle::accent);
    painter.drawRoundedRect(active, kTrackHeight / 2, kTrackHeight / 2);
    if (isSliderDown() || hasFocus()) {
        QColor overlay = SettingsStyle::accent;
        overlay.setAlphaF(0.1);
        painter.setBrush(overlay);
        painter.drawEllipse(QPointF(thumb, y), 2 * kThumbRadius, 2 * kThumbRadius);
    }
    painter.setBrush(SettingsStyle::accent);
    painter.drawEllipse(QPointF(thumb, y), kThumbRadius, kThumbRadius);
}

void SettingsSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setSliderDown(true);
    setSliderPosition(valueAt(event->position().x()));
    update();
}

void SettingsSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!isSliderDown())
        return;
    setSliderPosition(valueAt(event->position().x()));
}

void SettingsSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isSliderDown() || event->button() != Qt::LeftButton)
        return;
    // The last position is taken while the slider still counts as down, so the value is final when
    // sliderReleased is emitted.
    setSliderPosition(valueAt(event->position().x()));
    setSliderDown(false);
    update();
}
