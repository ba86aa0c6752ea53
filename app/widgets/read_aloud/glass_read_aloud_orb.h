#pragma once

#include "app/models/read_aloud/zelmora_tts_reader_state.h"
#include "app/utils/async/clock_timer.h"
#include "app/widgets/read_aloud/floating_drag.h"
#include "app/widgets/read_aloud/floating_tween.h"
#include "app/widgets/read_aloud/read_aloud_crystal_painter.h"

#include <QMarginsF>
#include <QPointF>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class Clock;
class HapticFeedback;

// The round glass button that starts reading aloud and shows the engine's state at a glance: a play sign, a
// pause sign while playing, a spinning ring while the engine prepares or synthesises, and a ring with the
// percentage while the model downloads. It sits inside its parent (the reader's area) at a normalised place,
// can be dragged anywhere in the safe area, and reports where it was dropped; the reader keeps that place and
// gives it back. It holds no read-aloud logic: the state comes in, taps and drops go out.
class GlassReadAloudOrb : public QWidget {
public:
    static constexpr double kSize = 60;
    // Room around the orb for its growth while dragged, its shadow and its glow.
    static constexpr int kHalo = 16;
    static constexpr std::chrono::milliseconds kSpinPeriod {1350};
    static constexpr std::chrono::milliseconds kSwitchDuration {190};
    static constexpr std::chrono::milliseconds kScaleDuration {140};
    static constexpr QPointF kStartPosition {0.95, 0.8};

    GlassReadAloudOrb(Clock &clock, HapticFeedback &haptics, QWidget *area);
    ~GlassReadAloudOrb() override;

    void setReaderState(const ZelmoraTtsReaderState &state);
    void setDark(bool dark);
    void setOnTap(std::function<void()> onTap);
    void setNormalizedPosition(QPointF position);
    void setOnPositionChanged(std::function<void(QPointF)> onPositionChanged);
    void setSafePadding(QMarginsF padding);
    // The tooltip and the accessible name.
    void setSemanticLabel(const QString &label);

    // What the orb shows now: "tts_orb_dl", "tts_orb_pause", "tts_orb_busy" or "tts_orb_play".
    QString contentKey() const;
    // The percentage shown while the model downloads, else none.
    std::optional<int> downloadPercent() const;
    ReadAloudCrystalLook crystalLook() const;
    bool isSpinning() const { return m_spinStartMicros.has_value(); }
    double scale() const;
    bool isPressed() const { return m_pressed; }
    bool isDragging() const { return m_drag.isDragging(); }
    QRectF dragBounds() const;
    // The orb's top-left corner in its parent.
    QPointF orbPosition() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Content {
        QString key;
        bool playing = false;
        bool busy = false;
        std::optional<int> percent;
    };

    Content content() const;
    void syncSpinner();
    void relayout();
    void tap();
    void scaleTo(double target);
    void animate();
    void onFrame();
    bool isAnimating() const;
    qint64 now() const;
    QRectF orbRect() const;
    void paintHalo(QPainter &painter, QPointF centre, double radius) const;
    void paintContent(QPainter &painter, const Content &shown, QPointF centre, double opacity, double scale) const;

    Clock &m_clock;
    HapticFeedback &m_haptics;
    ZelmoraTtsReaderState m_state;
    bool m_dark = false;
    std::function<void()> m_onTap;
    QPointF m_normalized = kStartPosition;
    std::function<void(QPointF)> m_onPositionChanged;
    QMarginsF m_safePadding;

    bool m_pressed = false;
    FloatingDrag m_drag;
    std::optional<QPointF> m_dragPosition;
    std::optional<qint64> m_spinStartMicros;
    FloatingTween m_scale {1.0};
    // 0 to 1 while the centre changes from m_previous to the current content.
    FloatingTween m_switch {1.0};
    std::optional<Content> m_previous;
    ClockTimer m_frames;
};
