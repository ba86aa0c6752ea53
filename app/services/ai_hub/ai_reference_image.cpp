/*
 * Turns the bytes of a picked image into a JPEG small enough to upload. prepare drives the rest:
 * it decodes, asks scaledSize for the target, calls resizeCubic only if the size changes, then
 * encodes at falling qualities until the result fits. No state is kept between calls, and each
 * failure is a UserError that starts with the file's name.
 */
#include "app/services/ai_hub/ai_reference_image.h"

#include "app/utils/errors/user_error.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cmath>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

using namespace Qt::StringLiterals;

namespace aiReferenceImage {

// Never enlarges. 4000x3000 becomes 720x540, as 3000 * 720 / 4000 = 540. The lower clamp matters
// for very thin images: 5000x2 gives 0.288, which rounds to 0 and is raised to 1.
QSize scaledSize(QSize size)
{
    const int width = size.width();
    const int height = size.height();
    if (width <= kMaxSide && height <= kMaxSide)
        return size;
    const int longer = std::max(width, height);
    const auto other = [longer](int side) {
        return std::clamp(int(std::lround(double(side) * kMaxSide / longer)), 1, kMaxSide);
    };
    if (width < height)
        return {other(width), kMaxSide};
    return {kMaxSide, other(height)};
}

QImage resizeCubic(const QImage &image, QSize target)
{
    // The resizer is told 3 channels, so the pixels must be RGB888 first; alpha is dropped. The
    // real row strides are passed because QImage pads rows to 4 bytes: 5 pixels take 16 bytes, not
    // 15.
    const QImage source = image.convertToFormat(QImage::Format_RGB888);
    QImage scaled(target, QImage::Format_RGB888);
    stbir_resize_uint8_generic(source.constBits(), source.width(), source.height(), int(source.bytesPerLine()),
        scaled.bits(), scaled.width(), scaled.height(), int(scaled.bytesPerLine()), 3, STBIR_ALPHA_CHANNEL_NONE, 0,
        STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
    return scaled;
}

// The suffix is added even if the image was not scaled. ".png" has its dot at 0 and gives
// ".png_720.jpg".
QString uploadName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    return stem + u"_720.jpg"_s;
}

AiImageSourceAsset prepare(const QString &fileName, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw UserError(fileName + u": таңдалған суретті оқу мүмкін болмады"_s);
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw UserError(fileName + u": сурет форматы қолдау көрсетпейді"_s);
    const QSize target = scaledSize(image.size());
    if (target != image.size())
        image = resizeCubic(image, target);
    // Each round encodes the same decoded image into a fresh buffer, so losses do not add up from
    // one quality to the next.
    for (const int quality : kQualities) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (!writer.write(image))
            throw UserError(fileName + u": сурет форматы қолдау көрсетпейді"_s);
        if (jpeg.size() <= kMaxBytes)
            return AiImageSourceAsset {jpeg, uploadName(fileName), u"image/jpeg"_s};
    }
    throw UserError(fileName + u": сығымдалғаннан кейін де сурет 15MB-тан асты"_s);
}

} // namespace aiReferenceImage
