/*
 * Keeps a long vertical list cheap by building real widgets only near the viewport while the other
 * items take up space as plain heights. Changes of content, spacing, size or scroll position lead
 * to relayout, the pass that builds, measures, drops and places the views. The item heights are
 * the shared state: offsets, visibility and the canvas height are running sums over them, starting
 * at kTopSpace. setContent supplies the builder, and until then there is nothing to build.
 */
#include "app/widgets/reader/reader_scroll_list.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

using namespace Qt::StringLiterals;

ReaderScrollList::ReaderScrollList(QWidget *parent)
    : QScrollArea(parent)
    , m_canvas(new QWidget)
{
    setObjectName(u"reader-scroll"_s);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // relayout sizes the canvas itself; a resizable widget would be fitted to the viewport by the
    // scroll area instead.
    setWidgetResizable(false);
    m_canvas->setObjectName(u"reader-scroll-canvas"_s);
    setWidget(m_canvas);
    // The reading column's paper shows through: setWidget makes its widget fill with the window colour.
    m_canvas->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // A built item that changes size (a picture arriving) asks its parent for a layout.
    m_canvas->installEventFilter(this);
}

// Without an estimate an item starts at 60 pixels, and an estimate below 1 becomes 1, so each item
// takes some space until it is measured.
void ReaderScrollList::setContent(int count, Builder builder, Estimate estimate)
{
    // Later: a segment's own button (the inline editor's save) may be what changed the content.
    for (const Item &item : std::as_const(m_items)) {
        if (item.view) {
            // deleteLater leaves the old view alive until the event loop runs, so it is hidden now
            // and does not show among the new ones.
            item.view->hide();
            item.view->deleteLater();
        }
    }
    m_items.clear();
    m_builder = std::move(builder);
    m_items.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i)
        m_items.append(Item {nullptr, std::max(estimate ? estimate(i) : 60, 1), false});
    relayout();
}

void ReaderScrollList::setBottomSpace(int pixels)
{
    if (m_bottomSpace == pixels)
        return;
    m_bottomSpace = pixels;
    relayout();
}

void ReaderScrollList::setCacheExtent(int pixels)
{
    if (m_cacheExtent == pixels)
        return;
    m_cacheExtent = pixels;
    relayout();
}

// An item that is not built needs nothing here, as it is made fresh when scrolled to. A dropped
// one keeps its last height until its new view is measured.
void ReaderScrollList::rebuildItem(int position)
{
    if (position < 0 || position >= m_items.size() || !m_items[position].view)
        return;
    m_items[position].view->hide();
    m_items[position].view->deleteLater();
    m_items[position].view = nullptr;
    relayout();
}

void ReaderScrollList::rebuildBuiltItems()
{
    for (Item &item : m_items) {
        if (!item.view)
            continue;
        item.view->hide();
        item.view->deleteLater();
        item.view = nullptr;
    }
    relayout();
}

// An item that only touches the edge does not count: with two items of 100 pixels and the view
// starting at 116, the first spans 16 to 116 and is left out.
QList<int> ReaderScrollList::visiblePositions() const
{
    QList<int> visible;
    const int viewTop = verticalScrollBar()->value();
    const int viewBottom = viewTop + viewport()->height();
    int top = kTopSpace;
    for (int position = 0; position < m_items.size() && top < viewBottom; ++position) {
        const int bottom = top + m_items[position].height;
        if (bottom > viewTop && top < viewBottom)
            visible.append(position);
        top = bottom;
    }
    return visible;
}

QWidget *ReaderScrollList::builtItem(int position) const
{
    return position >= 0 && position < m_items.size() ? m_items[position].view : nullptr;
}

int ReaderScrollList::builtCount() const
{
    return int(std::count_if(m_items.cbegin(), m_items.cend(), [](const Item &item) { return item.view; }));
}

int ReaderScrollList::offsetOf(int position) const
{
    int top = kTopSpace;
    for (int i = 0; i < std::min(position, int(m_items.size())); ++i)
        top += m_items[i].height;
    return top;
}

// A size hint can be -1 high for a widget without a layout, hence the floor of zero.
int ReaderScrollList::heightOf(QWidget *view, int width) const
{
    const int height = view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
    return std::max(height, 0);
}

void ReaderScrollList::relayout()
{
    // Resizing the canvas or moving the scroll bar below can call back into this method; the flag
    // turns those calls away.
    if (m_laying)
        return;
    m_laying = true;
    const int width = viewport()->width();
    const int viewTop = verticalScrollBar()->value();
    const int viewHeight = viewport()->height();

    // The item at the top of the viewport, and how far into it the view starts: kept after the heights change.
    int anchor = -1;
    int anchorInside = 0;
    {
        int top = kTopSpace;
        for (int i = 0; i < m_items.size(); ++i) {
            // With heights of 60 and the view at 100, item 1 spans 76 to 136 and is the anchor, 24
            // pixels in. If item 0 then grows to 90, the view moves to 106 + 24 = 130.
            if (top + m_items[i].height > viewTop) {
                anchor = i;
                anchorInside = viewTop - top;
                break;
            }
            top += m_items[i].height;
        }
    }

    // Build what lies in the window, measuring as we go; far items are dropped, keeping their measured height.
    const int buildFrom = viewTop - m_cacheExtent;
    const int buildTo = viewTop + viewHeight + m_cacheExtent;
    // The keep range is wider than the build range, so scrolling back and forth does not build and
    // drop the same items. At 5000 with a 600 pixel viewport and a 250 extent, it builds 4750 to
    // 5850 and keeps 3550 to 7050.
    const int keepFrom = buildFrom - 2 * std::max(viewHeight, 400);
    const int keepTo = buildTo + 2 * std::max(viewHeight, 400);
    int top = kTopSpace;
    for (int i = 0; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        const bool inWindow = top + item.height >= buildFrom && top <= buildTo;
        if (inWindow && !item.view && m_builder && width > 0) {
            item.view = m_builder(i);
            if (item.view) {
                // setParent hides a widget, so show has to follow it.
                item.view->setParent(m_canvas);
                item.view->show();
            }
        }
        if (item.view) {
            item.height = heightOf(item.view, width);
            item.measured = true;
            const bool kept = top + item.height >= keepFrom && top <= keepTo;
            if (!kept) {
                item.view->deleteLater();
                item.view->hide();
                item.view = nullptr;
            }
        }
        top += item.height;
    }

    int total = kTopSpace;
    int anchorTop = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        if (i == anchor)
            anchorTop = total;
        if (QWidget *view = m_items[i].view)
            view->setGeometry(0, total, width, m_items[i].height);
        total += m_items[i].height;
    }
    total += m_bottomSpace;
    // The scroll range follows the canvas size, so the canvas is resized before the kept place is
    // set; otherwise the value could be clamped to the old range.
    m_canvas->resize(std::max(width, 0), total);
    bool moved = false;
    if (anchor >= 0 && viewTop > 0) {
        const int wanted = anchorTop + anchorInside;
        if (wanted != viewTop) {
            verticalScrollBar()->setValue(wanted);
            moved = verticalScrollBar()->value() != viewTop;
        }
    }
    m_laying = false;
    // The kept place may show items not built yet: one more pass builds them.
    if (moved && !m_settling) {
        // Limits the settling to one extra pass, even if that pass moves the view again.
        m_settling = true;
        relayout();
        m_settling = false;
    }
}

void ReaderScrollList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void ReaderScrollList::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    if (!m_laying)
        relayout();
}

bool ReaderScrollList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_canvas && event->type() == QEvent::LayoutRequest)
        relayout();
    return QScrollArea::eventFilter(watched, event);
}
