#pragma once

#include <QScrollArea>

// Holds a widget of fixed size (such as a table) and scrolls it sideways when it is wider than the space; it is
// as high as the widget, plus the scroll bar while one is needed. Vertical wheel turns go to the page around it.
class HorizontalScrollArea : public QScrollArea {
public:
    explicit HorizontalScrollArea(QWidget *content, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;
};
