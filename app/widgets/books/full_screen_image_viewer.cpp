/*
 * Covers a window with a dark layer and shows one picture on it that can be zoomed and dragged.
 * The file is decoded in a coroutine while the viewer fades in, so the two may end in either
 * order; painting reads the current state and opacity. Mouse, wheel and trackpad input is turned
 * into calls on the zoom controller, whose change callback asks for a repaint. Closing hides the
 * viewer at once and deletes it later.
 */
#include "app/widgets/books/full_screen_image_viewer.h"

#include "app/platform/desktop/reduce_motion.h"
#include "app/platform/system/system_clock.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/widgets/books/book_image.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/segments/segment_media_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "engine/thread_hand_off.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QColor kMutedWhite = QColor::fromRgbF(1, 1, 1, 0.7);
// Wheel steps of 120 units zoom by about 20 %.
constexpr qreal kWheelBase = 1.0015;

// The style rule names the bar's own object name, so the gradient does not spread to the buttons
// and texts inside it.
QWidget *gradientBar(bool fromTop)
{
    auto *bar = new QWidget;
    bar->setObjectName(fromTop ? u"image-viewer-top"_s : u"image-viewer-bottom"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    const QString stops = fromTop ? u"stop:0 rgba(0,0,0,138), stop:1 rgba(0,0,0,0)"_s
                                  : u"stop:0 rgba(0,0,0,0), stop:1 rgba(0,0,0,138)"_s;
    bar->setStyleSheet(
        u"#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, %2); }"_s.arg(bar->objectName(), stops));
    return bar;
}

Pressable *iconButton(const QString &name, char16_t icon, qreal size, std::function<void()> onPressed)
{
    auto *button = new Pressable(std::move(onPressed));
    button->setObjectName(name);
    auto *layout = new QVBoxLayout(button);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(new MaterialIcon(icon, size, Qt::white));
    return button;
}

} // namespace

