#pragma once

#include <QColor>
#include <QWidget>

// The inside of a heading card: the centred heading with its padding, over a 14 pixel bar along the bottom
// edge that fades in from the left in the level's colour, its bottom corners rounded like the card's.
class HeadingCard : public QWidget {
public:
    HeadingCard(QWidget *text, QColor barColor, QWidget *parent = nullptr);

    QColor barColor() const { return m_barColor; }
    // The bar's rectangle in this widget.
    QRectF barRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_barColor;
};
