/*
 * Draws a picture under a fixed crop window and turns mouse input into pan and zoom. The view
 * keeps no transform of its own: drags, wheel turns and size changes go to a state object it does
 * not own, then a signal tells listeners and the picture is painted again from that state. Without
 * an image or a ready state, just the empty frame is drawn.
 */
#include "app/widgets/media/banner_crop_view.h"

#include "app/controllers/media/banner_crop_state.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <cmath>

namespace {

constexpr double kFrameMargin = 10;
constexpr double kFrameRadius = 14;
constexpr double kViewportRadius = 10;
const QColor kFrameColor(0x11, 0x18, 0x27);

} // namespace

BannerCropView::BannerCropView(double aspectRatio, QWidget *parent)
    : QWidget(parent)
    , m_aspectRatio(aspectRatio)
{
    setMinimumSize(200, 140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BannerCropView::setImage(QImage image, BannerCropState *state)
{
    m_image = std::move(image);
    // Only the pointer is kept, so the state must outlive its use here. Placing the viewport can
    // emit transformChanged, so listeners may run before this call returns.
    m_state = state;
    placeViewport();
    update();
}

void BannerCropView::setShowGrid(bool show)
{
    m_showGrid = show;
    update();
}

QRectF BannerCropView::viewportRect() const
{
    // The frame is centred, then inset on all four sides: in a 400 by 300 widget, a fitted frame
    // of 400 by 250 starts at (0, 25) and the viewport is 380 by 230 at (10, 35).
    const QSizeF frame = BannerCropState::fitSizeForAspectRatio(m_aspectRatio, width(), height());
    const QRectF outer(QPointF((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame);
    return outer.adjusted(kFrameMargin, kFrameMargin, -kFrameMargin, -kFrameMargin);
}

void BannerCropView::placeViewport()
{
    if (!m_state)
        return;
    const QRectF viewport = viewportRect();
    // A widget too small for the margins has no usable viewport; the state is left alone until a
    // later resize.
    if (viewport.width() < 1 || viewport.height() < 1)
        return;
    m_state->ensureTransform(viewport.size());
    emit transformChanged();
}

void BannerCropView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeViewport();
}

void BannerCropView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF viewport = viewportRect();
    const QRectF outer = viewport.adjusted(-kFrameMargin, -kFrameMargin, kFrameMargin, kFrameMargin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kFrameColor);
    painter.drawRoundedRect(outer, kFrameRadius, kFrameRadius);
    if (m_image.isNull() || !m_state || !m_state->isReady())
        return;
    QPainterPath clip;
    clip.addRoundedRect(viewport, kViewportRadius, kViewportRadius);
    painter.save();
    painter.setClipPath(clip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(viewport.topLeft() + m_state->offset(), QSizeF(m_image.size()) * m_state->scale());
    painter.drawImage(target, m_image);
    if (m_showGrid) {
        QColor grid(Qt::white);
        grid.setAlphaF(0.45);
        painter.setPen(QPen(grid, 1));
        for (const double third : {1.0 / 3, 2.0 / 3}) {
            const double x = viewport.left() + viewport.width() * third;
            const double y = viewport.top() + viewport.height() * third;
            painter.drawLine(QPointF(x, viewport.top()), QPointF(x, viewport.bottom()));
            painter.drawLine(QPointF(viewport.left(), y), QPointF(viewport.right(), y));
        }
    }
    // Drops the clip first, which would otherwise cut off the outer half of the two-pixel border
    // drawn along its edge.
    painter.restore();
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(viewport, kViewportRadius, kViewportRadius);
}

void BannerCropView::mousePressEvent(QMouseEvent *event)
{
    // A set m_dragFrom is what marks a drag: move and release do nothing without it.
    if (m_interactive && m_state && event->button() == Qt::LeftButton)
        m_dragFrom = event->position();
}

void BannerCropView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom || !m_state)
        return;
    // Pans by the step since the last event, so the anchor must follow the pointer, or earlier
    // steps would be added again.
    m_state->panBy(event->position() - *m_dragFrom);
    m_dragFrom = event->position();
    emit transformChanged();
    update();
}

void BannerCropView::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_dragFrom || !m_state)
        return;
    m_dragFrom.reset();
    m_state->normalizeTransform();
    emit transformChanged();
    update();
}

void BannerCropView::wheelEvent(QWheelEvent *event)
{
    if (!m_interactive || !m_state || !m_state->isReady())
        return;
    // A wheel notch is 120 units: two notches zoom by 1.1 squared, which is 1.21, and one notch
    // back divides by 1.1. The pointer is passed relative to the viewport's corner, the origin
    // that the painted offset uses too.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    m_state->zoomAt(std::pow(1.1, steps), event->position() - viewportRect().topLeft());
    m_state->normalizeTransform();
    emit transformChanged();
    update();
}
