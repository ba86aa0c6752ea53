#pragma once

#include <QAbstractSlider>

// The settings dialog's slider: a thin track, the part before the thumb in the accent colour and the rest in the
// accent at 20 %, a round thumb. Its integer range stands for the setting's range; the panel maps between them.
class SettingsSlider : public QAbstractSlider {
    Q_OBJECT

public:
    explicit SettingsSlider(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {200, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The value under a horizontal position, after the layout direction.
    int valueAt(qreal x) const;
    // Where the thumb's centre lies for the current value.
    qreal thumbX() const;
};
