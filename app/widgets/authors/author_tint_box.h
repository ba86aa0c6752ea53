#pragma once

#include <QColor>
#include <QWidget>

// A rounded box of one colour behind its children: the works pill and the next-set button's face. Painted rather
// than styled, so the corners stay round whatever style sheet the page carries.
class AuthorTintBox : public QWidget {
public:
    AuthorTintBox(QColor color, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_radius;
};
