/*
 * Caps a text widget's height at a line budget worked out once in the constructor and leaves the
 * rest to scrolling. Both size hints go through heightForWidth, so a layout is told the child's
 * own height while the text is short and the cap beyond it. Wrapping depends on the width, so a
 * resize checks the height again.
 */
#include "app/widgets/segments/scrollable_line_clamp.h"

#include <QScrollBar>
#include <cmath>

ScrollableLineClamp::ScrollableLineClamp(QWidget *child, std::optional<TextStyle> style, int maxLines,
    Qt::Alignment alignment, std::optional<TextStyle> ambient, QWidget *parent)
    : QScrollArea(parent)
    , m_maxHeight(maxHeightFor(style, ambient, maxLines))
{
    setObjectName(QStringLiteral("scrollable-line-clamp"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setAlignment(alignment);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    setWidget(child);
    child->setAutoFillBackground(false);
    setMaximumHeight(qCeil(m_maxHeight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

qreal ScrollableLineClamp::maxHeightFor(
    const std::optional<TextStyle> &style, const std::optional<TextStyle> &ambient, int maxLines)
{
    // Each field is looked up on its own: a style with a size but no line height takes the height
    // from the ambient style.
    const auto pick = [&](auto field, double fallback) {
        if (style && (*style.*field))
            return *(*style.*field);
        if (ambient && (*ambient.*field))
            return *(*ambient.*field);
        return fallback;
    };
    const double fontSize = pick(&TextStyle::fontSize, 14);
    const double lineHeight = pick(&TextStyle::height, 1.2);
    // With no styles and three lines this is 14 × 1.2 × 3 + 2 = 52.4, rounded up to 53 where it is
    // applied.
    return fontSize * lineHeight * maxLines + 2;
}

int ScrollableLineClamp::contentHeight(int width) const
{
    const QWidget *child = widget();
    if (!child)
        return 0;
    return child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
}

int ScrollableLineClamp::heightForWidth(int width) const
{
    return std::min(contentHeight(std::max(width, 1)), qCeil(m_maxHeight));
}

QSize ScrollableLineClamp::sizeHint() const
{
    const int hinted = widget() ? widget()->sizeHint().width() : 0;
    // A width of 0 or 1 counts as not laid out yet, so the child's hinted width stands in.
    return {hinted, heightForWidth(width() > 1 ? width() : hinted)};
}

QSize ScrollableLineClamp::minimumSizeHint() const
{
    return {0, heightForWidth(width())};
}

void ScrollableLineClamp::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Asking only on a mismatch ends the resize cycle once the height fits.
    if (heightForWidth(width()) != height())
        updateGeometry();
}
