/*
 * Switches one area between loading, an embedded web view, a native player and idle. Each show
 * method sets the mode, lets go of the player or web view it does not use, sets veil, ring and
 * icon through setVeil, and then calls arrange, which works out visibility, geometry and stacking.
 * setVeil has to come before arrange, because the ring's visibility decides whether the veil stays
 * in web mode. Native frames are drawn in paintEvent, repainted when the player reports a change,
 * while the buttons and slider only pass requests to the optional callbacks in Events.
 */
#include "app/widgets/media/video_watch_surface.h"

#include "app/controllers/media/watch_layout_rules.h"
#include "app/controllers/media/watch_texts.h"
#include "app/platform/players/video_player.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/material_icons.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono;

namespace {

constexpr QRgb kAccentGreen = 0xFF2F9E5B;

// The veil over the backdrop: translucent black with an optional play icon in the centre.
class SurfaceVeil : public QWidget {
public:
    explicit SurfaceVeil(QWidget *parent)
        : QWidget(parent)
    {
        // The veil spans the whole surface, so without this attribute mouse events would stop at
        // it instead of passing through.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    double alpha = 0.32;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The 0 to 1 alpha is cut down to a whole number from 0 to 255: 0.32 gives 81 and 0.72
        // gives 183.
        painter.fillRect(rect(), QColor(0, 0, 0, int(alpha * 255)));
    }
};

QToolButton *controlButton(QWidget *parent, const char *name, char16_t icon, const QString &tip, int size)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIcon(AuthIcons::glyphIcon(icon, Qt::white, size));
    button->setIconSize(QSize(size, size));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

VideoWatchSurface::VideoWatchSurface(PictureSourceLoader &pictures, Events events, QWidget *parent)
    : QWidget(parent)
    , m_events(std::move(events))
    , m_backdrop(new ResilientNetworkImage(pictures, this))
    , m_veil(new SurfaceVeil(this))
    , m_ring(new BusyRing(Qt::white, 3, this))
    , m_playIcon(new QLabel(this))
    , m_controls(new QWidget(this))
{
    setObjectName(u"video-watch-surface"_s);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts consult heightForWidth only when the size policy carries this flag; without it the
    // height would not follow the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_backdrop->setObjectName(u"video-watch-backdrop"_s);
    m_backdrop->setFit(PictureFit::Cover);
    m_backdrop->hide();
    m_ring->setObjectName(u"video-watch-loading"_s);
    m_ring->setFixedSize(36, 36);
    m_playIcon->setObjectName(u"video-watch-idle-icon"_s);
    m_playIcon->setPixmap(AuthIcons::glyphIcon(MaterialIcons::playCircleOutline, Qt::white, 72).pixmap(72, 72));
    m_playIcon->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_controls->setObjectName(u"video-watch-controls"_s);
    m_controls->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the gradient on the bar itself; a bare background rule would also
    // reach the buttons, slider and label inside it.
    m_controls->setStyleSheet(u"#video-watch-controls { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                              "stop:0 rgba(0,0,0,0), stop:1 rgba(0,0,0,190)); }"_s);
    auto *column = new QVBoxLayout(m_controls);
    column->setContentsMargins(10, 6, 10, 4);
    column->setSpacing(0);
    m_progress = new QSlider(Qt::Horizontal, m_controls);
    m_progress->setObjectName(u"video-watch-progress"_s);
    m_progress->setStyleSheet(u"QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,90); }"
                              "QSlider::sub-page:horizontal { background: #2F9E5B; }"
                              "QSlider::handle:horizontal { width: 10px; margin: -4px 0; border-radius: 5px; "
                              "background: white; }"_s);
    // sliderMoved fires only while the user drags, so the setValue call in updateControls does not
    // come back as a seek. Slider values are milliseconds.
    connect(m_progress, &QSlider::sliderMoved, this, [this](int value) {
        if (m_events.seekTo)
            m_events.seekTo(milliseconds(value));
    });
    column->addWidget(m_progress);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    m_back = controlButton(m_controls, "video-watch-back10", MaterialIcons::replay10, WatchTexts::back10, 24);
    m_toggle = controlButton(m_controls, "video-watch-toggle", MaterialIcons::playArrow, WatchTexts::play, 28);
    m_forward = controlButton(m_controls, "video-watch-forward10", MaterialIcons::forward10, WatchTexts::forward10, 24);
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (m_events.seekBy)
            m_events.seekBy(seconds(-10));
    });
    connect(m_forward, &QToolButton::clicked, this, [this] {
        if (m_events.seekBy)
            m_events.seekBy(seconds(10));
    });
    connect(m_toggle, &QToolButton::clicked, this, [this] {
        if (m_events.toggle)
            m_events.toggle();
    });
    m_time = new QLabel(m_controls);
    m_time->setObjectName(u"video-watch-time"_s);
    m_time->setStyleSheet(u"color: white; font-size: 12px;"_s);
    row->addWidget(m_back);
    row->addWidget(m_toggle);
    row->addWidget(m_forward);
    row->addSpacing(6);
    row->addWidget(m_time);
    row->addStretch();
    column->addLayout(row);
    m_controls->setLayoutDirection(Qt::LeftToRight); // always left to right
    m_controls->hide();
    // Has to run last: it goes through setVeil and arrange, which use the ring, veil, icon and
    // controls created above.
    showLoading();
}

