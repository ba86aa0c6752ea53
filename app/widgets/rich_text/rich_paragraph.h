#pragma once

#include "app/models/segments/inline_span.h"
#include "app/models/segments/text_align.h"
#include "app/widgets/rich_text/rich_text_layout.h"

#include <QWidget>
#include <memory>
#include <optional>

// A paragraph of styled spans: the root span's style over the widget's font and text colour, wrapped to the
// widget's width, with alignment, direction (the widget's own unless set), a line limit with an optional
// ellipsis, inline boxes and a first-line indent. Its height follows its width.
class RichParagraph : public QWidget {
public:
    explicit RichParagraph(QWidget *parent = nullptr);
    ~RichParagraph() override;

    void setSpan(InlineSpan root);
    // The root span is `style` over `children`.
    void setSpans(QList<InlineSpan> children, TextStyle style = {});
    const InlineSpan &span() const { return m_root; }

    void setTextAlign(TextAlign align);
    void setTextDirection(std::optional<Qt::LayoutDirection> direction);
    void setMaxLines(std::optional<int> maxLines);
    void setOverflow(RichTextLayout::Overflow overflow);
    void setSoftWrap(bool softWrap);
    // An empty gap before the first character, as wide as `indent`, as high as a line of the root style.
    void setFirstLineIndent(qreal indent);

    TextAlign textAlign() const { return m_options.align; }
    std::optional<Qt::LayoutDirection> textDirection() const { return m_direction; }
    std::optional<int> maxLines() const { return m_options.maxLines; }
    RichTextLayout::Overflow overflow() const { return m_options.overflow; }
    bool softWrap() const { return m_options.softWrap; }
    qreal firstLineIndent() const { return m_firstLineIndent; }
    Qt::LayoutDirection effectiveDirection() const;
    // The layout at `width`, made afresh when anything changed since the last call.
    const RichTextLayout &layoutForWidth(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void invalidate();
    // The layout of the current spans and options, not yet laid out at any width.
    RichTextLayout &layout() const;
    TextStyle defaultStyle() const;
    QList<InlineSpan> laidOutSpans() const;

    InlineSpan m_root;
    RichTextLayout::Options m_options;
    std::optional<Qt::LayoutDirection> m_direction;
    qreal m_firstLineIndent = 0;
    mutable std::unique_ptr<RichTextLayout> m_layout;
};
