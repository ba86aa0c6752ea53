#pragma once

#include "app/models/segments/inline_box.h"

// An empty box of a fixed size: a first-line indent, or a gap beside an icon.
class InlineSpacerBox : public InlineBox {
public:
    explicit InlineSpacerBox(QSizeF size, Alignment alignment = Alignment::Baseline)
        : m_size(size)
        , m_alignment(alignment)
    {
    }

    Alignment alignment() const override { return m_alignment; }
    QSizeF layout(qreal) override { return m_size; }
    void paint(QPainter &, const QRectF &) override { }

private:
    QSizeF m_size;
    Alignment m_alignment;
};
