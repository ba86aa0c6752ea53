/*
 * Finds scroll bars and overfull bodies on a page, climbing the parents of a widget or searching
 * down from the page.
 */
#include "app/widgets/reader/book_page_scrolling.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace bookPageScrolling {

namespace {

bool isOverfull(const QAbstractScrollArea *area)
{
    return area->verticalScrollBar()->maximum() > area->verticalScrollBar()->minimum();
}

} // namespace

// `top` itself is not tested, and a null widget gives null.
QScrollBar *barHolding(QWidget *widget, const QWidget *top)
{
    for (QWidget *at = widget; at != nullptr && at != top; at = at->parentWidget()) {
        if (auto *bar = qobject_cast<QScrollBar *>(at))
            return bar;
    }
    return nullptr;
}

// A body whose content fits is passed over, so an outer one that overflows can still be found.
QAbstractScrollArea *overfullBodyHolding(QWidget *widget, const QWidget *top)
{
    for (QWidget *at = widget; at != nullptr && at != top; at = at->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(at); area && isOverfull(area))
            return area;
    }
    return nullptr;
}

QAbstractScrollArea *firstOverfullBody(const QWidget *page)
{
    for (QAbstractScrollArea *area : page->findChildren<QAbstractScrollArea *>()) {
        // Visibility is judged relative to the page, so a hidden ancestor of the page does not
        // matter.
        if (area->isVisibleTo(page) && isOverfull(area))
            return area;
    }
    return nullptr;
}

} // namespace bookPageScrolling
