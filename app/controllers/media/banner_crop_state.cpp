/*
 * Computes where a banner image sits inside a crop viewport and which of its pixels the viewport
 * covers. The first ensureTransform with a usable size sets the scale limits and centres the
 * image; the slider, the gestures and normalizeTransform then clamp to those limits. Gestures may
 * leave gaps at the edges until normalizeTransform pulls the image back. The crop is derived from
 * scale and offset on each request, so it follows the latest transform.
 */
#include "app/controllers/media/banner_crop_state.h"

#include <algorithm>
#include <cmath>

BannerCropState::BannerCropState(QSize image, std::optional<int> outputWidth, std::optional<int> outputHeight)
    : m_image(image)
    , m_outputWidth(outputWidth)
    , m_outputHeight(outputHeight)
{
}

// Fills the width first and switches to the full height when that would be too tall: ratio 3 in
// 600 by 100 wants a height of 200, so the frame becomes 300 by 100.
QSizeF BannerCropState::fitSizeForAspectRatio(double ratio, double availableWidth, double availableHeight)
{
    // The negated test also turns away a NaN ratio, which ratio <= 0 would let through.
    if (availableWidth <= 0 || availableHeight <= 0 || !(ratio > 0))
        return QSizeF(1, 1);
    double width = availableWidth;
    double height = availableWidth / ratio;
    if (height > availableHeight) {
        width = ratio * availableHeight;
        height = availableHeight;
    }
    // Below one unit of room the frame keeps one unit.
    return QSizeF(std::clamp(width, 1.0, std::max(1.0, availableWidth)),
        std::clamp(height, 1.0, std::max(1.0, availableHeight)));
}

void BannerCropState::ensureTransform(QSizeF viewport)
{
    if (m_image.isEmpty() || viewport.isEmpty())
        return;
    // Small layout changes keep the user's pan, zoom and scale limits. The comparison is with the
    // last size seen, not with the size the image was placed for.
    if (m_ready && m_viewport && std::abs(m_viewport->width() - viewport.width()) <= 2
        && std::abs(m_viewport->height() - viewport.height()) <= 2) {
        m_viewport = viewport;
        return;
    }
    m_viewport = viewport;
    // The larger ratio makes the image cover both axes: 1000 by 500 in a 300 by 300 viewport gives
    // max(0.3, 0.6) = 0.6, shown as 600 by 300 with offset (-150, 0).
    m_minScale = std::max(viewport.width() / m_image.width(), viewport.height() / m_image.height());
    // The added 0.01 decides only for minimum scales below 0.002, where six times the minimum
    // would leave a very narrow range.
    m_maxScale = std::max(6 * m_minScale, m_minScale + 0.01);
    m_currentScale = m_minScale;
    m_scale = m_minScale;
    m_offset = QPointF((viewport.width() - m_image.width() * m_scale) / 2,
        (viewport.height() - m_image.height() * m_scale) / 2);
    m_ready = true;
}

void BannerCropState::resetTransform()
{
    if (!m_viewport)
        return;
    // Without this, ensureTransform would take its same-size shortcut and keep the current pan and
    // zoom.
    m_ready = false;
    ensureTransform(*m_viewport);
    m_currentScale = m_minScale;
}

void BannerCropState::setScaleFromSlider(double value)
{
    if (!(m_scale > 0))
        return;
    // The slider value is an absolute scale, not a factor.
    const double target = std::clamp(value, m_minScale, m_maxScale);
    const double factor = target / m_scale;
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    // About the image's own top-left corner: the offset stays.
    m_scale *= factor;
    // Shrinking about the top-left corner can uncover the right or bottom edge, so the offset must
    // be clamped again.
    normalizeTransform();
}

