#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <optional>

class BannerCropState;

// The crop area of the banner cropper: a dark frame of the dialog's ratio, and inside it the image under the
// state's pan and zoom, clipped to rounded corners, with a white border and the thirds grid. Dragging pans,
// the wheel zooms; each gesture ends with the image brought back over the viewport.
class BannerCropView : public QWidget {
    Q_OBJECT

public:
    BannerCropView(double aspectRatio, QWidget *parent = nullptr);

    // Null until the image is decoded.
    void setImage(QImage image, BannerCropState *state);
    void setShowGrid(bool show);
    void setInteractive(bool interactive) { m_interactive = interactive; }
    // The viewport's rectangle inside this widget.
    QRectF viewportRect() const;

signals:
    // The transform changed (a gesture moved, ended, or the viewport was placed).
    void transformChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void placeViewport();

    double m_aspectRatio;
    QImage m_image;
    BannerCropState *m_state = nullptr;
    bool m_showGrid = true;
    bool m_interactive = true;
    std::optional<QPointF> m_dragFrom;
};
