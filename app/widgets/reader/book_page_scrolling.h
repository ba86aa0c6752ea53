#pragma once

class QAbstractScrollArea;
class QScrollBar;
class QWidget;

// What scrolls on a shown book page in page mode: its scroll bars and the bodies that hold more than fits.
namespace bookPageScrolling {

// The scroll bar that holds `widget`, climbing no higher than `top`; none when it is on none.
QScrollBar *barHolding(QWidget *widget, const QWidget *top);
// The overfull body that holds `widget`, climbing no higher than `top`.
QAbstractScrollArea *overfullBodyHolding(QWidget *widget, const QWidget *top);
// The first shown body of the page that holds more than fits.
QAbstractScrollArea *firstOverfullBody(const QWidget *page);

} // namespace bookPageScrolling
