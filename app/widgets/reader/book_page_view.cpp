/*
 * Builds one book page from Qt widgets and keeps its scrolling body and painted overlays fitted to
 * the page's size. The constructor lays out head, body and footer in one column, then creates the
 * overlay boxes, which belong to no layout and are placed by hand. placeOverlays runs at the end
 * of the constructor and on every resize. fitBody decides whether the body may show a scroll bar;
 * it runs on resize, on show and whenever the body's column asks for a new layout. Nothing here
 * changes the content once the page is built, so the overlay lambdas work on copies of its
 * colours.
 */
#include "app/widgets/reader/book_page_view.h"

#include "app/utils/reader/reader_palette.h"
#include "app/widgets/reader/bookmark_ribbon_painter.h"
#include "app/widgets/reader/page_corner_cue_painter.h"
#include "app/widgets/reader/paper_grain_painter.h"
#include "app/widgets/reader/reader_paint_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The spine side gets the wider margin. The constructor swaps the two for a right-to-left book,
// whose spine is on the right.
constexpr int kSpineMargin = 30;
constexpr int kOuterMargin = 22;

// The colour goes into the label's own palette, so it applies to this label without a style sheet.
// The parent owns the label.
QLabel *pageLabel(const QString &text, const QString &name, QColor colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The line is the frame's filled background, one pixel high; without the automatic fill nothing
// would show.
QFrame *shortRule(QColor colour, int width, QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setFixedSize(width, 1);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, colour);
    rule->setPalette(palette);
    return rule;
}

} // namespace

// A count below 1 is taken as 1, so there is no division by zero. Page 1 of 8 is 12.5 and gives
// 13; page 1 of 300 gives 0.
int BookPageView::percentFor(int number, int count)
{
    return int(std::round(double(number) / double(std::max(count, 1)) * 100));
}