VideoWatchSurface::~VideoWatchSurface() = default;

void VideoWatchSurface::setBackdrop(const std::optional<QByteArray> &bytes, const std::optional<QString> &url)
{
    // Bytes win over the address. Empty or undecodable bytes leave a null image, and only then is
    // a non-empty address used; with neither, paintEvent draws the green fallback.
    m_backdropBytes = bytes && !bytes->isEmpty() ? QImage::fromData(*bytes) : QImage();
    m_hasBackdropUrl = m_backdropBytes.isNull() && url && !url->isEmpty();
    if (m_hasBackdropUrl)
        m_backdrop->setSources({*url});
    arrange();
    update();
}

void VideoWatchSurface::setVeil(double alpha, bool ring, bool playIcon)
{
    m_veilAlpha = alpha;
    // The cast holds because the constructor creates m_veil as a SurfaceVeil and the veil reads
    // its own alpha when painting.
    static_cast<SurfaceVeil *>(m_veil)->alpha = alpha;
    m_ring->setVisible(ring);
    m_playIcon->setVisible(playIcon);
    m_veil->update();
}

void VideoWatchSurface::showLoading()
{
    m_mode = Mode::Loading;
    m_playerChanges = {};
    m_player.reset();
    // The web view is hidden and forgotten, not deleted: it stays a child of this surface, and
    // showWeb can bring it back.
    if (m_web)
        m_web->hide();
    m_web = nullptr;
    setVeil(0.32, true, false);
    arrange();
}

void VideoWatchSurface::showWeb(QWidget *view, bool ready)
{
    m_mode = Mode::Web;
    m_playerChanges = {};
    m_player.reset();
    // Calling again with the same view only updates `ready`, so the page is not hidden and shown
    // in between. A null view is accepted and leaves just the veil and backdrop.
    if (m_web && m_web != view)
        m_web->hide();
    m_web = view;
    if (view && view->parentWidget() != this)
        view->setParent(this);
    // Needed after setParent, which hides a widget when it changes its parent.
    if (view)
        view->show();
    setVeil(0.28, !ready, false);
    arrange();
}

void VideoWatchSurface::showNative(std::shared_ptr<VideoPlayer> player)
{
    m_mode = Mode::Native;
    if (m_web)
        m_web->hide();
    m_web = nullptr;
    // The same player keeps its subscription, so repeated calls do not subscribe twice. A null
    // player clears the subscription, and paintEvent then falls through to the backdrop.
    if (player != m_player) {
        m_player = std::move(player);
        m_playerChanges = m_player ? m_player->onChanged([this] {
            updateControls();
            update();
        })
                                   : Subscription();
    }
    setVeil(0, false, false);
    updateControls();
    arrange();
}

void VideoWatchSurface::showIdle()
{
    m_mode = Mode::Idle;
    m_playerChanges = {};
    m_player.reset();
    if (m_web)
        m_web->hide();
    m_web = nullptr;
    setVeil(0.72, false, true);
    arrange();
}

QString VideoWatchSurface::timeText() const
{
    if (!m_player)
        return {};
    return watchLayout::formatVideoDuration(m_player->position()) + u" / "_s
        + watchLayout::formatVideoDuration(m_player->duration());
}

