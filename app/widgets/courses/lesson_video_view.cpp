/*
 * Paints the player's current frame on a black rounded box, with a ring and an error panel as
 * child widgets above it. Each change the player reports runs showPlayerState, which sets the
 * children's visibility and asks for a repaint; paintEvent then reads the frame from the player
 * again, so no picture is stored here. An error takes precedence over both the ring and the
 * picture.
 */
#include "app/widgets/courses/lesson_video_view.h"

#include "app/controllers/courses/lesson_player_texts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

LessonVideoView::LessonVideoView(std::shared_ptr<VideoPlayer> player, double aspectRatio, QWidget *parent)
    : QWidget(parent)
    , m_player(std::move(player))
    , m_aspectRatio(aspectRatio > 0 ? aspectRatio : 16.0 / 9.0)
    , m_ring(new BusyRing(Qt::white, 3, this))
    , m_errorView(new QWidget(this))
    , m_errorText(new QLabel)
{
    setObjectName(u"lesson-video-view"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_errorView->setObjectName(u"lesson-video-error"_s);
    auto *layout = new QVBoxLayout(m_errorView);
    layout->setAlignment(Qt::AlignCenter);
    auto *icon = new MaterialIcon(MaterialIcons::errorOutline, 36, QColor(0xEF, 0x9A, 0x9A));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel *title = ScriptTexts::label(nullptr, LessonPlayerTexts::videoFailed, 1.0, true);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"color: white;"_s);
    layout->addWidget(title);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setStyleSheet(u"color: rgba(255, 255, 255, 190);"_s);
    layout->addWidget(m_errorText);
    if (m_player) {
        // The callback holds only a weak pointer, so a call that comes after the view is gone does
        // nothing.
        QPointer<LessonVideoView> self = this;
        m_changes = m_player->onChanged([self] {
            if (self)
                self->showPlayerState();
        });
    }
    // Shows the state the player is already in, without waiting for its first change.
    showPlayerState();
}

void LessonVideoView::showPlayerState()
{
    const QString error = m_player ? m_player->errorText() : QString();
    m_errorView->setVisible(!error.isEmpty());
    m_errorText->setText(error);
    m_ring->setVisible(showsPlaceholder());
    update();
}

int LessonVideoView::heightForWidth(int width) const
{
    // The fraction is cut off; at 16:9 a width of 480 gives 270.
    return int(width / m_aspectRatio);
}

QSize LessonVideoView::sizeHint() const
{
    return {480, heightForWidth(480)};
}

bool LessonVideoView::showsPlaceholder() const
{
    return !m_player || (m_player->currentFrame().isNull() && m_player->errorText().isEmpty());
}

void LessonVideoView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_ring->setGeometry(QRect(QPoint(0, 0), QSize(36, 36)).translated(rect().center() - QPoint(18, 18)));
    m_errorView->setGeometry(rect());
}

void LessonVideoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect(), kCornerRadius, kCornerRadius);
    // Set before the fill, so the black box and the picture both get the rounded corners.
    painter.setClipPath(clip);
    painter.fillRect(rect(), Qt::black);
    if (!m_player)
        return;
    // Leaves the box black behind the error text, even if a last frame is still there.
    if (!m_player->errorText().isEmpty())
        return;
    const QImage frame = m_player->currentFrame();
    if (frame.isNull())
        return;
    // Fits the whole frame and centres it: a 640 by 480 frame in a 480 by 270 view becomes 360 by
    // 270, with 60 black pixels on each side.
    const QSize scaled = frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
}
