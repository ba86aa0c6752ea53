#pragma once

#include <QImage>
#include <QImageWriter>
#include <QString>

namespace galleryPng {

// Writes a gallery picture as PNG at zlib's fastest level: at the default level compressing took a third of the
// gallery's time, and the pictures are looked at, not shipped.
inline bool save(const QImage &image, const QString &path)
{
    QImageWriter writer(path, "PNG");
    writer.setQuality(80); // Qt maps quality 80 to compression level 1
    return writer.write(image);
}

} // namespace galleryPng
