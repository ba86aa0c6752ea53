/*
 * Draws a song's square artwork, fetches its cover asynchronously and animates changes of its
 * size. display() sets the side, the code and the address, and starts fetch() only when the
 * address is new. The fetched image is kept in m_cover, and paintEvent() draws either that or the
 * fallback icon. m_generation ties each fetch to the address it was started for, so a late answer
 * can't replace a newer cover.
 */
#include "app/widgets/songs/song_artwork.h"

#include "app/platform/desktop/reduce_motion.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/app_fonts.h"
#include "app/widgets/songs/songs_glass.h"
#include "app/widgets/songs/songs_icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <chrono>

namespace {

constexpr qreal kArtworkRadius = 22;
constexpr std::chrono::milliseconds kResizeDuration {260};

} // namespace

SongArtwork::SongArtwork(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(90, 90);
}

void SongArtwork::display(
    SongCoverSource covers, const QString &url, const QString &categoryCode, int side, std::optional<int> fromSide)
{
    setFixedSize(side, side);
    // The square grows when a song starts playing and shrinks when it stops: from the side it had, over 260 ms.
    if (fromSide && *fromSide != side && !ReduceMotion::isEnabled()) {
        // The animation is created once and reused, so valueChanged has a single connection
        // however often the square is resized.
        if (!m_resize) {
            m_resize = new QVariantAnimation(this);
            m_resize->setDuration(int(kResizeDuration.count()));
            m_resize->setEasingCurve(QEasingCurve::OutCubic);
            connect(m_resize, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                const int now = qRound(value.toReal());
                setFixedSize(now, now);
            });
        }
        m_resize->stop();
        m_resize->setStartValue(qreal(*fromSide));
        m_resize->setEndValue(qreal(side));
        // Returns to the old side before anything is painted, so the final size doesn't flash up
        // first. Going from 90 to 170, the ease-out curve is already at 160 after half the time.
        setFixedSize(*fromSide, *fromSide);
        m_resize->start();
    }
    m_code = categoryCode;
    // The same address keeps the cover or the fetch already under way, so repeated calls don't
    // load it again.
    if (url != m_url) {
        m_url = url;
        m_cover = QImage();
        // Raised for an empty address as well, so a cover still on its way can't appear over the
        // fallback.
        ++m_generation;
        // The width asked for is in device pixels, at twice the side: 90 at a scale of 1.5 asks
        // for 270.
        if (!url.isEmpty() && covers)
            GlobalErrorHandler::startGuarded(fetch(std::move(covers), url, int(side * 2 * devicePixelRatioF())));
    }
    update();
}

// Takes its arguments by value, since the coroutine can outlive the caller's variables while it is
// suspended.
QCoro::Task<> SongArtwork::fetch(SongCoverSource covers, QString url, int width)
{
    QPointer self = this;
    const quint64 generation = m_generation;
    const std::optional<QImage> image = co_await covers(url, width);
    // The widget may have been destroyed during the wait, so self is tested before m_generation is
    // read. Without an image the fallback simply stays.
    if (!self || generation != m_generation || !image)
        co_return;
    m_cover = *image;
    update();
}

void SongArtwork::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(box, kArtworkRadius, kArtworkRadius);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor(0x1D, 0x4E, 0xD8));
    gradient.setColorAt(1, QColor(0x0F, 0x76, 0x6E));
    painter.fillPath(clip, gradient);
    painter.save();
    painter.setClipPath(clip);
    if (!m_cover.isNull()) {
        // Cropped to fill the square.
        const QSizeF scaled = QSizeF(m_cover.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 by 100 cover in a box 80 wide is scaled to 160 by 80 and centred, so the clip cuts
        // 40 off each side.
        const QRectF target(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, m_cover);
    } else {
        QFont icons(AppFonts::icons);
        icons.setPixelSize(qRound(width() * 0.42));
        painter.setFont(icons);
        painter.setPen(songsColors::white(0.9));
        painter.drawText(box, Qt::AlignCenter, QString(QChar(songsIcons::album)));
        if (!m_code.isEmpty()) {
            QFont small = font();
            small.setPixelSize(10);
            small.setBold(true);
            painter.setFont(small);
            const QFontMetricsF metrics(small);
            const qreal w = metrics.horizontalAdvance(m_code) + 12;
            // The pill is 16 high and starts 22 above the bottom edge, which leaves 6 below it;
            // the extra 12 in its width gives the text 6 on either side.
            const QRectF badge(box.center().x() - w / 2, box.bottom() - 22, w, 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 150));
            painter.drawRoundedRect(badge, 8, 8);
            painter.setPen(Qt::white);
            painter.drawText(badge, Qt::AlignCenter, m_code);
        }
    }
    // Ends the clip before the border is drawn, as the clip would cut away the outer half of the
    // line.
    painter.restore();
    painter.setPen(QPen(songsColors::white(0.3), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, kArtworkRadius, kArtworkRadius);
}
