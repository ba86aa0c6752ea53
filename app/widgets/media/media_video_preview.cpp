/*
 * Frames are pulled, not pushed: a change notice from the player only refreshes the button and
 * schedules a repaint, and the paint step then asks the player for its current picture. A click
 * goes out as toggleRequested without touching the player, so the icon changes once the player
 * reports its new state.
 */
#include "app/widgets/media/media_video_preview.h"

#include "app/platform/players/video_player.h"

#include <QPainter>
#include <QStyle>
#include <QToolButton>

MediaVideoPreview::MediaVideoPreview(QWidget *parent)
    : QWidget(parent)
    , m_toggle(new QToolButton(this))
{
    m_toggle->setObjectName(QStringLiteral("media-insert-play"));
    m_toggle->setIconSize(QSize(56, 56));
    m_toggle->setAutoRaise(true);
    m_toggle->hide();
    connect(m_toggle, &QToolButton::clicked, this, &MediaVideoPreview::toggleRequested);
}

void MediaVideoPreview::setPlayer(std::shared_ptr<VideoPlayer> player, bool ready)
{
    // Passing the same player again keeps its subscription, so a call can change `ready` alone.
    // For a different player the old subscription is dropped before the old player is let go.
    if (player != m_player) {
        m_changes = {};
        m_player = std::move(player);
        if (m_player)
            m_changes = m_player->onChanged([this] {
                updateButton();
                update();
            });
    }
    m_toggle->setVisible(m_player && ready);
    updateButton();
    update();
}

void MediaVideoPreview::updateButton()
{
    const bool playing = m_player && m_player->isPlaying();
    m_toggle->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_toggle->setToolTip(playing ? QStringLiteral("Кідірту") : QStringLiteral("Ойнату"));
}

void MediaVideoPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize button = m_toggle->sizeHint();
    m_toggle->move((width() - button.width()) / 2, (height() - button.height()) / 2);
}

void MediaVideoPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_player)
        return;
    const double ratio = m_player->aspectRatio() > 0 ? m_player->aspectRatio() : 16.0 / 9.0;
    QSizeF box(width(), width() / ratio);
    // A box that is too tall is refitted to the height: ratio 0.5625 in 320x180 first gives
    // 320x568.9, then 101.25x180 with 109.375 of black on either side.
    if (box.height() > height())
        box = QSizeF(height() * ratio, height());
    const QRectF target(QPointF((width() - box.width()) / 2, (height() - box.height()) / 2), box);
    const QImage frame = m_player->currentFrame();
    if (!frame.isNull())
        painter.drawImage(target, frame);
}
