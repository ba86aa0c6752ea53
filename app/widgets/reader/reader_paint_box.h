#pragma once

#include <QWidget>
#include <functional>

class QPainter;

// A transparent box that one of the reader's painters draws into; pointers pass through it to what lies below.
class ReaderPaintBox : public QWidget {
    Q_OBJECT

public:
    using Paint = std::function<void(QPainter &, QSizeF)>;

    explicit ReaderPaintBox(Paint paint, QWidget *parent = nullptr);
    void setPaint(Paint paint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Paint m_paint;
};
