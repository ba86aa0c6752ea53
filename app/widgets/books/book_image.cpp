/*
 * Loads a picture by its source and shows it scaled, taking no height until it is there. loadImage
 * finds or downloads the local file, setImageLoaded decodes it and works out the box, and fail
 * ends a load that gave nothing. Each load carries a generation number, and a load that resumes
 * after a newer one began leaves without touching the widget. m_state, m_picture and m_box must
 * agree, so applySize follows changes of state.
 */
#include "app/widgets/books/book_image.h"

#include "app/platform/desktop/reduce_motion.h"
#include "app/services/downloads/book_image_files.h"
#include "app/services/images/picture_source_loader.h"
#include "app/utils/async/clock.h"

#include <QEasingCurve>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

namespace {

BookImage::FullScreenOpener &fullScreenOpener()
{
    // One opener is shared by all views; until setFullScreenOpener is called it is empty and
    // mouseReleaseEvent ignores the click.
    static BookImage::FullScreenOpener opener;
    return opener;
}

} // namespace

BookImage::BookImage(QString imageSource, BookImageFiles &files, BookImageLayout layout, bool enableFullScreen,
    Clock &clock, QWidget *parent, PictureSourceLoader *loader)
    : QWidget(parent)
    , m_source(std::move(imageSource))
    , m_files(files)
    , m_layout(layout)
    , m_enableFullScreen(enableFullScreen)
    , m_clock(clock)
    , m_loader(loader ? *loader : PictureSourceLoader::shared())
{
    setObjectName(QStringLiteral("bookImage"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applySize();
    m_loading.emplace(loadImage(++m_generation, m_source));
}

BookImage::~BookImage() = default;

void BookImage::setFullScreenOpener(FullScreenOpener opener)
{
    fullScreenOpener() = std::move(opener);
}

void BookImage::setImageSource(QString imageSource)
{
    // An equal source changes nothing, so setting it again does not repeat a load, even a failed
    // one.
    if (imageSource == m_source)
        return;
    m_source = std::move(imageSource);
    m_loading.emplace(loadImage(++m_generation, m_source));
}

QSizeF BookImage::displayBox(QSizeF picture, const BookImageLayout &layout)
{
    // With both sizes given the box is fixed, whatever the picture's proportions; paintEvent fits
    // the picture inside it.
    if (layout.width && layout.height)
        return {*layout.width, *layout.height};
    if (picture.isEmpty())
        return {};
    // Starting at 1 means a picture is only ever shrunk. One of 1200 × 900 with limits 600 and 300
    // gets 0.5 from the width, then 1/3 from the height, and ends at 400 × 300.
    qreal scale = 1;
    if (layout.maxWidth > 0)
        scale = std::min(scale, layout.maxWidth / picture.width());
    if (layout.maxHeight && *layout.maxHeight > 0)
        scale = std::min(scale, *layout.maxHeight / picture.height());
    return picture * scale;
}

QCoro::Task<> BookImage::loadImage(quint64 generation, QString source)
{
    // The widget may be deleted while the coroutine waits. After each co_await, self must be
    // tested before any member is read, m_generation included.
    QPointer self = this;
    m_state = LoadingState::Loading;
    m_localPath.reset();
    m_picture = QImage();
    applySize();
    QString path;
    try {
        QCoro::Task<bool> checking = m_files.isImageDownloaded(source);
        const bool present = co_await std::move(checking);
        if (!self || generation != m_generation)
            co_return; // gone, or given another source meanwhile
        if (present) {
            path = m_files.getLocalImagePath(source);
        } else {
            QCoro::Task<QString> downloading = m_files.downloadImage(source);
            path = co_await std::move(downloading);
            if (!self || generation != m_generation)
                co_return;
        }
    } catch (const std::exception &) {
        // The exception may arrive after the widget is gone; fail itself drops one that belongs to
        // an older load.
        if (self)
            fail(generation);
        co_return;
    }
    QCoro::Task<> showing = setImageLoaded(generation, path);
    co_await std::move(showing);
}

QCoro::Task<> BookImage::setImageLoaded(quint64 generation, QString path)
{
    QPointer self = this;
    if (!QFileInfo::exists(path)) {
        fail(generation);
        co_return;
    }
    // The decoder is asked for device pixels, rounded up: a width of 300 at a ratio of 1.5 gives
    // 450.
    const int decodeWidth = qCeil((m_layout.width ? *m_layout.width : m_layout.maxWidth) * devicePixelRatioF());
    PictureRequest request {QStringLiteral("file://") + path, decodeWidth};
    std::optional<QImage> picture = m_loader.cached(request);
    // A picture already in the cache is shown without waiting and without a fade.
    const bool atOnce = picture.has_value();
    if (!picture) {
        QCoro::Task<std::optional<QImage>> decoding = m_loader.load(request);
        picture = co_await std::move(decoding);
        if (!self || generation != m_generation)
            co_return;
    }
    if (!picture) {
        fail(generation); // a file that is no picture shows nothing
        co_return;
    }
    // The path is kept only once the picture is decoded, so there is nothing to open in full
    // screen before that.
    m_localPath = path;
    m_picture = std::move(*picture);
    m_state = LoadingState::Loaded;
    // Decoded pixels are device pixels; the picture's own size is in logical ones.
    const QSizeF own = QSizeF(m_picture.size()) / m_picture.devicePixelRatio();
    m_box = displayBox(own, m_layout);
    applySize();
    if (atOnce || m_fadeStarted || ReduceMotion::isEnabled())
        m_opacity = 1;
    else
        startFade();
    update();
    emit stateChanged(m_state);
}

void BookImage::fail(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_state = LoadingState::Error;
    m_localPath.reset();
    m_picture = QImage();
    applySize();
    emit stateChanged(m_state);
}

void BookImage::applySize()
{
    // Any state but Loaded empties the box, which collapses the height to 0 below.
    if (m_state != LoadingState::Loaded)
        m_box = {};
    if (m_box.isEmpty()) {
        setFixedHeight(0);
        updateGeometry();
        return;
    }
    setFixedHeight(qCeil(m_box.height() + 2 * kVerticalSpace));
    updateGeometry();
}

QSize BookImage::sizeHint() const
{
    if (m_box.isEmpty())
        return {0, 0};
    return {qCeil(m_box.width()), qCeil(m_box.height() + 2 * kVerticalSpace)};
}

void BookImage::startFade()
{
    // The fade runs once per view: a later picture in the same view shows at once.
    m_fadeStarted = true;
    m_opacity = 0;
    m_fadeStartMicros = m_clock.steadyMicros();
    m_fadeTimer = m_clock.periodic(std::chrono::milliseconds(16), [this] {
        const qint64 total = std::chrono::duration_cast<std::chrono::microseconds>(kFade).count();
        const qreal t = std::min<qreal>(1, qreal(m_clock.steadyMicros() - m_fadeStartMicros) / qreal(total));
        // The fade begins slowly: at half its time the opacity is 0.25.
        m_opacity = QEasingCurve(QEasingCurve::InQuad).valueForProgress(t);
        if (t >= 1) // stopped on the next turn, not inside its own tick
            QMetaObject::invokeMethod(
                this, [this] { m_fadeTimer = {}; }, Qt::QueuedConnection);
        update();
    });
}

void BookImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull() || m_box.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    const QRectF box((width() - m_box.width()) / 2, kVerticalSpace, m_box.width(), m_box.height());
    // The picture keeps its proportions inside a fixed box: 200 × 100 in a box of 100 × 100 is
    // drawn 100 × 50, centred with 25 free above and below.
    const QSizeF drawn = QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
    painter.drawImage(target, m_picture);
}

void BookImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_enableFullScreen || !m_localPath || !fullScreenOpener()
        || !rect().contains(event->position().toPoint())) {
        event->ignore(); // a page under it may take the tap
        return;
    }
    // Haptic feedback does nothing on the desktop.
    fullScreenOpener()(this, *m_localPath);
}
