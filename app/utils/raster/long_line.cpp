#include "app/utils/raster/long_line.h"

#include <QLineF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Rows of a strip: short enough that a piece renders in one band, long enough that strips stay few.
constexpr int kStripRows = 64;

} // namespace

void drawLongLine(QPainter &painter, const QLineF &line)
{
    const QTransform toDevice = painter.deviceTransform();
    const QLineF device = toDevice.map(line);
    // A clip of whole device rows needs a transform without rotation; a short line gains nothing.
    if (!painter.testRenderHint(QPainter::Antialiasing) || toDevice.type() > QTransform::TxScale
        || std::abs(device.dy()) < 4 * kStripRows || !std::isfinite(device.dy()) || toDevice.m22() == 0) {
        painter.drawLine(line);
        return;
    }
    // Beyond the pen's reach a piece's round end and smoothed edge touch no row of its strip.
    const double scale = std::max(std::abs(toDevice.m11()), std::abs(toDevice.m22()));
    const double margin = std::max(painter.pen().widthF(), 1.0) * scale + 2;
    const double top = std::min(device.y1(), device.y2()) - margin;
    const double bottom = std::max(device.y1(), device.y2()) + margin;
    for (double from = std::floor(top); from < bottom; from += kStripRows) {
        const double to = from + kStripRows;
        double t0 = (from - margin - device.y1()) / device.dy();
        double t1 = (to + margin - device.y1()) / device.dy();
        if (t0 > t1)
            std::swap(t0, t1);
        t0 = std::max(t0, 0.0);
        t1 = std::min(t1, 1.0);
        if (t0 >= t1)
            continue;
        const QLineF piece(t0 <= 0 ? line.p1() : line.pointAt(t0), t1 >= 1 ? line.p2() : line.pointAt(t1));
        // Mapped back, the strip's edges round to whole device rows: strips neither overlap nor leave a gap.
        const double y = (from - toDevice.dy()) / toDevice.m22();
        const double height = kStripRows / toDevice.m22();
        painter.save();
        painter.setClipRect(QRectF(-1e6, std::min(y, y + height), 2e6, std::abs(height)), Qt::IntersectClip);
        painter.drawLine(piece);
        painter.restore();
    }
}
