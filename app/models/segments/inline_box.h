#pragma once

#include <QRectF>
#include <QSizeF>

class QPainter;

// Something laid out inside a line of text in place of characters: an icon chip, a card, or an invisible gap.
// It is told the width it may take, says its size, and paints itself into the rectangle it was given.
class InlineBox {
public:
    // Where the box sits against its line: its bottom on the baseline, or at the line's top, middle or bottom.
    enum class Alignment { Baseline, Top, Middle, Bottom };

    virtual ~InlineBox() = default;
    virtual Alignment alignment() const { return Alignment::Baseline; }
    virtual QSizeF layout(qreal maxWidth) = 0;
    virtual void paint(QPainter &painter, const QRectF &rect) = 0;
};
