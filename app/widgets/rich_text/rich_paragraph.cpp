/*
 * Shows styled spans as a widget whose height depends on its width. The setters store their value
 * and call invalidate(), which drops the cached RichTextLayout; layout() builds a new one on the
 * next request from the spans, the widget's default style and the options. Size hints,
 * heightForWidth() and painting share that one cached object, so each asks for the width it needs
 * instead of relying on the last one used.
 */
#include "app/widgets/rich_text/rich_paragraph.h"

#include "app/models/segments/inline_spacer_box.h"

#include <QEvent>
#include <QFontInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Line height of the indent gap when the root style names none.
constexpr double kIndentLineHeight = 1.3;
// Stands in for a missing root font size when the gap's height is worked out: with both defaults
// the gap is 16 * 1.3 = 20.8 high.
constexpr double kIndentFontSize = 16;

// Content can ask for extents no int holds (a line height of 1e300); converting those is undefined.
int widgetExtent(qreal extent)
{
    // Rounded up so that a fraction of a pixel is not cut off: 20.8 becomes 21. The clamp comes
    // before the conversion to int.
    return int(std::clamp<qreal>(std::ceil(extent), 0, QWIDGETSIZE_MAX));
}

} // namespace

RichParagraph::RichParagraph(QWidget *parent)
    : QWidget(parent)
{
    // Qt's layouts call heightForWidth() on a child only when its size policy carries this flag.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

RichParagraph::~RichParagraph() = default;

void RichParagraph::setSpan(InlineSpan root)
{
    m_root = std::move(root);
    invalidate();
}

void RichParagraph::setSpans(QList<InlineSpan> children, TextStyle style)
{
    setSpan(InlineSpan::group(std::move(children), std::move(style)));
}

void RichParagraph::setTextAlign(TextAlign align)
{
    m_options.align = align;
    invalidate();
}

void RichParagraph::setTextDirection(std::optional<Qt::LayoutDirection> direction)
{
    m_direction = direction;
    invalidate();
}

void RichParagraph::setMaxLines(std::optional<int> maxLines)
{
    m_options.maxLines = maxLines;
    invalidate();
}

void RichParagraph::setOverflow(RichTextLayout::Overflow overflow)
{
    m_options.overflow = overflow;
    invalidate();
}

void RichParagraph::setSoftWrap(bool softWrap)
{
    m_options.softWrap = softWrap;
    invalidate();
}

void RichParagraph::setFirstLineIndent(qreal indent)
{
    m_firstLineIndent = indent;
    invalidate();
}

Qt::LayoutDirection RichParagraph::effectiveDirection() const
{
    return m_direction.value_or(layoutDirection());
}

// The spans, options and default style are fixed when a RichTextLayout is made, so a change to one
// of them needs a new object. updateGeometry() makes the parent layout ask for sizes again, and
// update() repaints even if the size stays the same.
void RichParagraph::invalidate()
{
    m_layout.reset();
    updateGeometry();
    update();
}

TextStyle RichParagraph::defaultStyle() const
{
    TextStyle style;
    style.fontFamily = font().family();
    // A font set in points reports -1 as its own pixel size; QFontInfo gives the size actually in
    // use.
    style.fontSize = QFontInfo(font()).pixelSize();
    // A container that makes its text bold or italic does so through the widget's font.
    style.fontWeight = font().weight();
    style.fontStyle = font().italic() ? TextStyle::FontStyle::Italic : TextStyle::FontStyle::Normal;
    style.color = palette().color(QPalette::WindowText);
    return style;
}

QList<InlineSpan> RichParagraph::laidOutSpans() const
{
    const TextStyle root = m_root.style.value_or(TextStyle {});
    const double fontSize = root.fontSize.value_or(kIndentFontSize);
    if (m_firstLineIndent <= 0 || fontSize <= 0)
        return {m_root};
    // The indent is a box before the root's own text, so it follows the direction like any first character.
    const double height = fontSize * root.height.value_or(kIndentLineHeight);
    // Works on a copy, so span() still returns the root without the gap. The root's text has to
    // move into a child to come after the gap: text "Ab" with child c becomes no text with
    // children gap, "Ab", c.
    InlineSpan indented = m_root;
    QList<InlineSpan> children {InlineSpan::embedded(
        std::make_shared<InlineSpacerBox>(QSizeF(m_firstLineIndent, height), InlineBox::Alignment::Baseline))};
    if (!indented.text.isEmpty())
        children.append(InlineSpan::plain(indented.text));
    children.append(indented.children);
    indented.text.clear();
    indented.children = children;
    return {indented};
}

RichTextLayout &RichParagraph::layout() const
{
    if (!m_layout) {
        RichTextLayout::Options options = m_options;
        options.direction = effectiveDirection();
        m_layout = std::make_unique<RichTextLayout>(laidOutSpans(), defaultStyle(), options);
    }
    return *m_layout;
}

const RichTextLayout &RichParagraph::layoutForWidth(int width) const
{
    RichTextLayout &laidOut = layout();
    laidOut.layout(width);
    return laidOut;
}

int RichParagraph::heightForWidth(int width) const
{
    return widgetExtent(layoutForWidth(width).size().height());
}

QSize RichParagraph::sizeHint() const
{
    // At its widest line's width nothing wraps, so the height is that of the unwrapped paragraph.
    const QSizeF natural = layout().intrinsicSize();
    return QSize(widgetExtent(natural.width()), widgetExtent(natural.height()));
}

QSize RichParagraph::minimumSizeHint() const
{
    // The width may shrink to nothing, but the height asked for is the one needed at the current
    // width.
    return QSize(0, heightForWidth(width()));
}

void RichParagraph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A layout pass may have tried other widths since the last paint, so the lines are requested
    // for the real width again; this costs nothing when it is unchanged.
    layoutForWidth(width()).paint(painter, QPointF(0, 0));
}

void RichParagraph::changeEvent(QEvent *event)
{
    // The default style is taken from the font and palette, and the direction may come from the
    // widget, so a cached layout would go on showing the old values.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::LayoutDirectionChange:
        invalidate();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}
