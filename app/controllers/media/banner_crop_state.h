#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <optional>

// The geometry of the banner cropper: the image's pan and zoom inside the crop viewport (an image point p is
// shown at scale × p + offset), its limits, and the crop and output size it stands for. No pixels are touched.
class BannerCropState {
public:
    struct CropPlan {
        // In image pixels.
        QRect source;
        QSize output;
        // The output is smaller than the source: the copy is scaled down.
        bool resized = false;

        bool operator==(const CropPlan &) const = default;
    };

    BannerCropState(QSize image, std::optional<int> outputWidth, std::optional<int> outputHeight);

    // The frame of ratio r in the available width and height (1 by 1 when there is none).
    static QSizeF fitSizeForAspectRatio(double ratio, double availableWidth, double availableHeight);

    // The first placement for the viewport; a later size within 2 units of the last one is only remembered.
    void ensureTransform(QSizeF viewport);
    // Places the image afresh in the known viewport.
    void resetTransform();
    void setScaleFromSlider(double value);
    // Brings the image back so that it covers the viewport (centred on an axis where it is smaller).
    void normalizeTransform();
    // Gestures: no boundary while they last; normalizeTransform() ends them.
    void panBy(QPointF delta);
    void zoomAt(double factor, QPointF focus);

    std::optional<QRectF> currentCropRectInImage() const;
    std::optional<CropPlan> estimateOutput() const;

    bool isReady() const { return m_ready; }
    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    double minScale() const { return m_minScale; }
    double maxScale() const { return m_maxScale; }
    double currentScale() const { return m_currentScale; }
    // 100 × current zoom over the minimum, rounded.
    int zoomPercent() const;
    const std::optional<QSizeF> &viewport() const { return m_viewport; }
    QSize imageSize() const { return m_image; }

private:
    // Follows the transform into the zoom the slider shows.
    void onTransformChanged();

    QSize m_image;
    std::optional<int> m_outputWidth;
    std::optional<int> m_outputHeight;
    std::optional<QSizeF> m_viewport;
    bool m_ready = false;
    double m_scale = 1;
    QPointF m_offset;
    double m_minScale = 1;
    double m_maxScale = 4;
    double m_currentScale = 1;
};
