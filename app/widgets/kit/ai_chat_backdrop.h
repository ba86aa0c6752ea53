#pragma once

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

// The chat background around a child: a pale fill with a faint grid of dots, so that bubbles stand out from it.
// The pattern is painted once per size and kept.
class AiChatBackdrop : public QWidget {
public:
    explicit AiChatBackdrop(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // The centres of the dots on a canvas of `size`: every 28 px from (18, 18), none on the far edges.
    static QList<QPointF> patternDots(QSize size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
    QPixmap m_pattern;
};