FullScreenImageViewer::FullScreenImageViewer(QString imagePath, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_zoom(m_clock)
{
    setObjectName(u"full-screen-image-viewer"_s);
    setFocusPolicy(Qt::StrongFocus);
    m_zoom.setOnChanged([this] { update(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget *top = gradientBar(true);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(8, 8, 8, 24);
    topRow->addWidget(iconButton(u"image-viewer-close"_s, MaterialIcons::close, 28, [this] { close(); }));
    topRow->addStretch(1);
    Pressable *reset
        = iconButton(u"image-viewer-reset"_s, MaterialIcons::zoomOutMap, 24, [this] { m_zoom.resetZoom(); });
    reset->setToolTip(ZazeTextTransformer::transform(parent, SegmentMediaTexts::resetZoom));
    topRow->addWidget(reset);
    column->addWidget(top);

    m_errorColumn = new QWidget;
    m_errorColumn->setObjectName(u"image-viewer-error"_s);
    auto *errorLayout = new QVBoxLayout(m_errorColumn);
    errorLayout->setContentsMargins(32, 32, 32, 32);
    errorLayout->setSpacing(16);
    errorLayout->addWidget(new MaterialIcon(MaterialIcons::errorIcon, 64, kMutedWhite), 0, Qt::AlignHCenter);
    auto *errorText
        = new ZazeText(SegmentMediaTexts::imageShowFailed, TextStyle {.color = kMutedWhite, .fontSize = 16});
    errorText->setTextAlign(TextAlign::Center);
    errorLayout->addWidget(errorText);
    // The message lies over the viewer's middle; letting the mouse through keeps drags and the
    // wheel working there.
    m_errorColumn->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addStretch(1);
    column->addWidget(m_errorColumn, 0, Qt::AlignCenter);
    column->addStretch(1);

    QWidget *bottom = gradientBar(false);
    auto *bottomRow = new QVBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 16, 16, 16);
    auto *hint = new ZazeText(SegmentMediaTexts::pinchHint, TextStyle {.color = kMutedWhite, .fontSize = 14});
    hint->setTextAlign(TextAlign::Center);
    bottomRow->addWidget(hint);
    bottom->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(bottom);

    showState();
    // With reduced motion the opacity starts at 1 and no fade timer is set.
    m_opacity = ReduceMotion::isEnabled() ? 1 : 0;
    m_fadeStartMicros = m_clock.steadyMicros();
    if (m_opacity < 1)
        m_fadeTimer = m_clock.singleShot(ImageZoomController::kFrame, [this] { fadeStep(); });
    // Started last, because showState, which runs when decoding ends, needs the error column to
    // exist.
    m_loading = load(std::move(imagePath));
}

// The window can outlive the viewer, so the filter set in open is taken off. Qt ignores the
// request if there was none.
FullScreenImageViewer::~FullScreenImageViewer()
{
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
}

// The window becomes the parent and so the owner; the viewer also deletes itself on close, so a
// caller should not hold the pointer for long. Without a context it has no parent and opens as a
// window of its own. The focus lets Escape reach it.
FullScreenImageViewer *FullScreenImageViewer::open(QWidget *context, const QString &imagePath, Clock &clock)
{
    QWidget *window = context ? context->window() : nullptr;
    auto *viewer = new FullScreenImageViewer(imagePath, clock, window);
    if (window) {
        viewer->setGeometry(window->rect());
        window->installEventFilter(viewer); // follows the window's size
    }
    viewer->show();
    viewer->raise();
    viewer->setFocus();
    return viewer;
}

// The opener keeps a reference to the clock, which must therefore live as long as the opener can
// be called.
void FullScreenImageViewer::installAsBookImageOpener(Clock &clock)
{
    BookImage::setFullScreenOpener([&clock](QWidget *context, const QString &path) { open(context, path, clock); });
}

QCoro::Task<> FullScreenImageViewer::load(QString path)
{
    QPointer self = this;
    // The lambda holds its own copy of the path and nothing of the viewer, so decoding does not
    // depend on the viewer staying open.
    QCoro::Task<QImage> decoding = threadHandOff::run([path] { return PictureSourceLoader::decodeFile(path, 0); });
    const QImage picture = co_await std::move(decoding);
    if (!self)
        co_return;
    m_picture = picture;
    m_state = picture.isNull() ? State::Error : State::Shown;
    showState();
    // Opened after a failure too, and only once the picture and the state are final.
    m_loaded.open();
}

void FullScreenImageViewer::showState()
{
    m_errorColumn->setVisible(m_state == State::Error);
    update();
}

void FullScreenImageViewer::fadeStep()
{
    // The opacity follows the time passed rather than the number of steps, so late frames jump
    // ahead instead of lengthening the fade.
    const qreal total = std::chrono::microseconds(kFade).count();
    m_opacity = std::clamp((m_clock.steadyMicros() - m_fadeStartMicros) / total, 0.0, 1.0);
    update();
    if (m_opacity < 1)
        m_fadeTimer = m_clock.singleShot(ImageZoomController::kFrame, [this] { fadeStep(); });
}

// Fits the picture whole and centred, enlarging small ones too: 400 × 200 in a viewer of 800 × 600
// becomes 800 × 400 with its top at 100. The box is before zooming; paintEvent applies the zoom on
// top.
QRectF FullScreenImageViewer::fittedRect() const
{
    if (m_picture.isNull())
        return {};
    const QSizeF fitted = m_picture.deviceIndependentSize().scaled(size(), Qt::KeepAspectRatio);
    QRectF box(QPointF(), fitted);
    box.moveCenter(QRectF(rect()).center());
    return box;
}

void FullScreenImageViewer::finishOpening()
{
    // A step still waiting would work out the opacity from the clock again and could take it back
    // below 1.
    m_fadeTimer.cancel();
    m_opacity = 1;
    update();
}

// Deletion waits for the event loop because the call may come from the viewer's own key handler or
// from its close button, which are still running.
void FullScreenImageViewer::close()
{
    hide();
    emit closed();
    deleteLater();
}

// The barrier never gets lighter than 0.87 × 0.35, about 0.30, so the page behind is dimmed from
// the first frame while the picture fades in from nothing.
void FullScreenImageViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The dimming barrier over the page behind.
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.87 * std::max<qreal>(m_opacity, 0.35)));
    if (m_state != State::Shown)
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    // Set after the barrier is filled, so the zoom moves only the picture.
    painter.setTransform(m_zoom.transform());
    painter.drawImage(fittedRect(), m_picture);
}

void FullScreenImageViewer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The press is not passed on to QWidget, which would ignore it and let it reach the window behind.
void FullScreenImageViewer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragFrom = event->position();
}

void FullScreenImageViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom)
        return;
    // panBy gets the distance since the last move, so the starting point has to advance each time.
    m_zoom.panBy(event->position() - *m_dragFrom);
    m_dragFrom = event->position();
}

void FullScreenImageViewer::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go of another button during a drag does not end it.
    if (event->button() != Qt::LeftButton || !m_dragFrom)
        return;
    m_dragFrom.reset();
    m_zoom.gestureEnded();
}

void FullScreenImageViewer::wheelEvent(QWheelEvent *event)
{
    // Without Ctrl the wheel does not zoom, and the ignored event goes on to the parent.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // A step of 120 gives a factor of about 1.197 and one of -120 about 0.835, its inverse, so a
    // step back undoes a step forward.
    m_zoom.wheelZoom(std::pow(kWheelBase, event->angleDelta().y()), event->position());
}

bool FullScreenImageViewer::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        const auto *gesture = static_cast<QNativeGestureEvent *>(event);
        // The gesture's value is a change in scale, so 0.1 becomes the factor 1.1. The other
        // native gestures also stop here, without effect.
        if (gesture->gestureType() == Qt::ZoomNativeGesture)
            m_zoom.zoomBy(1 + gesture->value(), gesture->position());
        else if (gesture->gestureType() == Qt::EndNativeGesture)
            m_zoom.gestureEnded();
        return true;
    }
    return QWidget::event(event);
}

bool FullScreenImageViewer::eventFilter(QObject *watched, QEvent *event)
{
    // Uses the parent's rect, which starts at 0,0 as a child's position requires. The event is not
    // consumed, so the window still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
