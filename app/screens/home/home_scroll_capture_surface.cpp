/*
 * Lets the screenshot code scroll a QScrollArea and grab its visible part as PNG bytes. The area
 * and the capture root are held weakly, so once the area is gone the queries fall back to 0, 1 or
 * false, and a capture without either widget yields no bytes. A caller moves with jumpTo(), can
 * await frameEnd(), then calls capturePng().
 */
#include "app/screens/home/home_scroll_capture_surface.h"

#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <cmath>

HomeScrollCaptureSurface::HomeScrollCaptureSurface(
    QScrollArea *area, QWidget *captureRoot, std::function<QCoro::Task<>()> frameEnd)
    : m_area(area)
    , m_root(captureRoot)
    , m_frameEnd(std::move(frameEnd))
{
}

bool HomeScrollCaptureSurface::hasScrollPosition() const
{
    return m_area && m_area->widget();
}

double HomeScrollCaptureSurface::scrollOffset() const
{
    return m_area ? m_area->verticalScrollBar()->value() : 0;
}

double HomeScrollCaptureSurface::maxScrollExtent() const
{
    return m_area ? m_area->verticalScrollBar()->maximum() : 0;
}

double HomeScrollCaptureSurface::viewportExtent() const
{
    return m_area ? m_area->viewport()->height() : 0;
}

void HomeScrollCaptureSurface::jumpTo(double offset)
{
    if (m_area)
        m_area->verticalScrollBar()->setValue(int(std::lround(offset)));
}

double HomeScrollCaptureSurface::devicePixelRatio() const
{
    return m_area ? m_area->devicePixelRatioF() : 1;
}

bool HomeScrollCaptureSurface::hasCaptureArea() const
{
    return m_area && m_root && m_area->viewport()->width() > 0;
}

QByteArray HomeScrollCaptureSurface::capturePng(double ratio)
{
    if (!m_area || !m_root)
        return {};
    QWidget *viewport = m_area->viewport();
    // Rounds up so that a fractional edge keeps its pixels: a width of 361 at ratio 1.5 is 541.5
    // and becomes 542.
    const QSize size(int(std::ceil(viewport->width() * ratio)), int(std::ceil(viewport->height() * ratio)));
    if (size.isEmpty())
        return {};
    QImage shot(size, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, render() works in logical coordinates and the source region needs no
    // scaling.
    shot.setDevicePixelRatio(ratio);
    shot.fill(Qt::white);
    const QPoint origin = viewport->mapTo(m_root, QPoint(0, 0));
    m_root->render(&shot, QPoint(), QRegion(QRect(origin, viewport->size())));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    shot.save(&buffer, "PNG");
    return bytes;
}

QCoro::Task<> HomeScrollCaptureSurface::frameEnd()
{
    if (!m_frameEnd)
        co_return;
    QCoro::Task<> frame = m_frameEnd();
    co_await std::move(frame);
}
