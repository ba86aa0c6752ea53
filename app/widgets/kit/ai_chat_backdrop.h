#pragma once

#include <QWidget>

// The chat background around a child: a light fill (a deep one on a dark page) with a faint painted pattern of
// dots and small rings, so that bubbles stand out from it.
class AiChatBackdrop : public QWidget {
public:
    explicit AiChatBackdrop(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
};
