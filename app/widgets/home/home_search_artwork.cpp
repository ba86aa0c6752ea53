/*
 * Shows either a loaded picture or a painted fallback, depending on whether `m_picture` is set.
 * The constructor resolves the address and starts `load` only for a usable one; the fallback is
 * painted while the load runs. When a picture arrives, `load` crops it, stores it, requests a
 * repaint and then emits `pictureShown`.
 */
#include "app/widgets/home/home_search_artwork.h"

#include "app/controllers/home/home_search_entries.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/app_fonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

namespace {

constexpr qreal kArtworkRadius = 14;

} // namespace

HomeSearchArtwork::HomeSearchArtwork(
    PictureSourceLoader &loader, const std::optional<QString> &imageUrl, char16_t icon, QColor accent, QWidget *parent)
    : QWidget(parent)
    , m_loader(loader)
    , m_icon(icon)
    , m_accent(std::move(accent))
{
    setObjectName(QStringLiteral("search-artwork"));
    AppFonts::ensureRoleSubstitutions();
    setFixedSize(kWidth, kHeight);
    const HomeSearchEntries::ArtworkSource source = HomeSearchEntries::artworkSource(imageUrl);
    if (source.origin == HomeSearchEntries::ArtworkSource::Origin::Fallback)
        return; // an unusable address costs no request
    m_requested = source.address;
    GlobalErrorHandler::startGuarded(load(source.address));
}

// Takes the address by value, so that the coroutine owns its copy while it is suspended.
QCoro::Task<> HomeSearchArtwork::load(QString source)
{
    // The widget may be destroyed during the wait, so no member may be touched after `co_await`
    // until this pointer has been checked.
    QPointer<HomeSearchArtwork> self(this);
    const qreal ratio = devicePixelRatioF();
    QCoro::Task<std::optional<QImage>> loading = m_loader.load(source);
    const std::optional<QImage> image = co_await std::move(loading);
    if (!self || !image || image->isNull())
        co_return; // the fallback stays
    // Kept at the box's device size only, covering it.
    const QSize target(int(std::ceil(kWidth * ratio)), int(std::ceil(kHeight * ratio)));
    // Scales until both sides reach the target, then cuts the excess equally from both ends. At a
    // ratio of 1.5 the target is 117 × 141; a 400 × 200 image becomes 282 × 141, and the crop
    // starts at x = (282 - 117) / 2 = 82.
    QImage scaled = image->scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    scaled = scaled.copy((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2, target.width(),
        target.height());
    scaled.setDevicePixelRatio(ratio);
    m_picture = std::move(scaled);
    update();
    emit pictureShown();
}

void HomeSearchArtwork::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(box, kArtworkRadius, kArtworkRadius);
    painter.setClipPath(clip);
    if (m_picture) {
        painter.drawImage(rect(), *m_picture);
    } else {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        QColor from = m_accent;
        from.setAlphaF(0.92f);
        QColor to = m_accent;
        to.setAlphaF(0.62f);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        painter.fillRect(box, gradient);
        QFont font;
        font.setFamilies(AppFonts::familiesFor(AppFonts::icons));
        font.setPixelSize(30);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, QString(QChar(m_icon)));
    }
    // The clip runs along the middle of the border line, so leaving it on would cut off the outer
    // half of the stroke.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(226, 232, 240), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, kArtworkRadius, kArtworkRadius);
}
