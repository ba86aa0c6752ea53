#pragma once

#include "app/theme/text_style.h"

#include <QScrollArea>
#include <optional>

// A text box that shows at most a number of lines and scrolls inside beyond them: short text takes only its own
// height. The book reader's title and contents entries use it.
class ScrollableLineClamp : public QScrollArea {
public:
    // child: the text element (owned); style: its text style; ambient: the surrounding text style, read when the
    // style gives no size or height.
    ScrollableLineClamp(QWidget *child, std::optional<TextStyle> style, int maxLines, Qt::Alignment alignment,
        std::optional<TextStyle> ambient = std::nullopt, QWidget *parent = nullptr);

    // font size (style, ambient, else 14) × line height (style, ambient, else 1.2) × lines + 2.
    static qreal maxHeightFor(
        const std::optional<TextStyle> &style, const std::optional<TextStyle> &ambient, int maxLines);
    qreal maxHeight() const { return m_maxHeight; }

    bool hasHeightForWidth() const override { return true; }
    // The text's height at that width, up to the maximum.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int contentHeight(int width) const;

    qreal m_maxHeight;
};
