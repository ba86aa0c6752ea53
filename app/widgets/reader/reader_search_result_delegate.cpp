/*
 * Lays out and paints one search result as a card, from the label, snippet, selected and replace
 * values it reads through the index's roles. sizeHint reserves the height and paint fills it, and
 * both go through contentWidth, the two font helpers and snippetLines, so a change to the
 * measuring must reach both or the text no longer fits its card. The gap between cards is part of
 * the row's height, and paint takes it off again before drawing.
 */
#include "app/widgets/reader/reader_search_result_delegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr QRgb kSelectedBorder = 0xFFF59E0B;
constexpr QRgb kSelectedFill = 0xFFFFF7E0;

// Width left for text: the viewport's for an item view, the widget's own for another widget, the
// row's when there is no widget, less the padding on both sides. A viewport of 300 gives 280; one
// of 50 gives 40, the floor that keeps the wrapping from a zero or negative width.
int contentWidth(const QStyleOptionViewItem &option)
{
    const int viewWidth = option.widget ? qobject_cast<const QAbstractItemView *>(option.widget)
            ? static_cast<const QAbstractItemView *>(option.widget)->viewport()->width()
            : option.widget->width()
                                        : option.rect.width();
    return std::max(40, viewWidth - 2 * ReaderSearchResultDelegate::kPadding);
}

} // namespace

ReaderSearchResultDelegate::ReaderSearchResultDelegate(bool dark, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_dark(dark)
{
}

QFont ReaderSearchResultDelegate::labelFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

QFont ReaderSearchResultDelegate::snippetFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(13);
    return font;
}

// Breaks the text as the card will show it. With text for six lines, three are taken as wrapped
// and the fourth gets everything from its start on, cut with an ellipsis.
QStringList ReaderSearchResultDelegate::snippetLines(const QString &text, const QFont &font, int width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's start and length are read: it decides how much
        // text the line takes and so where the next one begins.
        line.setLineWidth(width);
        if (lines.size() == kSnippetLines - 1) {
            // The last line shown takes the rest, cut to the width.
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        // The space at a wrap point belongs to the line and would push right-aligned text off its
        // edge.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QSize ReaderSearchResultDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFont snippet = snippetFont(option.font);
    // Room for one line at least, even should the wrapping give none.
    const qsizetype lines = std::max<qsizetype>(
        1, snippetLines(index.data(Qt::DisplayRole).toString(), snippet, contentWidth(option)).size());
    // With a label 14 high and two snippet lines of 16: 10 + 14 + 4 + 32 + 10 = 70, and 82 with
    // the gap. The 4 is the space paint leaves under the label.
    const int height = kPadding + QFontMetrics(labelFont(option.font)).height() + 4
        + int(lines) * QFontMetrics(snippet).lineSpacing() + kPadding;
    const bool last = index.row() == index.model()->rowCount() - 1;
    return {contentWidth(option) + 2 * kPadding, height + (last ? 0 : kGap)};
}

void ReaderSearchResultDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool last = index.row() == index.model()->rowCount() - 1;
    // The half pixel keeps the antialiased 1-wide border inside the row. A row 82 high with its
    // gap gets a card 69 high, and the last row, having no gap, loses only the border's share.
    const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5 - (last ? 0 : kGap));
    const bool selected = index.data(SelectedRole).toBool();
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    if (selected) {
        painter->fillPath(path, QColor::fromRgba(kSelectedFill));
        painter->setPen(QPen(QColor::fromRgba(kSelectedBorder), 1.5));
    } else {
        // Both fills are translucent, about 5% and 59% white, so what lies behind the card shows
        // through; the selected fill is opaque.
        painter->fillPath(path, m_dark ? QColor(255, 255, 255, 14) : QColor(255, 255, 255, 150));
        painter->setPen(QPen(m_dark ? QColor(255, 255, 255, 34) : QColor(15, 23, 42, 26), 1));
    }
    painter->drawPath(path);

    // The pale amber fill reads with dark text in either look.
    const QColor text = selected || !m_dark ? QColor(0x1F, 0x29, 0x37) : QColor(0xE5, 0xE7, 0xEB);
    const QColor accent
        = selected ? QColor(0xB4, 0x53, 0x09) : (m_dark ? QColor(0x93, 0xC5, 0xFD) : QColor(0x1D, 0x4E, 0xD8));
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    const Qt::Alignment side = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const int width = contentWidth(option);
    const int left = option.rect.left() + kPadding;
    int top = option.rect.top() + kPadding;

    const QFont label = labelFont(option.font);
    painter->setFont(label);
    painter->setPen(accent);
    const int labelHeight = QFontMetrics(label).height();
    painter->drawText(
        QRect(left, top, width, labelHeight), int(side | Qt::AlignVCenter), index.data(LabelRole).toString());
    if (index.data(ReplaceRole).toBool()) {
        // Drawn after the label and over the end of its line, in the label's font, which is still
        // set.
        const QRect pill = replaceRect(option.rect, rightToLeft);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xFF, 0x52, 0x52));
        painter->drawRoundedRect(QRectF(pill), 9, 9);
        painter->setPen(Qt::white);
        painter->drawText(pill, Qt::AlignCenter, QStringLiteral("Replace"));
    }
    top += labelHeight + 4;

    const QFont snippet = snippetFont(option.font);
    painter->setFont(snippet);
    painter->setPen(text);
    const int lineSpacing = QFontMetrics(snippet).lineSpacing();
    // Absolute: a right-to-left text option would mirror the side once more.
    QTextOption lineOption(side | Qt::AlignAbsolute | Qt::AlignVCenter);
    lineOption.setTextDirection(option.direction);
    // The lines are already broken to this width; wrapping again could move words to a second line
    // outside the rectangle.
    lineOption.setWrapMode(QTextOption::NoWrap);
    for (const QString &line : snippetLines(index.data(Qt::DisplayRole).toString(), snippet, width)) {
        painter->drawText(QRectF(left, top, width, lineSpacing), line, lineOption);
        top += lineSpacing;
    }
    painter->restore();
}

// Depends only on the row's rectangle and direction, so a tap can be checked against the very
// place that was painted. For a row at 0, 0 and 300 wide the pill starts at x 225 (299 − 10 − 64)
// and y 8, or at x 10 from right to left.
QRect ReaderSearchResultDelegate::replaceRect(const QRect &rowRect, bool rightToLeft)
{
    constexpr int width = 64;
    constexpr int height = 20;
    const int top = rowRect.top() + kPadding - 2;
    return rightToLeft ? QRect(rowRect.left() + kPadding, top, width, height)
                       : QRect(rowRect.right() - kPadding - width, top, width, height);
}
