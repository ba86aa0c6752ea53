#pragma once

#include "app/models/segments/inline_box.h"

#include <QWidget>
#include <memory>

// A widget drawn inside a line of text: an icon chip, a callout card. It is never shown on its own; the
// paragraph gives it a size and renders it where the box falls. It takes the width it asks for, at most the
// width of the line, and the height it wants at that width. Like any widget, it is laid out and drawn on the
// main thread only; paragraphs laid out on workers use boxes that only paint.
class InlineWidgetBox : public InlineBox {
public:
    explicit InlineWidgetBox(std::unique_ptr<QWidget> widget, Alignment alignment = Alignment::Baseline);
    ~InlineWidgetBox() override;

    QWidget *widget() const { return m_widget.get(); }
    Alignment alignment() const override { return m_alignment; }
    QSizeF layout(qreal maxWidth) override;
    void paint(QPainter &painter, const QRectF &rect) override;

private:
    struct LaterDelete {
        void operator()(QWidget *widget) const;
    };

    std::unique_ptr<QWidget, LaterDelete> m_widget;
    Alignment m_alignment;
};
