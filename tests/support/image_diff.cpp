/*
 * Compares two pictures pixel by pixel and puts the result into words. Both are first converted to
 * one pixel format, so the way each was stored does not count as a difference.
 */
#include "tests/support/image_diff.h"

#include <algorithm>
#include <cstdlib>

ImageDiff diffImages(const QImage &a, const QImage &b, int limit)
{
    ImageDiff diff;
    // Sizes that differ end the comparison here, with every other field at its default.
    if (a.size() != b.size())
        return diff;
    diff.sameSize = true;
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            int most = 0;
            for (int shift = 0; shift < 32; shift += 8)
                most = std::max(most, std::abs(int((l[x] >> shift) & 0xFF) - int((r[x] >> shift) & 0xFF)));
            // Strictly greater, so among equal differences the first pixel in row order is kept.
            if (most > diff.largest) {
                diff.largest = most;
                diff.where = QPoint(x, y);
            }
            // Channel differences of 3, 0, 7 and 0 with a limit of 2 give 7 and count one pixel,
            // not two.
            diff.pixelsOverLimit += most > limit;
        }
    }
    return diff;
}

QString describe(const ImageDiff &diff)
{
    if (!diff.sameSize)
        return QStringLiteral("sizes differ");
    return QStringLiteral("largest %1 at (%2, %3), %4 pixels over the limit")
        .arg(diff.largest)
        .arg(diff.where.x())
        .arg(diff.where.y())
        .arg(diff.pixelsOverLimit);
}
