/*
 * Draws one quotation mark on a child widget that covers its host. An event filter on the host
 * keeps the overlay at the host's size and above children added later, and the mark's side is
 * chosen from the layout direction at each paint.
 */
#include "app/widgets/segments/quote_mark_overlay.h"

#include "app/theme/app_fonts.h"

#include <QEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
constexpr int kMarkSize = 78;
constexpr qreal kMarkStart = 18;
constexpr qreal kMarkTop = 10;
} // namespace

QuoteMarkOverlay::QuoteMarkOverlay(QWidget *host, QColor color)
    : QWidget(host)
    , m_color(color)
{
    setObjectName(u"quote-mark"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AppFonts::ensureRoleSubstitutions();
    // The filter hears only of later resizes, so the present size is taken here.
    setGeometry(host->rect());
    host->installEventFilter(this);
    raise();
}

bool QuoteMarkOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // raise() only reorders the host's children and adds none, so it does not set off another
    // ChildAdded event.
    if (watched == parent()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise(); // stays over content added after it
    }
    return QWidget::eventFilter(watched, event);
}

void QuoteMarkOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setFamilies(AppFonts::familiesFor(AppFonts::georgia));
    font.setPixelSize(kMarkSize);
    painter.setFont(font);
    painter.setPen(m_color);
    // A line exactly as high as the font (a line height of 1.0), its top 10 below the content's top.
    const qreal width = painter.fontMetrics().horizontalAdvance(u'"');
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In a widget 300 wide, a mark 30 wide starts at 18, or at 300 - 18 - 30 = 252 in
    // right-to-left text.
    const qreal x = rtl ? this->width() - kMarkStart - width : kMarkStart;
    painter.drawText(QRectF(x, kMarkTop, width, kMarkSize), Qt::AlignLeft | Qt::AlignVCenter, u"\""_s);
}
