#pragma once

#include "app/controllers/books/image_zoom_controller.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/completion_gate.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class QVBoxLayout;

// A picture of a book full screen over a dimmed page: zoom with Ctrl+wheel or a touchpad pinch, drag to pan, the
// reset button (or a gesture ending near the unzoomed view) easing back, Escape or the close button leaving. The
// file is decoded on a worker; one that cannot be decoded shows an error in place of the picture.
class FullScreenImageViewer : public QWidget {
    Q_OBJECT

public:
    enum class State { Loading, Shown, Error };

    static constexpr std::chrono::milliseconds kFade {300};

    // The clock runs the fades; it must outlive the viewer.
    FullScreenImageViewer(QString imagePath, Clock &clock, QWidget *parent = nullptr);
    ~FullScreenImageViewer() override;

    // Opens the viewer over the window that holds `context`, covering it, with the keyboard focus.
    static FullScreenImageViewer *open(QWidget *context, const QString &imagePath, Clock &clock);
    // Makes the in-book picture open this viewer, on the given clock (which outlives every viewer).
    static void installAsBookImageOpener(Clock &clock);

    State state() const { return m_state; }
    ImageZoomController &zoom() { return m_zoom; }
    // Completes once the file has been decoded or has failed.
    CompletionGate::Wait loaded() { return m_loaded.wait(); }
    // The picture fitted inside the view (before zooming).
    QRectF fittedRect() const;

    // Ends the opening fade at once (still pictures of the viewer).
    void finishOpening();
    void close();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> load(QString path);
    void showState();
    void fadeStep();

    Clock &m_clock;
    ImageZoomController m_zoom;
    State m_state = State::Loading;
    QImage m_picture;
    CompletionGate m_loaded;
    std::optional<QPointF> m_dragFrom;
    qreal m_opacity = 0;
    qint64 m_fadeStartMicros = 0;
    ClockTimer m_fadeTimer;
    QWidget *m_errorColumn = nullptr;
    std::optional<QCoro::Task<>> m_loading;
};
