/*
 * Keeps its content at the start edge and decides from the content's size hint whether a
 * horizontal scroll bar is needed. heightForWidth() and updateScrollBar() make the same
 * comparison, so the bar has room reserved when it appears. The decision is taken again on each
 * resize and layout request.
 */
#include "app/widgets/segments/horizontal_scroll_area.h"

#include <QScrollBar>
#include <QWheelEvent>

HorizontalScrollArea::HorizontalScrollArea(QWidget *content, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps its own size (its size policy is fixed) and sits at the start edge.
    setWidgetResizable(true);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    content->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int HorizontalScrollArea::heightForWidth(int width) const
{
    const QSize content = widget() != nullptr ? widget()->sizeHint() : QSize();
    // With content of 600 by 200 and a bar 12 high, a width of 400 gives 212 and a width of 700
    // gives 200.
    const int bar = content.width() > width ? horizontalScrollBar()->sizeHint().height() : 0;
    return content.height() + bar;
}

QSize HorizontalScrollArea::sizeHint() const
{
    return widget() != nullptr ? widget()->sizeHint() : QSize();
}

QSize HorizontalScrollArea::minimumSizeHint() const
{
    // A minimum width of 0 lets the area become narrower than its content; the height may not
    // shrink below the content's.
    return QSize(0, widget() != nullptr ? widget()->sizeHint().height() : 0);
}

bool HorizontalScrollArea::event(QEvent *event)
{
    // The content's size hint can change without a resize of this area, so the bar is decided here
    // too.
    if (event->type() == QEvent::LayoutRequest)
        updateScrollBar();
    return QScrollArea::event(event);
}

void HorizontalScrollArea::resizeEvent(QResizeEvent *event)
{
    updateScrollBar();
    QScrollArea::resizeEvent(event);
}

void HorizontalScrollArea::updateScrollBar()
{
    const bool wider = widget() != nullptr && widget()->sizeHint().width() > width();
    setHorizontalScrollBarPolicy(wider ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void HorizontalScrollArea::wheelEvent(QWheelEvent *event)
{
    // Ignoring the event passes it on to the parent. A turn with some sideways movement is handled
    // here.
    if (event->angleDelta().x() == 0) {
        event->ignore();
        return;
    }
    QScrollArea::wheelEvent(event);
}
