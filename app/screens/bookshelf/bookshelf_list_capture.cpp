/*
 * Gives the shelf export the measurements, scrolling and pictures of a list that may be destroyed
 * while the export runs. Each call tests the guarded pointer first, so a vanished list yields
 * zeros, a pixel ratio of 1 or a null image. jumpTo moves the list, frameEnd requests a repaint
 * and waits out a zero delay, and capture draws the part then in the viewport.
 */
#include "app/screens/bookshelf/bookshelf_list_capture.h"

#include "app/utils/async/clock.h"

#include <QPainter>
#include <QScrollBar>
#include <cmath>

BookshelfListCapture::BookshelfListCapture(QScrollArea *area, Clock &clock)
    : m_area(area)
    , m_clock(clock)
{
}

bool BookshelfListCapture::isAttached() const
{
    return m_area && m_area->isVisible();
}

bool BookshelfListCapture::hasBoundary() const
{
    return m_area && m_area->widget();
}

double BookshelfListCapture::offset() const
{
    return m_area ? m_area->verticalScrollBar()->value() : 0;
}

double BookshelfListCapture::maxOffset() const
{
    return m_area ? m_area->verticalScrollBar()->maximum() : 0;
}

double BookshelfListCapture::viewportWidth() const
{
    return m_area ? m_area->viewport()->width() : 0;
}

double BookshelfListCapture::viewportHeight() const
{
    return m_area ? m_area->viewport()->height() : 0;
}

double BookshelfListCapture::devicePixelRatio() const
{
    return m_area ? m_area->devicePixelRatioF() : 1;
}

void BookshelfListCapture::jumpTo(double offset)
{
    // The scroll bar holds whole pixels: 100.6 becomes 101, and setValue clamps it to the bar's
    // range.
    if (m_area)
        m_area->verticalScrollBar()->setValue(int(std::lround(offset)));
}

QCoro::Task<> BookshelfListCapture::frameEnd()
{
    if (m_area)
        m_area->viewport()->update();
    co_await m_clock.delay(std::chrono::milliseconds(0));
}

QImage BookshelfListCapture::capture(double ratio)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative ratios.
    if (!hasBoundary() || !(ratio > 0))
        return {};
    const QSize viewport = m_area->viewport()->size();
    if (viewport.isEmpty())
        return {};
    // Rounded up so that a fractional size loses no edge: 401 pixels at 1.5 make 601.5 and give
    // 602.
    QImage frame(int(std::ceil(viewport.width() * ratio)), int(std::ceil(viewport.height() * ratio)),
        QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    // DrawChildren leaves out the content's own background, so the window colour is laid down
    // first.
    frame.fill(m_area->palette().color(QPalette::Window));
    QPainter painter(&frame);
    QWidget *content = m_area->widget();
    // The content sits at minus the offset inside the viewport: draw the part the viewport shows.
    const QPoint shown = -content->pos();
    // Scrolled down by 300, the content sits at y -300, so the region starts at y 300 and lands at
    // the image's top.
    content->render(&painter, QPoint(0, 0), QRegion(QRect(shown, viewport)), QWidget::DrawChildren);
    painter.end();
    // Back to 1, so the returned image's logical size equals its pixel size.
    frame.setDevicePixelRatio(1);
    return frame;
}
