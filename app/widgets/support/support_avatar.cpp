/*
 * Paints a round picture, or a glyph on a pale disc when there is no picture. The image is loaded
 * through a function-local static on first use and then shared: copying a QImage into a widget
 * does not copy its pixels. Both ways of drawing go through the same circular clip.
 */
#include "app/widgets/support/support_avatar.h"

#include "app/platform/files/asset_bundle.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Read once per process; a missing or broken file gives a null picture, and the icon is drawn instead.
const QImage &agentPicture()
{
    // The null result is kept as well, so a failed load is not tried again by later avatars.
    static const QImage picture = [] {
        try {
            return QImage::fromData(AssetBundle::root().load(SupportAvatar::kAssetKey));
        } catch (const AssetBundle::Error &) {
            return QImage();
        }
    }();
    return picture;
}

} // namespace

SupportAvatar::SupportAvatar(qreal size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_picture(agentPicture())
{
    setObjectName(QStringLiteral("support-avatar"));
    setFixedSize(sizeHint());
}

QSize SupportAvatar::sizeHint() const
{
    const int side = qRound(m_size);
    return {side, side};
}

void SupportAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, m_size, m_size);
    QPainterPath circle;
    circle.addEllipse(box);
    painter.setClipPath(circle);
    if (!m_picture.isNull()) {
        // Cropped to fill: the shorter side spans the circle.
        const QSizeF source = m_picture.size();
        // Taking the larger ratio leaves no gap. At size 48, a 200 by 100 picture gets max(0.24,
        // 0.48) = 0.48 and becomes 96 by 48; centred, it runs from x = -24 to 72, and the clip
        // cuts off both ends.
        const qreal scale = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF shown = source * scale;
        painter.drawImage(QRectF(box.center() - QPointF(shown.width(), shown.height()) / 2, shown), m_picture);
        return;
    }
    painter.fillRect(box, QColor(0xFFDCEFE3));
    QFont font(AppFonts::icons);
    // At size 48 this gives 30 pixels. The lower bound of 1 is needed because Qt rejects a pixel
    // size of zero.
    font.setPixelSize(qMax(1, qRound(m_size * 0.62)));
    painter.setFont(font);
    painter.setPen(QColor(0xFF2F654B));
    painter.drawText(box, Qt::AlignCenter, QString(QChar(MaterialIcons::supportAgent)));
}