// The parameter is moved from before the body runs, so everything below must read m_content and
// not content.
BookPageView::BookPageView(Content content, const QList<QWidget *> &body, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    setObjectName(u"book-page-%1"_s.arg(m_content.number));
    setLayoutDirection(Qt::LeftToRight); // sides are placed by hand from the reading direction
    const QColor muted = ReaderPalette::at(m_content.text, 0.55);
    const QColor faint = ReaderPalette::at(m_content.text, 0.18);
    const bool rtl = m_content.rightToLeft;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(rtl ? kOuterMargin : kSpineMargin, 18, rtl ? kSpineMargin : kOuterMargin, 12);
    layout->setSpacing(6);

    // Running head; it keeps clear of the ribbon on a bookmarked page.
    auto *head = new QHBoxLayout;
    // The ribbon covers 24 to 42 pixels from the outer edge (its inset plus its width of 18). The
    // page margin of 22 and these 28 start the head at 50, which leaves 8 pixels between them.
    if (m_content.bookmarked)
        head->setContentsMargins(rtl ? 28 : 0, 0, rtl ? 0 : 28, 0);
    head->setSpacing(8);
    QFont headFont = font();
    // Small print, but not below 7 points: 10 points become 8.2, while 8 would give 6.56 and is
    // held at 7. A font sized in pixels reports a point size of -1 and ends at 7 too.
    headFont.setPointSizeF(std::max(7.0, headFont.pointSizeF() * 0.82));
    auto *title = pageLabel(shown(m_content.bookTitle), u"book-page-head-title"_s, muted, this);
    title->setFont(headFont);
    // Plain text keeps a title that holds angle brackets from being read as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setMinimumWidth(1);
    // With its size hint ignored, a long title is cut off at the label's edge instead of forcing
    // the whole page wider. The chapter label does the same, and equal stretch shares the width
    // between the two.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Absolute: a Zaze text would otherwise swap the sides once more.
    const Qt::Alignment start = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const Qt::Alignment end = Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight);
    title->setAlignment(start | Qt::AlignVCenter);
    head->addWidget(title, 1);
    if (m_content.chapterTitle) {
        auto *dot = pageLabel(u"·"_s, u"book-page-head-dot"_s, muted, this);
        dot->setFont(headFont);
        auto *chapter = pageLabel(shown(*m_content.chapterTitle), u"book-page-chapter"_s, muted, this);
        QFont italic = headFont;
        italic.setItalic(true);
        chapter->setFont(italic);
        chapter->setTextFormat(Qt::PlainText);
        chapter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        chapter->setAlignment(end | Qt::AlignVCenter);
        // Both insertions go to the front, so adding the dot first and the chapter second gives
        // chapter, dot, title from left to right.
        if (rtl) {
            head->insertWidget(0, dot);
            head->insertWidget(0, chapter, 1);
        } else {
            head->addWidget(dot);
            head->addWidget(chapter, 1);
        }
    }
    layout->addLayout(head);
    auto *rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, faint);
    rule->setPalette(rulePalette);
    layout->addWidget(rule);

    // Body: scrolls only when the estimate overfilled the page.
    auto *scroll = m_body = new QScrollArea(this);
    scroll->setObjectName(u"book-page-body"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The column follows the viewport's width, so its text wraps to the page and the body has no
    // need to scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    // The page itself is fixed left to right; the column carries the book's direction, which
    // segments without a direction of their own inherit.
    column->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 4, 0, 4);
    columnLayout->setSpacing(0);
    for (QWidget *segment : body)
        columnLayout->addWidget(segment);
    // Takes up the spare height, so the segments of a short page stay together at the top.
    columnLayout->addStretch();
    scroll->setWidget(column);
    // The paper shows through the body: setWidget makes its widget fill with the window colour.
    column->setAutoFillBackground(false);
    // A segment that grows later (a picture arriving) asks for a new layout of the column.
    column->installEventFilter(this);
    layout->addWidget(scroll, 1);

    // Footer: "N / M" centred between two short rules; the percentage at the outer edge.
    auto *footer = new QWidget(this);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    auto *percent = pageLabel(
        shown(u"%1%"_s.arg(percentFor(m_content.number, m_content.count))), u"book-page-percent"_s, muted, footer);
    percent->setFont(headFont);
    auto *numbers = pageLabel(
        shown(u"%1 / %2"_s.arg(m_content.number).arg(m_content.count)), u"book-page-footer"_s, muted, footer);
    numbers->setFont(headFont);
    auto *centre = new QHBoxLayout;
    centre->setSpacing(8);
    centre->addWidget(shortRule(faint, 18, footer), 0, Qt::AlignVCenter);
    centre->addWidget(numbers);
    centre->addWidget(shortRule(faint, 18, footer), 0, Qt::AlignVCenter);
    // Equal sides keep the numbers centred whichever side holds the percentage.
    auto *spineSide = new QWidget(footer);
    // Both widths come from the percentage's size hint, so they must be read after its text and
    // font are set.
    spineSide->setFixedWidth(percent->sizeHint().width());
    percent->setFixedWidth(percent->sizeHint().width());
    footerLayout->addWidget(rtl ? percent : spineSide);
    footerLayout->addStretch();
    footerLayout->addLayout(centre);
    footerLayout->addStretch();
    footerLayout->addWidget(rtl ? spineSide : percent);
    layout->addWidget(footer);

    const bool dark = m_content.dark;
    const QColor grain = m_content.text;
    m_grain = new ReaderPaintBox(
        [dark, grain](QPainter &p, QSizeF size) { PaperGrainPainter(dark, grain).paint(p, size); }, this);
    m_grain->setObjectName(u"book-page-grain"_s);
    // On other pages m_ribbon stays null, and placeOverlays checks for that. The same holds for
    // m_cue on the last page.
    if (m_content.bookmarked) {
        m_ribbon = new ReaderPaintBox([](QPainter &p, QSizeF size) { BookmarkRibbonPainter().paint(p, size); }, this);
        m_ribbon->setObjectName(u"book-page-ribbon"_s);
    }
    if (m_content.number < m_content.count) {
        const QColor paper = m_content.paper;
        m_cue = new ReaderPaintBox(
            [paper, dark, rtl](QPainter &p, QSizeF size) { PageCornerCuePainter(paper, dark, rtl).paint(p, size); },
            this);
        m_cue->setObjectName(u"book-page-corner-cue"_s);
    }
    // The boxes must exist by now: placeOverlays uses m_grain without a null check.
    placeOverlays();
}

