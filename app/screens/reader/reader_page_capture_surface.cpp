/*
 * Answers scroll queries from the list's vertical bar and renders the visible widget to PNG. Both
 * widgets are held weakly and looked up again on each call, so a query made after they are
 * destroyed gives 0, a ratio of 1, false or empty bytes.
 */
#include "app/screens/reader/reader_page_capture_surface.h"

#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <cmath>

ReaderPageCaptureSurface::ReaderPageCaptureSurface(QScrollArea *list, QWidget *page)
    : m_list(list)
    , m_page(page)
{
}

QWidget *ReaderPageCaptureSurface::target() const
{
    if (m_page)
        return m_page;
    return m_list ? m_list->viewport() : nullptr;
}

bool ReaderPageCaptureSurface::hasScrollPosition() const
{
    return !m_page && m_list && m_list->widget();
}

double ReaderPageCaptureSurface::scrollOffset() const
{
    return hasScrollPosition() ? m_list->verticalScrollBar()->value() : 0;
}

double ReaderPageCaptureSurface::maxScrollExtent() const
{
    return hasScrollPosition() ? m_list->verticalScrollBar()->maximum() : 0;
}

double ReaderPageCaptureSurface::viewportExtent() const
{
    return m_list ? m_list->viewport()->height() : 0;
}

void ReaderPageCaptureSurface::jumpTo(double offset)
{
    if (hasScrollPosition())
        m_list->verticalScrollBar()->setValue(int(std::lround(offset)));
}

double ReaderPageCaptureSurface::devicePixelRatio() const
{
    const QWidget *widget = target();
    return widget ? widget->devicePixelRatioF() : 1;
}

bool ReaderPageCaptureSurface::hasCaptureArea() const
{
    const QWidget *widget = target();
    return widget && widget->width() > 0 && widget->height() > 0;
}

QByteArray ReaderPageCaptureSurface::capturePng(double ratio)
{
    QWidget *widget = target();
    if (!widget)
        return {};
    // Rounded up so a fractional edge is kept: 801 px at ratio 1.25 is 1001.25, hence 1002 pixels.
    const QSize size(int(std::ceil(widget->width() * ratio)), int(std::ceil(widget->height() * ratio)));
    if (size.isEmpty())
        return {};
    QImage shot(size, QImage::Format_ARGB32_Premultiplied);
    // Set before rendering, so the widget paints in its own logical coordinates and is scaled up
    // to the image's pixels.
    shot.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels, and the widget may leave some unpainted.
    shot.fill(widget->palette().window().color());
    widget->render(&shot);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    shot.save(&buffer, "PNG");
    return bytes;
}

QCoro::Task<> ReaderPageCaptureSurface::frameEnd()
{
    // repaint() paints before it returns, unlike update(), so the task completes without
    // suspending.
    if (QWidget *widget = target())
        widget->repaint();
    co_return;
}
