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
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The bar is shown exactly when the content is wider, at once (Qt's own choice waits for the next turn of the
    // event loop), so the height told to the layout and the bar agree.
    void updateScrollBar();
};
