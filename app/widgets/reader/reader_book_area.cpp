/*
 * Lays out a drawn book and keeps its page-turn view supplied with pages, size and look. Resizing,
 * relayout and rebuilding all end in one placement routine, which reports the room for pagination,
 * asks for the page count, places the book and then decides whether the view's pages can stay.
 * What the view was last laid out with is remembered for that decision. Setting a look only stores
 * it and repaints the surface; the book takes it up at the next placement.
 */
#include "app/widgets/reader/reader_book_area.h"

#include "app/utils/reader/reader_palette.h"
#include "app/widgets/reader/book_page_turn_view.h"
#include "app/widgets/reader/physical_book_frame_painter.h"
#include "app/widgets/reader/reader_paint_box.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

using namespace Qt::StringLiterals;

double ReaderBookArea::frameProgress(int current, int count)
{
    // With 5 pages, index 2 gives 0.5. An index beyond the last page counts as the last, and a
    // book of one page or none gives 0, which avoids dividing by zero.
    const int last = std::max(count - 1, 0);
    if (last == 0)
        return 0;
    return std::clamp(double(std::clamp(current, 0, last)) / double(last), 0.0, 1.0);
}

// The book is made before the frame and the gutter because they are its children. The view is not
// made here but by the first placement that finds pages.
ReaderBookArea::ReaderBookArea(
    Clock &clock, AudioPlayerFactory players, BookPageTurnController *controller, Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_players(std::move(players))
    , m_controller(controller)
    , m_hooks(std::move(hooks))
    , m_book(new QWidget(this))
    , m_frame(new ReaderPaintBox({}, m_book))
    , m_gutter(new ReaderPaintBox({}, m_book))
{
    setObjectName(u"reader-book-area"_s);
    m_book->setObjectName(u"reader-book"_s);
    m_frame->setObjectName(u"reader-book-frame"_s);
    m_gutter->setObjectName(u"reader-book-gutter"_s);
}

double ReaderBookArea::frameProgress() const
{
    return frameProgress(m_hooks.currentPage ? m_hooks.currentPage() : 0, m_hooks.pageCount ? m_hooks.pageCount() : 0);
}

void ReaderBookArea::setLook(Look look)
{
    m_look = look;
    update();
}

void ReaderBookArea::refresh()
{
    if (m_refreshQueued)
        return;
    // Not inside the view's own page-change report: the pages it is turning stay until it has finished.
    m_refreshQueued = true;
    QPointer<ReaderBookArea> self = this;
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            // Cleared before the rebuild, so that a refresh asked for while rebuilding queues
            // another one. Requests made before this point share a single rebuild.
            self->m_refreshQueued = false;
            self->rebuildNow();
        },
        Qt::QueuedConnection);
}

void ReaderBookArea::rebuildNow()
{
    // An empty size makes the next placement treat the made pages as outdated, even when nothing
    // else differs.
    m_laidOutFor = QSize();
    placeBook();
}

void ReaderBookArea::relayout()
{
    placeBook();
}

void ReaderBookArea::refreshPage(int index)
{
    // There is no view until a placement has found pages.
    if (m_view)
        m_view->remakePage(index);
}

void ReaderBookArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBook();
}

void ReaderBookArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_look.outerSurface);
    if (!m_book->isVisible())
        return;
    // The book's shadow.
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF book = QRectF(m_book->geometry());
    // Four translucent rounded rectangles, the largest first, overlap so that the shade deepens
    // towards the book. All are shifted 3 down, and their radii grow from the cover's 13.
    for (int i = 4; i >= 1; --i) {
        QColor shade = m_look.shadow;
        shade.setAlphaF(shade.alphaF() * 0.22f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(book.adjusted(-i, -i + 3, i, i + 3), 13 + i, 13 + i);
    }
}

