#include "app/widgets/segments/horizontal_scroll_area.h"

#include <QScrollBar>
#include <QWheelEvent>

HorizontalScrollArea::HorizontalScrollArea(QWidget *content, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content keeps its own size (its size policy is fixed) and sits at the start edge.
    setWidgetResizable(true);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    content->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int HorizontalScrollArea::heightForWidth(int width) const
{
    const QSize content = widget() != nullptr ? widget()->sizeHint() : QSize();
    const int bar = content.width() > width ? horizontalScrollBar()->sizeHint().height() : 0;
    return content.height() + bar;
}

QSize HorizontalScrollArea::sizeHint() const
{
    return widget() != nullptr ? widget()->sizeHint() : QSize();
}

QSize HorizontalScrollArea::minimumSizeHint() const
{
    return QSize(0, widget() != nullptr ? widget()->sizeHint().height() : 0);
}

void HorizontalScrollArea::wheelEvent(QWheelEvent *event)
{
    if (event->angleDelta().x() == 0) {
        event->ignore();
        return;
    }
    QScrollArea::wheelEvent(event);
}
