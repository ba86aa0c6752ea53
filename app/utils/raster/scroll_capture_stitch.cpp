/*
 * Plans the captures of a scrolled list and joins the frames into one tall picture. The offsets
 * say where to scroll and the ratio how large to render; the stitch needs that same ratio, because
 * it turns logical offsets into pixel rows with it. The ratio and the stitch test sizes with the
 * same stitchFits.
 */
#include "app/utils/raster/scroll_capture_stitch.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

bool stitchFits(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && height <= kScrollStitchMaxHeight && width * height * 4 <= kScrollStitchMaxBytes;
}

} // namespace

QList<double> scrollCaptureOffsets(double viewportHeight, double maxOffset)
{
    QList<double> offsets;
    if (!(viewportHeight > 0) || !(maxOffset > 0))
        return {0.0};
    // With a viewport of 400 and a largest offset of 1000 this gives 0, 400 and 800, then 1000;
    // for a largest offset of 800 the strict comparison keeps 800 from appearing twice.
    for (double offset = 0; offset < maxOffset; offset += viewportHeight)
        offsets.append(offset);
    offsets.append(maxOffset);
    return offsets;
}

double scrollCaptureRatio(double devicePixelRatio, double width, double contentHeight)
{
    if (!(width > 0) || !(contentHeight > 0))
        return 0;
    double ratio = std::clamp(std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0, 1.0, 3.0);
    ratio = std::min(ratio, kScrollStitchMaxHeight / contentHeight);
    // Bytes grow with the square of the ratio, hence the root: a list of 1000 by 20000 is held to
    // about 1.64 by its height, where memory would allow about 1.83.
    ratio = std::min(ratio, std::sqrt(double(kScrollStitchMaxBytes / 4) / (width * contentHeight)));
    // Rounding up the pixel sizes may still overshoot by a row or a column.
    while (ratio > 0 && !stitchFits(qint64(std::ceil(width * ratio)), qint64(std::ceil(contentHeight * ratio))))
        ratio *= 0.999;
    return ratio;
}

ScrollStitchResult stitchScrollCaptures(const QList<ScrollCapture> &captures, double contentHeight, double ratio)
{
    const auto first = std::find_if(
        captures.begin(), captures.end(), [](const ScrollCapture &capture) { return !capture.frame.isNull(); });
    if (first == captures.end())
        return {{}, ScrollStitchFailure::NoFrame};
    const qint64 width = first->frame.width();
    const qint64 height = std::max<qint64>(1, qint64(std::ceil(std::max(0.0, contentHeight) * ratio)));
    if (!stitchFits(width, height))
        return {{}, ScrollStitchFailure::TooLarge};
    QImage picture(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    int bottom = 0;
    {
        // The block ends the painter before the picture is copied or returned.
        QPainter painter(&picture);
        for (const ScrollCapture &capture : captures) {
            if (capture.frame.isNull())
                continue;
            const int top = int(std::lround(capture.offset * ratio));
            painter.drawImage(QPoint(0, top), capture.frame);
            bottom = std::max(bottom, top + capture.frame.height());
        }
    }
    if (bottom > 0 && bottom < picture.height())
        picture = picture.copy(0, 0, picture.width(), bottom);
    return {picture, ScrollStitchFailure::None};
}
