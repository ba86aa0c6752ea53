/*
 * Sizes and places one picture inside a box worked out from the widget's width. The height, the
 * size hint and the placement all come from boxFor, so the room asked of the layout and the drawn
 * image agree. A known size gives a box at once; otherwise the box stays empty until the image
 * widget reports its picture, which starts a new layout request and placement.
 */
#include "app/widgets/segments/segment_image_block.h"

#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/segments/segment_media_services.h"

#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

SegmentImageBlock::SegmentImageBlock(
    QStringList candidates, Layout layout, const SegmentMediaServices &services, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
    , m_screenHeight(services.screenHeight)
{
    setObjectName(u"segment-image"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without candidates m_image stays null, and boxFor then returns an empty box even when a size
    // is known.
    if (candidates.isEmpty())
        return;
    m_image = new ResilientNetworkImage(services.pictureLoader(), this);
    m_image->setFit(PictureFit::Contain);
    m_image->setPictureAlignment(Qt::AlignCenter);
    m_image->setCornerRadius(m_layout.cornerRadius);
    m_image->setPlaceholder(new QWidget);
    m_image->setOnFailed([] {});
    // A picture of unknown size takes room only once it is there.
    connect(m_image, &ResilientNetworkImage::pictureShown, this, [this] {
        updateGeometry();
        placeImage();
    });
    // Set last, so that the fit, the handlers and the connection are in place before any picture
    // can be reported.
    m_image->setSources(candidates);
}

QSizeF SegmentImageBlock::displaySize(
    const std::optional<QSizeF> &knownSize, QSizeF picture, qreal columnWidth, qreal screenHeight, qreal factor)
{
    // A known 800 × 600 in a 400 wide column, with screen height 1000 and factor 0.42, has ratios
    // 400 ÷ 800 = 0.5 and 420 ÷ 600 = 0.7; the smaller gives 400 × 300.
    if (knownSize) {
        const qreal w = knownSize->width();
        const qreal h = knownSize->height();
        const qreal limit = factor * screenHeight;
        const qreal byWidth = columnWidth < w ? columnWidth / w : 1;
        const qreal byHeight = limit < h ? limit / h : 1;
        const qreal scale = std::max<qreal>(0, std::min(byWidth, byHeight));
        return {w * scale, h * scale};
    }
    if (picture.isEmpty())
        return {};
    if (picture.width() <= columnWidth)
        return picture;
    // Passing the picture's own height leaves the width as the binding limit: 1000 × 500 in a
    // column of 400 becomes 400 × 200.
    return picture.scaled(QSizeF(std::max<qreal>(0, columnWidth), picture.height()), Qt::KeepAspectRatio);
}

qreal SegmentImageBlock::screenHeight() const
{
    if (m_screenHeight > 0)
        return m_screenHeight;
    const QScreen *shown = screen();
    return shown ? shown->availableGeometry().height() : 900;
}

QSizeF SegmentImageBlock::boxFor(int width) const
{
    if (!m_image)
        return {};
    QSizeF picture;
    if (!m_layout.knownSize) {
        const QImage shown = m_image->shownPicture();
        if (shown.isNull())
            return {};
        // Counts the pixel ratio in: a picture of ratio 2 takes half its pixel width and height.
        picture = shown.deviceIndependentSize();
    }
    return displaySize(m_layout.knownSize, picture, width, screenHeight(), m_layout.maxHeightFactor);
}

int SegmentImageBlock::heightForWidth(int width) const
{
    return qCeil(boxFor(width).height());
}

QSize SegmentImageBlock::sizeHint() const
{
    // The widest possible column, so that in practice only the height limit can shrink a known
    // size.
    const QSizeF natural = boxFor(QWIDGETSIZE_MAX);
    return {qCeil(natural.width()), qCeil(natural.height())};
}

void SegmentImageBlock::resizeEvent(QResizeEvent *)
{
    placeImage();
}

void SegmentImageBlock::placeImage()
{
    if (!m_image)
        return;
    const QSizeF box = boxFor(width());
    const QSize size(qRound(box.width()), qRound(box.height()));
    int x = (width() - size.width()) / 2;
    // Turns leading and trailing into real sides for the layout direction; with neither side set,
    // the centred x above stays.
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), m_layout.alignment);
    if (horizontal & Qt::AlignLeft)
        x = 0;
    else if (horizontal & Qt::AlignRight)
        x = width() - size.width();
    m_image->setGeometry(x, 0, size.width(), size.height());
}
