#pragma once

#include <QWidget>

// A chat bubble around a child, with an optional footer under it. A "mine" bubble sits at the trailing side in
// the accent colour with its trailing bottom corner tight; the other sits at the leading side on a card colour
// with its leading bottom corner tight. It takes at most four fifths of the row.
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
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int boxWidth(int rowWidth) const;
    void placeBox();

    bool m_mine;
    QWidget *m_box;
};
