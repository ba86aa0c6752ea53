#pragma once

#include <QWidget>

// A chat bubble around a child, with an optional footer under it. A "mine" bubble sits on the right in pale green
// with its bottom-right corner tight and takes at most 0.84 of the row; the other sits on the left in white with
// its bottom-left corner tight and takes at most 0.94. The sides do not follow the text direction.
class AiChatBubble : public QWidget {
public:
    AiChatBubble(QWidget *child, bool mine, QWidget *footer = nullptr, QWidget *parent = nullptr);

    bool isMine() const { return m_mine; }
    // The bubble's own box inside the row.
    QWidget *box() const { return m_box; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int boxWidth(int rowWidth) const;
    void placeBox();

    bool m_mine;
    QWidget *m_box;
};
