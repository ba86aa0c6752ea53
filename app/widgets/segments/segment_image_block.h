#pragma once

#include <QSizeF>
#include <QStringList>
#include <QWidget>
#include <optional>

class ResilientNetworkImage;
struct SegmentMediaServices;

// The picture of an image segment: the first of its candidate addresses that loads, never enlarged. A picture of
// known size keeps its computed box (empty when nothing loads); one of unknown size takes its own size, narrowed
// to the column, and nothing at all until it has loaded or when nothing loads.
class SegmentImageBlock : public QWidget {
    Q_OBJECT

public:
    struct Layout {
        std::optional<QSizeF> knownSize {};
        Qt::Alignment alignment = Qt::AlignHCenter;
        qreal maxHeightFactor = 0.42;
        qreal cornerRadius = 14;
    };

    SegmentImageBlock(
        QStringList candidates, Layout layout, const SegmentMediaServices &services, QWidget *parent = nullptr);

    // A known size w × h scaled by the smaller of W ÷ w (when the column is narrower) and factor × H ÷ h (when
    // the height limit is lower); an unknown one is the picture's own size narrowed to the column. Never enlarged.
    static QSizeF displaySize(
        const std::optional<QSizeF> &knownSize, QSizeF picture, qreal columnWidth, qreal screenHeight, qreal factor);

    ResilientNetworkImage *image() const { return m_image; }
    // The box the picture is drawn in at the current width.
    QSizeF pictureBox() const { return boxFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QSizeF boxFor(int width) const;
    qreal screenHeight() const;
    void placeImage();

    Layout m_layout;
    qreal m_screenHeight;
    ResilientNetworkImage *m_image = nullptr;
};
