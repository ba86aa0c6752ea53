#pragma once

#include <QColor>
#include <QWidget>

// The small ring a button shows in place of its label while its request runs.
class BusyRing : public QWidget {
    Q_OBJECT
public:
    explicit BusyRing(QColor color = Qt::white, qreal stroke = 2, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_stroke;
};
