#pragma once

#include "app/platform/players/audio_player.h"
#include "app/utils/async/clock_timer.h"

#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BookPageTurnController;
class Clock;
class PageTurnSoundService;

enum class TurnDir { None, Next, Prev };
enum class TurnWay { Forward, Backward };
// The three pages the idle stack keeps laid out, so that a turn can capture them.
enum class PageSlot { Previous, Current, Next };

// The page-turn view without its widgets: the current page, the drag and tap rules, and the turn animation that
// steps on frame ticks of the injected clock. The view feeds it layout, pointer and gesture events and paints what
// it holds; tests drive it frame by frame. UI thread.
class PageTurnEngine {
public:
    // What the reader hands the view.
    struct Inputs {
        int pageCount = 0;
        int initialIndex = 0;
        // On while the Zaze script is shown: forward is a drag to the right.
        bool rightToLeft = false;
        // The navigation sound setting.
        bool soundOn = true;
        QRgb paper = 0xFFFFFFFF;
        QRgb shadow = 0x29000000;
        BookPageTurnController *controller = nullptr;
    };
    struct Hooks {
        // A synchronous picture of a laid-out page at the ratio; a null image when it cannot be taken.
        std::function<QImage(PageSlot slot, double pixelRatio)> capture;
        std::function<void(int index)> pageChanged;
        // Anything shown changed: repaint.
        std::function<void()> changed;
        // A tap in the middle of the page.
        std::function<void()> contentTap;
    };
    // One leg of the running animation, at the eased time t.
    struct Tween {
        double begin = 0;
        double end = 0;
        // The lift's arc: begin × (1 − t) + arcPeak × sin(π t); a straight tween without it.
        std::optional<double> arcPeak;
        double at(double t) const;
    };
    // What the turning layer draws.
    struct Curl {
        QImage front;
        QImage back;
        // The page under the curl; none past either end of the book (bare paper).
        std::optional<int> underIndex;
        double progress = 0;
        double angle = 0;
    };

    static constexpr std::chrono::milliseconds kFrame {16};
    static constexpr int kIdleDurationMs = 460;

    PageTurnEngine(Clock &clock, AudioPlayerFactory playerFactory, Inputs inputs, Hooks hooks);
    ~PageTurnEngine();
    PageTurnEngine(const PageTurnEngine &) = delete;
    PageTurnEngine &operator=(const PageTurnEngine &) = delete;

    // Layout and build: a change mid-turn cancels it, as the captures no longer fit.
    void setPixelRatio(double devicePixelRatio);
    void setReduceMotion(bool reduce);
    void setViewSize(QSizeF size);
    void updateInputs(Inputs inputs);

    void pointerDown(int pointer, double y);
    void pointerMove(int pointer, double y);
    void pointerFinished(int pointer);
    void dragStart();
    void dragUpdate(double deltaX);
    // velocityX in logical pixels per second.
    void dragEnd(double velocityX);
    void dragCancel();
    void tapUp(QPointF position);
    // The accessibility actions: a turn held at mid-height.
    bool increase();
    bool decrease();
    bool turnByController(TurnWay way);

    int currentIndex() const { return m_currentIndex; }
    int pageCount() const { return m_inputs.pageCount; }
    const Inputs &inputs() const { return m_inputs; }
    bool canNext() const { return m_currentIndex < m_inputs.pageCount - 1; }
    bool canPrev() const { return m_currentIndex > 0; }
    bool isBusyTurning() const { return m_isDragging || m_isTurning || m_animRunning; }
    bool isDragging() const { return m_isDragging; }
    bool isTurning() const { return m_isTurning; }
    bool isAnimating() const { return m_animRunning; }
    TurnDir turnDir() const { return m_turnDir; }
    double dragOffset() const { return m_dragOffset; }
    double curlY() const { return m_curlY; }
    double grabY() const { return m_grabY; }
    QSizeF viewSize() const { return m_viewSize; }
    double pixelRatio() const { return m_pixelRatio; }
    bool reduceMotion() const { return m_reduceMotion; }
    std::optional<int> pendingIndex() const { return m_pendingIndex; }
    bool hasImages() const { return !m_currentImage.isNull() || !m_prevImage.isNull() || !m_nextImage.isNull(); }
    std::chrono::milliseconds animationDuration() const { return std::chrono::milliseconds(m_animDurationMs); }
    const std::optional<Tween> &liftTween() const { return m_liftAnim; }
    const std::optional<Tween> &offsetTween() const { return m_offsetAnim; }
    PageTurnSoundService &sound() { return *m_sound; }

    // +1 right to left, −1 left to right: the sign of a forward offset.
    double nextSign() const { return m_inputs.rightToLeft ? 1.0 : -1.0; }
    TurnDir directionForOffset(double offset) const;
    // The curl runs ahead of the finger once a drag passes 16 % of the width.
    double visualDragDistance(bool forward, double distance) const;
    // A grab near the top or bottom edge tilts the curl by up to 14 % of the height.
    double cornerGrabBiasY(bool forward) const;
    // The turning layer, or none when the idle stack shows.
    std::optional<Curl> curl() const;

    // "n / M", and the values the accessibility actions lead to.
    QString accessibleValue() const;
    std::optional<QString> increasedValue() const;
    std::optional<QString> decreasedValue() const;

private:
    double ghostPixelRatio() const { return std::min(m_pixelRatio, 1.25); }
    QImage capture(PageSlot slot, double pixelRatio) const;
    void disposeImages();
    const QImage &frontImage(TurnDir dir) const;
    bool startAutomaticTurn(bool forward);
    void animateTo(double target, double arcPeakY, bool commitBackward, bool commitForward, double releaseVelocity);
    void startAnimation();
    void stopAnimation();
    void scheduleFrame();
    void frame();
    void handleAnimTick(double value);
    void handleAnimCompleted();
    void changePageImmediately(int delta);
    void resetTurn();
    void cancelTurnWithoutRebuild();
    void syncVisualDragStateBeforeSettle();
    void applyPendingIndex();
    void clearTurnFields();
    int clampIndex(int index) const;
    double clampLift(double lift) const;
    void playTurnSound();
    void prepareTurnSound();
    void notify();

    Clock &m_clock;
    Inputs m_inputs;
    Hooks m_hooks;
    std::unique_ptr<PageTurnSoundService> m_sound;

    int m_currentIndex = 0;
    QSizeF m_viewSize {0, 0};
    double m_dragOffset = 0;
    double m_curlY = 0;
    double m_grabY = 0;
    double m_pointerDownY = 0;
    double m_pointerY = 0;
    std::optional<int> m_trackedPointer;
    bool m_isDragging = false;
    bool m_isTurning = false;
    bool m_reduceMotion = false;
    double m_pixelRatio = 1;
    TurnDir m_turnDir = TurnDir::None;
    QImage m_currentImage;
    QImage m_prevImage;
    QImage m_nextImage;
    bool m_commitForward = false;
    bool m_commitBackward = false;
    std::optional<int> m_pendingIndex;

    // The animation controller: 0 to 1 over its duration, eased by the curve of the running turn.
    int m_animDurationMs = kIdleDurationMs;
    bool m_animRunning = false;
    bool m_animCommitCurve = false;
    qint64 m_animStartMicros = 0;
    ClockTimer m_frameTimer;
    std::optional<Tween> m_offsetAnim;
    std::optional<Tween> m_liftAnim;
};