void VideoWatchSurface::updateControls()
{
    if (!m_player)
        return;
    const milliseconds length = m_player->duration();
    const milliseconds position = m_player->position();
    // A player may still report playing at its end, so 60000 of 60000 ms shows the play icon. The
    // 1 ms minimum keeps an unknown length of 0 at position 0 from counting as ended.
    const bool ended = length >= milliseconds(1) && position >= length;
    const bool showPause = m_player->isPlaying() && !ended;
    m_toggle->setIcon(AuthIcons::glyphIcon(showPause ? MaterialIcons::pause : MaterialIcons::playArrow, Qt::white, 28));
    m_toggle->setToolTip(showPause ? WatchTexts::pause : WatchTexts::play);
    // While the user holds the handle, playback progress must not pull it away. The range is set
    // before the value because QSlider clamps to its range: with the default maximum of 99,
    // position 5000 would end up at 99.
    if (!m_progress->isSliderDown()) {
        m_progress->setRange(0, int(std::max<qint64>(0, length.count())));
        m_progress->setValue(int(position.count()));
    }
    m_time->setText(timeText());
}

void VideoWatchSurface::arrange()
{
    const QRect area = rect();
    m_backdrop->setGeometry(area);
    const bool backdropShown = m_mode != Mode::Native && m_hasBackdropUrl;
    m_backdrop->setVisible(backdropShown);
    m_veil->setGeometry(area);
    // In web mode the veil lasts only as long as the ring. isVisibleTo tells whether the ring
    // would show once this surface does; isVisible would be false while the surface is still
    // hidden and would drop the veil too early.
    m_veil->setVisible(m_mode != Mode::Native && !(m_mode == Mode::Web && !m_ring->isVisibleTo(this)));
    if (m_web) {
        m_web->setGeometry(area);
        m_web->lower();
    }
    m_ring->move(area.center() - QPoint(m_ring->width() / 2, m_ring->height() / 2));
    m_playIcon->adjustSize();
    m_playIcon->move(area.center() - QPoint(m_playIcon->width() / 2, m_playIcon->height() / 2));
    m_controls->setVisible(m_mode == Mode::Native);
    const int controlsHeight = m_controls->sizeHint().height();
    m_controls->setGeometry(0, area.height() - controlsHeight, area.width(), controlsHeight);
    // The raising order sets the stack: ring and idle icon above the veil so it does not dim them,
    // controls on top.
    m_veil->raise();
    m_ring->raise();
    m_playIcon->raise();
    m_controls->raise();
}

void VideoWatchSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void VideoWatchSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Qt::black);
    if (m_mode == Mode::Native && m_player) {
        const QImage frame = m_player->currentFrame();
        double ratio = m_player->aspectRatio();
        // Written as a negation so that NaN, as well as zero and negative ratios, falls back to
        // 16:9.
        if (!(ratio > 0))
            ratio = 16.0 / 9.0;
        QSize box(width(), int(width() / ratio));
        // Fits the whole frame inside: 16:9 in 800x400 first gives 800x450, which is too tall, so
        // it becomes 711x400 starting at x 44.
        if (box.height() > height())
            box = QSize(int(height() * ratio), height());
        const QRect target(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box);
        if (!frame.isNull())
            painter.drawImage(target, frame);
        return;
    }
    if (!m_backdropBytes.isNull()) {
        // Fills the surface and crops the overflow, unlike the frames above: a 400x400 picture in
        // 800x450 grows to 800x800 and starts at y -175.
        const QSize scaled = m_backdropBytes.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        painter.drawImage(target, m_backdropBytes);
        return;
    }
    // With an address set, the ground stays black, since the backdrop widget above it shows the
    // picture.
    if (!m_hasBackdropUrl) {
        // The fallback: a dark-to-light green diagonal with a large play icon.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor(0xFF1B4D36));
        gradient.setColorAt(1, QColor(0xFF6FCF97));
        painter.fillRect(rect(), gradient);
        const QPixmap icon = AuthIcons::glyphIcon(MaterialIcons::playCircleFilled, Qt::white, 64).pixmap(64, 64);
        painter.drawPixmap(rect().center() - QPoint(32, 32), icon);
    }
}
