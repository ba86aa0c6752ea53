#pragma once

#include "app/models/ai_hub/ai_image_source_asset.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// One reference image of the image mode made ready for upload: decoded, scaled with cubic interpolation so that
// its longer side is at most 720, and encoded as JPEG at the first quality of the ladder that fits 15 MiB.
// Pure and thread-safe: the hub runs it on a worker.
namespace aiReferenceImage {

constexpr int kMaxSide = 720;
constexpr qint64 kMaxBytes = 15LL * 1024 * 1024;
constexpr int kQualities[] = {86, 78, 70, 62, 54, 46, 38};

// The size an image of `size` is scaled to.
QSize scaledSize(QSize size);
// The image scaled to `target` with stb's Catmull-Rom filter (RGB).
QImage resizeCubic(const QImage &image, QSize target);
// "photo.png" gives "photo_720.jpg"; a name whose only dot leads keeps it whole.
QString uploadName(const QString &fileName);
// Throws UserError("<name>: ...") for missing bytes, an unreadable format or a result over 15 MiB.
AiImageSourceAsset prepare(const QString &fileName, const QByteArray &bytes);

} // namespace aiReferenceImage
