/*
 * Measures and paints one message bar by hand, without child widgets. actionRect() reserves the
 * strip for the optional action, and height calculation, painting and hit testing all build on it,
 * so a change there moves all three together. The message and the action label pass through the
 * text transformer before they are measured or drawn. The bar never hides or deletes itself: it
 * emits closeRequested and leaves the rest to its listener.
 */
#include "app/widgets/kit/snack_bar.h"

#include "app/theme/app_fonts.h"
#include "app/theme/app_theme.h"
#include "app/theme/relative_linear_gradient.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

namespace {

constexpr qreal kSnackRadius = 18;
constexpr qreal kIconSize = 24;
constexpr qreal kGap = 12;
constexpr qreal kPadH = 16;
constexpr qreal kPadV = 14;

QFont messageFont(const QWidget *widget)
{
    return AppFonts::fontFor(AppTheme::light().text.bodyMedium, widget->font());
}

// Draws the glyph around the centre of the ring, with strokes placed as fractions of its radius.
// For a box of 24 the ring is 20 wide and r is 10, so the error mark's line runs from 5 above the
// centre to 1 below it, and its dot sits 4.5 below. Pen widths and dot sizes are fixed and do not
// scale with the box.
void paintIcon(QPainter &painter, SnackBarContent::Icon icon, const QRectF &box, const QColor &cutOut)
{
    painter.save();
    const QRectF ring = box.adjusted(2, 2, -2, -2);
    const QPointF centre = ring.center();
    const qreal r = ring.width() / 2;
    QPen pen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (icon) {
    case SnackBarContent::Icon::ErrorOutline:
        painter.setPen(pen);
        painter.drawEllipse(ring);
        painter.drawLine(QPointF(centre.x(), centre.y() - r * 0.5), QPointF(centre.x(), centre.y() + r * 0.1));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(centre.x(), centre.y() + r * 0.45), 1.2, 1.2);
        break;
    case SnackBarContent::Icon::InfoOutline: {
        // The outline is painted with the brand gradient, over the white glyph's shape.
        pen.setBrush(
            RelativeLinearGradient::diagonal(QColor::fromRgba(0xFF2F654B), QColor::fromRgba(0xFF43785A)).over(box));
        painter.setPen(pen);
        painter.drawEllipse(ring);
        painter.drawLine(QPointF(centre.x(), centre.y() - r * 0.05), QPointF(centre.x(), centre.y() + r * 0.5));
        painter.setBrush(pen.brush());
        painter.drawEllipse(QPointF(centre.x(), centre.y() - r * 0.42), 1.2, 1.2);
        break;
    }
    case SnackBarContent::Icon::CheckCircle: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(ring);
        // The tick is cut out of the disc: drawn in the bar's own colour.
        painter.setPen(QPen(cutOut, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(
            QPolygonF({QPointF(centre.x() - r * 0.45, centre.y()), QPointF(centre.x() - r * 0.1, centre.y() + r * 0.35),
                QPointF(centre.x() + r * 0.5, centre.y() - r * 0.35)}));
        break;
    }
    }
    painter.restore();
}

} // namespace

SnackBar::SnackBar(SnackBarContent content, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    // Lets whatever lies behind the bar show through at the corners, outside the rounded shape.
    setAttribute(Qt::WA_TranslucentBackground);
}

QString SnackBar::shownText() const
{
    return ZazeTextTransformer::transform(this, m_content.message);
}

void SnackBar::triggerAction()
{
    // An action without a callback still closes the bar.
    if (m_content.action && m_content.action->onPressed)
        m_content.action->onPressed();
    emit closeRequested();
}

// A full-height strip at the trailing edge, which is the left one in a right-to-left layout. Its
// width is that of the transformed label plus 16, so a label 50 wide gives 66. Without an action
// the width is zero, so callers can subtract it without checking.
QRectF SnackBar::actionRect() const
{
    if (!m_content.action)
        return {};
    const QFontMetricsF metrics(AppFonts::fontFor(AppTheme::light().text.labelLarge, font()));
    const qreal w = metrics.horizontalAdvance(ZazeTextTransformer::transform(this, m_content.action->label)) + 16;
    const QRectF inner = QRectF(rect()).adjusted(kPadH, 0, -kPadH, 0);
    return layoutDirection() == Qt::RightToLeft ? QRectF(inner.left(), 0, w, height())
                                                : QRectF(inner.right() - w, 0, w, height());
}

int SnackBar::heightForWidth(int width) const
{
    const QFontMetricsF metrics(messageFont(this));
    // At a width of 360 without an action, 360 - 32 - 24 - 12 leaves 292 for the message.
    qreal textWidth = width - 2 * kPadH - kIconSize - kGap - actionRect().width();
    // The floor of 40 keeps the wrapping width positive on a very narrow bar, and the huge height
    // leaves the number of lines unlimited.
    const QRectF bounds
        = metrics.boundingRect(QRectF(0, 0, qMax<qreal>(textWidth, 40), 1e6), Qt::TextWordWrap, shownText());
    // The icon sets the minimum: a message no taller than 24 gives 24 + 28 = 52. Rounding up keeps
    // a fraction of a pixel from cutting the text.
    return int(std::ceil(qMax(bounds.height(), kIconSize) + 2 * kPadV));
}

QSize SnackBar::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void SnackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kSnackRadius, kSnackRadius);
    painter.fillPath(shape, m_content.background);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF inner = QRectF(rect()).adjusted(kPadH, kPadV, -kPadH, -kPadV);
    const QRectF action = actionRect();
    const QRectF icon(
        rtl ? inner.right() - kIconSize : inner.left(), inner.center().y() - kIconSize / 2, kIconSize, kIconSize);
    paintIcon(painter, m_content.icon, icon, m_content.background);

    // The icon, gap and action take the same widths here as in heightForWidth(); if the two
    // differed, the message could wrap into more lines than the height allows for.
    QRectF text = inner.adjusted(kIconSize + kGap, 0, -action.width(), 0);
    if (rtl)
        text = inner.adjusted(action.width(), 0, -(kIconSize + kGap), 0);
    const QString shown = shownText();
    // The message starts next to the icon, on the bar's own side, whatever the direction of its text: an
    // absolute alignment, which the option does not mirror for right-to-left text.
    QTextOption option(Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    option.setWrapMode(QTextOption::WordWrap);
    // Reading order follows the script of the shown text, so Zaze text runs right to left even in
    // a left-to-right layout.
    option.setTextDirection(ZazeTextTransformer::containsZazeScript(shown) ? Qt::RightToLeft : layoutDirection());
    QFont font = messageFont(this);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(text, shown, option);
    if (m_content.action) {
        painter.setFont(AppFonts::fontFor(AppTheme::light().text.labelLarge, font));
        painter.setPen(QColor::fromRgba(0xFFA1CFAC));
        painter.drawText(action, Qt::AlignCenter, ZazeTextTransformer::transform(this, m_content.action->label));
    }
}

void SnackBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_content.action && actionRect().contains(event->position()))
        triggerAction();
}
