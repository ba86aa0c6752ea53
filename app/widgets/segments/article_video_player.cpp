/*
 * Opens one player per address and paints its frames, with a busy ring while loading and a
 * play/pause button over the video. initialize() is a coroutine that can overlap with a newer run
 * of itself, so after each wait it compares its own player with m_controller to learn whether it
 * is still the current one. m_initialized gates playing, the aspect ratio and the painting of
 * frames. State changes end in updateView(), which refreshes the icon, visibility, geometry and
 * picture together.
 */
#include "app/widgets/segments/article_video_player.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr double kLoadingAspectRatio = 16.0 / 9.0;
constexpr int kIconSize = 48;
constexpr int kOverlayPadding = 8;
constexpr int kBusySize = 28;

// Outlives the view that started it: the player is kept by the task, not by the view.
QCoro::Task<> disposeOf(std::shared_ptr<VideoPlayer> player)
{
    QCoro::Task<> disposing = player->dispose();
    co_await std::move(disposing);
}

} // namespace

// An empty onError is replaced by the global handler, so initialize() can call the sink without
// testing it. m_overlay must exist before m_toggle, and m_toggle before m_icon, because each is
// the parent of the next.
ArticleVideoPlayer::ArticleVideoPlayer(QUrl url, VideoPlayerFactory players, QWidget *parent, ErrorSink onError)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_players(std::move(players))
    , m_onError(onError ? std::move(onError) : ErrorSink(&GlobalErrorHandler::reportException))
    , m_busy(new BusyRing(QColor(0, 0, 0, 110), 3, this))
    , m_overlay(new QWidget(this))
    , m_toggle(new Pressable([this] { togglePlay(); }, m_overlay))
    , m_icon(new MaterialIcon(MaterialIcons::playCircleFilled, kIconSize, Qt::white, m_toggle))
{
    setObjectName(u"article-video-player"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_busy->setFixedSize(kBusySize, kBusySize);
    m_overlay->setObjectName(u"video-overlay"_s);
    m_overlay->setAttribute(Qt::WA_StyledBackground);
    // The selector names the overlay alone, so the button inside it does not inherit the
    // background.
    m_overlay->setStyleSheet(u"#video-overlay { background: rgba(0, 0, 0, 64); border-radius: 12px; }"_s);
    auto *overlayLayout = new QVBoxLayout(m_overlay);
    overlayLayout->setContentsMargins(kOverlayPadding, kOverlayPadding, kOverlayPadding, kOverlayPadding);
    overlayLayout->addWidget(m_toggle);
    m_toggle->setObjectName(u"video-toggle"_s);
    auto *toggleLayout = new QVBoxLayout(m_toggle);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    toggleLayout->addWidget(m_icon);
    m_overlay->adjustSize();
    // Needs all the child widgets above: it reads m_icon and places m_busy and m_overlay.
    updateView();
    GlobalErrorHandler::startGuarded(initialize(m_url));
}

// The subscription goes first because its callback captures this. The player then moves into a
// task that outlives the widget.
ArticleVideoPlayer::~ArticleVideoPlayer()
{
    m_changes.cancel();
    if (m_controller)
        GlobalErrorHandler::startGuarded(disposeOf(std::move(m_controller)));
}

void ArticleVideoPlayer::setUrl(QUrl url)
{
    // The same address again does nothing, so this does not retry a failed opening.
    if (url == m_url)
        return;
    m_url = std::move(url);
    m_initialized = false;
    updateView();
    GlobalErrorHandler::startGuarded(initialize(m_url));
}

QCoro::Task<> ArticleVideoPlayer::initialize(QUrl url)
{
    // The widget can be destroyed during either wait below. It is therefore watched through a
    // QPointer, and the sink is copied so that a failure can still be reported afterwards.
    QPointer<ArticleVideoPlayer> self = this;
    const ErrorSink onError = m_onError;
    std::shared_ptr<VideoPlayer> controller = m_players(url);
    // m_controller changes before the first wait and so marks the newest run: if setUrl() goes
    // from A to B while A is opening, A's run later finds B's player here and stops.
    std::shared_ptr<VideoPlayer> previous = std::exchange(m_controller, controller);
    m_changes.cancel();
    m_initialized = false;
    updateView();

    // The old player lets go of its decoder before the new one takes one.
    if (previous) {
        QCoro::Task<> disposing = previous->dispose();
        co_await std::move(disposing);
        previous.reset();
    }
    if (!self || self->m_controller != controller) {
        co_await disposeOf(controller); // removed, or a newer address took over meanwhile
        co_return;
    }

    std::exception_ptr failure;
    try {
        QCoro::Task<> initializing = controller->initialize();
        co_await std::move(initializing);
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the exception is carried out and
        // handled below.
        failure = std::current_exception();
    }
    const bool current = self && self->m_controller == controller;
    if (failure) {
        // The loading box stays; the failure goes to error reporting once.
        onError(failure);
        // A current player that failed stays in m_controller until the next setUrl() or the
        // destructor releases it.
        if (!current)
            co_await disposeOf(controller);
        co_return;
    }
    if (!current) {
        co_await disposeOf(controller);
        co_return;
    }
    // Members are used directly from here on, since current was true only with a live widget.
    m_initialized = true;
    // The button follows the player, so it shows play again once the video has ended.
    m_changes = controller->onChanged([this] { updateView(); });
    updateView();
}

void ArticleVideoPlayer::togglePlay()
{
    if (!m_initialized || !m_controller)
        return;
    if (m_controller->isPlaying())
        m_controller->pause();
    else
        m_controller->play();
    // Shows the new state without relying on the player to report it.
    updateView();
}

char16_t ArticleVideoPlayer::toggleIcon() const
{
    return m_icon->icon();
}

void ArticleVideoPlayer::updateView()
{
    const bool playing = m_initialized && m_controller && m_controller->isPlaying();
    const char16_t icon = playing ? MaterialIcons::pauseCircleFilled : MaterialIcons::playCircleFilled;
    // The icon widget is rebuilt only when the glyph differs, so repeated change notifications do
    // not recreate it.
    if (icon != m_icon->icon()) {
        delete m_icon;
        m_icon = new MaterialIcon(icon, kIconSize, Qt::white, m_toggle);
        m_toggle->layout()->addWidget(m_icon);
    }
    m_busy->setVisible(!m_initialized);
    m_overlay->setVisible(m_initialized && m_showControls);
    // heightForWidth() depends on the player's aspect ratio, so the surrounding layout has to ask
    // again.
    updateGeometry();
    // Recentres the ring and the button. resizeEvent() must keep ignoring its argument, which is
    // null here.
    resizeEvent(nullptr);
    update();
}

double ArticleVideoPlayer::shownAspectRatio() const
{
    if (!m_initialized || !m_controller)
        return kLoadingAspectRatio;
    const double ratio = m_controller->aspectRatio();
    // A ratio of 0 would make heightForWidth() divide by zero, so it falls back to the loading
    // ratio.
    return ratio > 0 ? ratio : kLoadingAspectRatio;
}

int ArticleVideoPlayer::heightForWidth(int width) const
{
    // While loading, a width of 400 gives 400 / (16 / 9) = 225.
    return qRound(width / shownAspectRatio());
}

QSize ArticleVideoPlayer::sizeHint() const
{
    const int width = 400;
    return {width, heightForWidth(width)};
}

void ArticleVideoPlayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, kCornerRadius, kCornerRadius);
    if (!m_initialized || !m_controller) {
        painter.fillPath(clip, QColor(0, 0, 0, qRound(255 * 0.08)));
        return;
    }
    painter.setClipPath(clip);
    painter.fillRect(box, Qt::black);
    const QImage frame = m_controller->currentFrame();
    if (!frame.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The whole frame is fitted and centred over the black fill: a 1920 by 1080 frame in a 400
        // by 300 box is drawn 400 by 225, with 37.5 left black above and below.
        QSizeF shown = QSizeF(frame.size()).scaled(box.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), shown);
        target.moveCenter(box.center());
        painter.drawImage(target, frame);
    }
}

void ArticleVideoPlayer::mouseReleaseEvent(QMouseEvent *event)
{
    // Taps are ignored until the video is open, so the button cannot be hidden during loading. A
    // hidden button stays hidden after setUrl().
    if (event->button() != Qt::LeftButton || !m_initialized)
        return;
    m_showControls = !m_showControls;
    updateView();
}

void ArticleVideoPlayer::resizeEvent(QResizeEvent *)
{
    m_busy->move(width() / 2 - kBusySize / 2, height() / 2 - kBusySize / 2);
    // The overlay takes its final size first, because the centring below uses it.
    m_overlay->adjustSize();
    m_overlay->move(width() / 2 - m_overlay->width() / 2, height() / 2 - m_overlay->height() / 2);
}