void BannerCropState::normalizeTransform()
{
    if (m_image.isEmpty() || !m_viewport)
        return;
    // A NaN would pass through std::clamp unchanged, so a bad scale is replaced first.
    double s = m_scale > 0 && std::isfinite(m_scale) ? m_scale : m_minScale;
    s = std::clamp(s, m_minScale, m_maxScale);
    const auto axis = [](double offset, double length, double viewport) {
        // A 600 long image in a 300 long viewport may have offsets from -300 to 0; beyond either
        // end a gap would show.
        if (length > viewport)
            return std::clamp(offset, viewport - length, 0.0);
        return (viewport - length) / 2;
    };
    m_offset = QPointF(axis(m_offset.x(), m_image.width() * s, m_viewport->width()),
        axis(m_offset.y(), m_image.height() * s, m_viewport->height()));
    m_scale = s;
    m_currentScale = s;
}

void BannerCropState::panBy(QPointF delta)
{
    // The delta is in viewport units, so it is not divided by the scale.
    m_offset += delta;
    onTransformChanged();
}

void BannerCropState::zoomAt(double factor, QPointF focus)
{
    if (!(factor > 0) || !(m_scale > 0))
        return;
    const double target = std::clamp(m_scale * factor, m_minScale, m_maxScale);
    // Taken from the clamped target: at a scale limit it is 1, and further zooming does not shift
    // the image.
    const double applied = target / m_scale;
    // The image point under the focus stays under it.
    m_offset = focus - (focus - m_offset) * applied;
    m_scale = target;
    onTransformChanged();
}

void BannerCropState::onTransformChanged()
{
    if (!m_ready)
        return;
    const double s = std::clamp(m_scale, m_minScale, m_maxScale);
    // Changes below 0.005 do not reach the shown zoom during a gesture; normalizeTransform later
    // sets it exactly.
    if (std::abs(s - m_currentScale) >= 0.005)
        m_currentScale = s;
}

int BannerCropState::zoomPercent() const
{
    return int(std::lround(100 * m_currentScale / m_minScale));
}

std::optional<QRectF> BannerCropState::currentCropRectInImage() const
{
    if (m_image.isEmpty() || !m_viewport || !(m_scale > 0))
        return std::nullopt;
    // Inverts the display formula: with scale 0.6 and offset x -150, viewport 0 to 300 maps to
    // image x 250 to 750.
    const QPointF topLeft = (QPointF(0, 0) - m_offset) / m_scale;
    const QPointF bottomRight = (QPointF(m_viewport->width(), m_viewport->height()) - m_offset) / m_scale;
    // The intersection drops any part of the viewport that a gesture has left uncovered.
    const QRectF rect = QRectF(topLeft, bottomRight).normalized().intersected(QRectF(QPointF(0, 0), QSizeF(m_image)));
    if (rect.width() <= 1 || rect.height() <= 1)
        return std::nullopt;
    return rect;
}

std::optional<BannerCropState::CropPlan> BannerCropState::estimateOutput() const
{
    const std::optional<QRectF> rect = currentCropRectInImage();
    if (!rect)
        return std::nullopt;
    const int imageWidth = m_image.width();
    const int imageHeight = m_image.height();
    // The corner is fixed first, because the size limits depend on it: left 10.5 and width 89.5 in
    // a 100 wide image round to 11 and 90, and the width is cut to 89.
    const int x = std::clamp(int(std::lround(rect->left())), 0, imageWidth - 1);
    const int y = std::clamp(int(std::lround(rect->top())), 0, imageHeight - 1);
    const int w = std::clamp(int(std::lround(rect->width())), 1, imageWidth - x);
    const int h = std::clamp(int(std::lround(rect->height())), 1, imageHeight - y);
    // An axis without a configured size uses the crop's own, so it never forces scaling.
    const int targetWidth = m_outputWidth.value_or(w);
    const int targetHeight = m_outputHeight.value_or(h);
    CropPlan plan {QRect(x, y, w, h), QSize(w, h), false};
    if (w <= targetWidth && h <= targetHeight)
        return plan;
    // At least one axis is too large here, so k is below 1 and the crop is never enlarged. A 1000
    // by 500 crop with only a width of 600 set gives k = 0.6 and 600 by 300.
    const double k = std::min(double(targetWidth) / w, double(targetHeight) / h);
    plan.output = QSize(std::max(1, int(std::lround(w * k))), std::max(1, int(std::lround(h * k))));
    plan.resized = true;
    return plan;
}
