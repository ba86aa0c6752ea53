#pragma once

#include "app/utils/async/clock_timer.h"
#include "app/widgets/read_aloud/floating_drag.h"
#include "app/widgets/read_aloud/floating_tween.h"

#include <QMarginsF>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class Clock;
class HapticFeedback;

// The draggable glass frame around the reader's mini player while reading aloud is under way. It sits inside its
// parent (the reader's area) at a normalised place, as wide as the area allows between 220 and its largest
// width, and can be dragged by any part of the player that is not a button of its own; a drop reports the
// normalised place, which the reader keeps and gives back. The player's height is measured a frame after each
// layout, so a player that grows moves the lower drag limit up.
class DraggableTtsDock : public QWidget {
public:
    static constexpr int kHalo = 12;
    static constexpr double kDefaultMaxWidth = 520;
    static constexpr QSizeF kInitialMeasuredSize {340, 72};
    static constexpr QPointF kStartPosition {0.5, 1.0};
    static constexpr std::chrono::milliseconds kScaleDuration {140};
    // Reserved above the bottom edge while the reader shows its page-turn bar, and more with its editing tools.
    static constexpr double kPageBarReserve = 76;
    static constexpr double kEditingToolsReserve = 68;

    DraggableTtsDock(QWidget *child, Clock &clock, HapticFeedback &haptics, QWidget *area);
    ~DraggableTtsDock() override;

    void setNormalizedPosition(QPointF position);
    void setOnPositionChanged(std::function<void(QPointF)> onPositionChanged);
    void setSafePadding(QMarginsF padding);
    void setMaxWidth(double maxWidth);
    void setBottomReserve(double reserve);

    QWidget *child() const { return m_child; }
    QSizeF measuredSize() const { return m_measured; }
    double dockWidth() const;
    QRectF dragBounds() const;
    // The dock's top-left corner in its parent.
    QPointF dockPosition() const;
    bool isDragging() const { return m_drag.isDragging(); }
    double scale() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void relayout();
    void syncMeasuredSize();
    double childHeight(double width) const;
    void scaleTo(double target);

    QPointer<QWidget> m_child;
    Clock &m_clock;
    HapticFeedback &m_haptics;
    QPointF m_normalized = kStartPosition;
    std::function<void(QPointF)> m_onPositionChanged;
    QMarginsF m_safePadding;
    double m_maxWidth = kDefaultMaxWidth;
    double m_bottomReserve = 0;

    QSizeF m_measured = kInitialMeasuredSize;
    FloatingDrag m_drag;
    std::optional<QPointF> m_dragPosition;
    FloatingTween m_scale {1.0};
    ClockTimer m_measure;
    ClockTimer m_frames;
    bool m_laying = false;
};
