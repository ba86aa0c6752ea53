/*
 * Frames one piece of reader content and paints its marks behind it. The constructor turns the
 * marks into layout margins and paintEvent draws the boxes that show in those margins, so the two
 * must agree on kMarkPadding. Height questions go to the layout, gestures to callbacks that may be
 * empty.
 */
#include "app/widgets/reader/reader_segment_view.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMarkPadding = 4;

} // namespace

ReaderSegmentView::ReaderSegmentView(int position, QWidget *content, Marks marks, QWidget *parent)
    : QWidget(parent)
    , m_position(position)
    , m_content(content)
    , m_marks(marks)
{
    setObjectName(u"reader-segment-%1"_s.arg(position));
    auto *layout = new QVBoxLayout(this);
    // Each mark adds its own ring of 4: one mark gives a margin of 4, both give 8, and none lets
    // the content reach the edge.
    const int padding = (marks.edited ? kMarkPadding : 0) + (marks.searchHit ? kMarkPadding : 0);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
}

bool ReaderSegmentView::hasHeightForWidth() const
{
    return layout() && layout()->hasHeightForWidth();
}

int ReaderSegmentView::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : QWidget::heightForWidth(width);
}

void ReaderSegmentView::paintEvent(QPaintEvent *)
{
    if (!m_marks.edited && !m_marks.searchHit)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward keeps the 1-pixel border inside the widget and on whole pixels.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_marks.searchHit) {
        QColor border = QColor::fromRgba(0xFFF59E0B);
        border.setAlphaF(0.65f);
        painter.setPen(QPen(border, 1));
        QColor fill = QColor::fromRgba(0xFFFFF3C4);
        if (m_marks.dark)
            fill.setAlphaF(0.22f);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 8, 8);
        // With both marks the red box starts 4 inside the amber one, which leaves an amber ring
        // around it.
        box.adjust(kMarkPadding, kMarkPadding, -kMarkPadding, -kMarkPadding);
    }
    if (m_marks.edited) {
        painter.setPen(Qt::NoPen);
        QColor fill = QColor::fromRgba(0xFFFFE5E5);
        if (m_marks.dark)
            fill.setAlphaF(0.18f);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 6, 6);
    }
}

void ReaderSegmentView::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepting ends the event here; without a handler the base class lets it travel on to the
    // parent.
    if (onLongPress) {
        event->accept();
        onLongPress();
        return;
    }
    QWidget::contextMenuEvent(event);
}

void ReaderSegmentView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (onDoubleTap)
        onDoubleTap();
    QWidget::mouseDoubleClickEvent(event);
}