QString BookPageView::shown(const QString &text) const
{
    // No transform, or an empty text, returns the text as it is. The footer's numbers and
    // percentage pass through here too.
    return m_content.transform && !text.isEmpty() ? m_content.transform(text) : text;
}

void BookPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool rtl = m_content.rightToLeft;
    const QColor paper = m_content.paper;
    painter.fillRect(rect(), paper);
    // Darker towards the spine, a touch darker at the outer edge.
    QLinearGradient shade(rtl ? QPointF(width(), 0) : QPointF(0, 0), rtl ? QPointF(0, 0) : QPointF(width(), 0));
    const QColor ink = m_content.dark ? QColor(Qt::black) : QColor::fromRgba(0xFF2B2118);
    shade.setColorAt(0, ReaderPalette::at(ink, m_content.dark ? 0.22 : 0.10));
    // The gradient runs from the spine to the outer edge, so the same stops serve both directions.
    // On a page 400 pixels wide the spine shade is gone after 24 pixels and the edge shade starts
    // at 380.
    shade.setColorAt(0.06, ReaderPalette::at(ink, 0.0));
    shade.setColorAt(0.95, ReaderPalette::at(ink, 0.0));
    shade.setColorAt(1, ReaderPalette::at(ink, m_content.dark ? 0.08 : 0.04));
    painter.fillRect(rect(), shade);
}

bool BookPageView::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the base class's result is returned, so the column still handles the request
    // itself.
    if (m_body && watched == m_body->widget() && event->type() == QEvent::LayoutRequest)
        fitBody();
    return QWidget::eventFilter(watched, event);
}

void BookPageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
    fitBody();
}

void BookPageView::showEvent(QShowEvent *event)
{
    // A widget is polished by the time it is first shown, which can change its fonts and with them
    // the height of the text.
    QWidget::showEvent(event);
    fitBody();
}

// The body's bar shows only when its segments are taller than the body at the body's whole width. Left to
// itself the scroll area keeps the bar it took at its first, unplaced size (100 by 30, where every paragraph
// wraps a word to a line), even once the same text fits the page.
void BookPageView::fitBody()
{
    QWidget *column = m_body ? m_body->widget() : nullptr;
    // Without a size there is nothing to measure against; a later resize or show comes back here.
    if (!column || m_body->width() <= 0 || m_body->height() <= 0)
        return;
    // The viewport's size as if no bar were shown. Measuring beside a visible bar would wrap the
    // text narrower and taller, and the bar could keep itself in place.
    const int width = m_body->maximumViewportSize().width();
    // Negative when the column's height does not depend on its width; its size hint then counts.
    // In a viewport 500 high, content of 480 turns the bar off and content of 520 allows it.
    const int forWidth = column->heightForWidth(width);
    const int needed = forWidth >= 0 ? forWidth : column->sizeHint().height();
    const Qt::ScrollBarPolicy policy
        = needed > m_body->maximumViewportSize().height() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    // Setting a policy can lay the area out again and so lead back here; stopping at an unchanged
    // one ends that round.
    if (m_body->verticalScrollBarPolicy() == policy)
        return;
    m_body->setVerticalScrollBarPolicy(policy);
}

void BookPageView::placeOverlays()
{
    const bool rtl = m_content.rightToLeft;
    // The order of the raise calls is the stacking order: grain over the page's text, then the
    // ribbon, then the corner cue on top.
    m_grain->setGeometry(rect());
    m_grain->raise();
    if (m_ribbon) {
        const int w = int(BookmarkRibbonPainter::kWidth);
        const int inset = int(BookmarkRibbonPainter::kOuterInset);
        // On a page 400 wide the ribbon starts at x = 400 - 24 - 18 = 358, or at 24 when the book
        // reads right to left.
        m_ribbon->setGeometry(rtl ? inset : width() - inset - w, 0, w, int(BookmarkRibbonPainter::kHeight));
        m_ribbon->raise();
    }
    if (m_cue) {
        const int size = int(PageCornerCuePainter::kSize);
        m_cue->setGeometry(rtl ? 0 : width() - size, height() - size, size, size);
        m_cue->raise();
    }
}