void ReaderBookArea::placeBook()
{
    const QRect inner = rect().adjusted(kSafeMargin, kSafeMargin, -kSafeMargin, -kSafeMargin);
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    // Must come before the page count is read, since paginating for this room can change it.
    // Height is passed first.
    if (m_hooks.layout)
        m_hooks.layout(inner.height(), inner.width());
    const int count = m_hooks.pageCount ? m_hooks.pageCount() : 0;
    if (count <= 0) {
        m_book->hide();
        if (m_view)
            m_view->hide();
        update();
        return;
    }
    const int width = std::min(inner.width(), kMaxBookWidth);
    // Centres the book once the width limit applies: an area 1000 wide leaves 988 inside the
    // margin, so the book is 836 wide at x = 6 + 76 = 82.
    m_book->setGeometry(inner.x() + (inner.width() - width) / 2, inner.y(), width, inner.height());
    m_book->show();
    const bool rtl = m_look.rightToLeft;
    const int current = std::clamp(m_hooks.currentPage ? m_hooks.currentPage() : 0, 0, count - 1);
    const double progress = frameProgress(current, count);
    const QColor paper = m_look.bookPaper;
    const bool dark = m_look.dark;
    m_frame->setGeometry(m_book->rect());
    // The values are captured by copy because the box paints later, when these locals are gone.
    m_frame->setPaint([paper, dark, rtl, progress](QPainter &p, QSizeF size) {
        PhysicalBookFramePainter(paper, dark, rtl, progress).paint(p, size);
    });
    const double spine = PhysicalBookFramePainter::kInsetSpine;
    const double outer = PhysicalBookFramePainter::kInsetOuter;
    // The view and the gutter share this rectangle, in the book's coordinates. A book 836 wide
    // leaves 813 for the pages, starting at x = 11, or at 12 right to left.
    const QRect pages = m_book->rect().adjusted(int(rtl ? outer : spine), int(PhysicalBookFramePainter::kInsetTop),
        -int(rtl ? spine : outer), -int(PhysicalBookFramePainter::kInsetBottom));

    BookPageTurnView::Options options;
    options.makePage = m_hooks.makePage;
    options.pageCount = count;
    options.initialIndex = current;
    options.onPageChanged = m_hooks.pageChanged;
    options.paper = paper;
    options.shadow = m_look.shadow;
    options.rightToLeft = rtl;
    options.soundOn = m_look.soundOn;
    options.onContentTap = m_hooks.contentTap;
    options.controller = m_controller;
    if (!m_view) {
        m_view = new BookPageTurnView(m_clock, m_players, std::move(options), m_book);
        m_view->setGeometry(pages);
        m_view->show();
    } else {
        // Pages made for another size, count or look are made again; a move to another page keeps them.
        const bool remake = m_laidOutFor.isEmpty() || m_view->geometry() != pages || m_laidOutCount != count
            || m_laidOutLook != m_look;
        // After the view has turned a page itself, its index already matches the current one, so
        // it is left alone. The second argument of the update says whether the made pages may
        // stay.
        if (remake || m_view->engine().currentIndex() != current) {
            m_view->setGeometry(pages);
            m_view->updateOptions(std::move(options), !remake);
            m_view->show();
        }
    }
    m_laidOutFor = size();
    m_laidOutCount = count;
    m_laidOutLook = m_look;

    // The gutter: darkest at the spine, fading inwards; a narrower shade along the outer edge.
    const QColor shadow = m_look.shadow;
    m_gutter->setGeometry(pages);
    m_gutter->setPaint([rtl, shadow](QPainter &p, QSizeF size) {
        const double w = size.width();
        QLinearGradient gutter(rtl ? QPointF(w, 0) : QPointF(0, 0), rtl ? QPointF(w - 26, 0) : QPointF(26, 0));
        // Capped because the factor can push a strong shadow past full opacity: alpha 0.8 would
        // become 1.12.
        gutter.setColorAt(0, ReaderPalette::at(shadow, std::min(1.0, shadow.alphaF() * 1.4)));
        gutter.setColorAt(1, ReaderPalette::at(shadow, 0));
        p.fillRect(QRectF(rtl ? w - 26 : 0, 0, 26, size.height()), gutter);
        QLinearGradient edge(rtl ? QPointF(0, 0) : QPointF(w, 0), rtl ? QPointF(8, 0) : QPointF(w - 8, 0));
        edge.setColorAt(0, ReaderPalette::at(shadow, shadow.alphaF() * 0.5));
        edge.setColorAt(1, ReaderPalette::at(shadow, 0));
        p.fillRect(QRectF(rtl ? 0 : w - 8, 0, 8, size.height()), edge);
    });
    // A newly made view is stacked above its older siblings, so the order is set again: frame at
    // the bottom, gutter above the pages.
    m_frame->lower();
    m_gutter->raise();
    update();
}
