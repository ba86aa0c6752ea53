#include "app/widgets/reader/curl_painter.h"

#include "app/utils/raster/blurred_shape.h"
#include "app/utils/raster/device_image.h"
#include "app/utils/raster/mesh_rasterizer.h"
#include "app/utils/reader/curl_effects.h"
#include "app/utils/reader/curl_mesh.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

CurlPainter::CurlPainter(Inputs inputs)
    : m_inputs(std::move(inputs))
{
}

bool CurlPainter::shouldRepaint(const CurlPainter &previous) const
{
    const Inputs &a = m_inputs;
    const Inputs &b = previous.m_inputs;
    return a.front.cacheKey() != b.front.cacheKey() || a.back.cacheKey() != b.back.cacheKey()
        || a.progress != b.progress || a.angle != b.angle || a.rightToLeft != b.rightToLeft || a.paper != b.paper
        || a.shadow != b.shadow || a.pixelRatio != b.pixelRatio;
}

void CurlPainter::paint(QPainter &painter, QSizeF size) const
{
    const double progress = clampCurlProgress(m_inputs.progress);
    switch (curlStage(size, progress)) {
    case CurlStage::Nothing:
        return;
    case CurlStage::Flat:
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), size), m_inputs.front);
        painter.restore();
        return;
    case CurlStage::Curled:
        break;
    }
    const std::optional<CurlFrame> frame
        = curlFrame(size, progress, m_inputs.angle, m_inputs.rightToLeft, m_inputs.paper, m_inputs.shadow);
    if (!frame)
        return;
    const CurlMesh mesh = buildCurlMesh(*frame, m_inputs.pixelRatio, m_inputs.back.size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintCastShadow(painter, *frame);
    if (!mesh.front.empty()) {
        MeshRasterizer::paint(painter, mesh.front,
            {MeshRasterizer::Shading::Modulate, MeshRasterizer::Composite::SourceOver, m_inputs.front, 0xFFFFFFFF});
    }
    paintCylinderFrontHighlight(painter, *frame);
    paintFlipEdgeShadow(painter, *frame);
    if (!mesh.back.empty()) {
        MeshRasterizer::paint(painter, mesh.back,
            {MeshRasterizer::Shading::VertexColour, MeshRasterizer::Composite::SourceOver, {}, m_inputs.paper});
        paintBackGhost(painter, *frame, mesh);
        paintFlipCutEdge(painter, *frame);
    }
    paintCreaseShade(painter, *frame);
    paintThicknessEdge(painter, *frame);
    painter.restore();
}

void CurlPainter::paintCastShadow(QPainter &painter, const CurlFrame &frame) const
{
    for (const CurlBand &band : curlCastShadow(frame))
        fillBand(painter, band);
}

void CurlPainter::paintCylinderFrontHighlight(QPainter &painter, const CurlFrame &frame) const
{
    if (const std::optional<CurlBand> band = curlCylinderFrontHighlight(frame))
        fillBand(painter, *band);
}

void CurlPainter::paintFlipEdgeShadow(QPainter &painter, const CurlFrame &frame) const
{
    for (const CurlStroke &stroke : curlFlipEdgeShadow(frame))
        strokeLine(painter, stroke);
}

void CurlPainter::paintBackGhost(QPainter &painter, const CurlFrame &frame, const CurlMesh &mesh) const
{
    const std::optional<CurlGhost> ghost = curlBackGhost(frame, mesh.back, !m_inputs.back.isNull());
    if (!ghost)
        return;
    const QTransform toDevice = painter.deviceTransform();
    QRect box = toDevice.mapRect(ghost->box).toAlignedRect();
    if (const std::optional<QRect> reach = reachableDeviceRect(painter))
        box &= *reach;
    if (box.isEmpty())
        return;
    // The layer holds the ghost alone (written, not blended, by its triangles) and is then laid on the sheet.
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    MeshRasterizer(layer, toDevice * QTransform::fromTranslate(-box.left(), -box.top()), layer.rect())
        .drawTriangles(mesh.ghost,
            {MeshRasterizer::Shading::Modulate, MeshRasterizer::Composite::Source, m_inputs.back, 0xFFFFFFFF});
    painter.save();
    painter.setCompositionMode(ghost->screen ? QPainter::CompositionMode_Screen : QPainter::CompositionMode_Multiply);
    painter.setOpacity(painter.opacity() * ghost->opacity);
    drawAtDevicePixels(painter, layer, box.topLeft());
    painter.restore();
}

void CurlPainter::paintFlipCutEdge(QPainter &painter, const CurlFrame &frame) const
{
    if (const std::optional<CurlStroke> stroke = curlFlipCutEdge(frame))
        strokeLine(painter, *stroke);
}

void CurlPainter::paintCreaseShade(QPainter &painter, const CurlFrame &frame) const
{
    if (const std::optional<CurlBand> band = curlCreaseShade(frame))
        fillBand(painter, *band);
}

void CurlPainter::paintThicknessEdge(QPainter &painter, const CurlFrame &frame) const
{
    for (const CurlStroke &stroke : curlThicknessEdge(frame))
        strokeLine(painter, stroke);
}

void CurlPainter::fillBand(QPainter &painter, const CurlBand &band)
{
    QLinearGradient gradient(band.gradient.p1(), band.gradient.p2());
    gradient.setStops(band.stops);
    QPainterPath shape;
    shape.addPolygon(band.quad);
    shape.closeSubpath();
    if (band.blur > 0)
        paintBlurredShape(painter, shape, gradient, band.blur);
    else
        painter.fillPath(shape, gradient);
}

void CurlPainter::strokeLine(QPainter &painter, const CurlStroke &stroke)
{
    const QPen pen(stroke.colour, stroke.width, Qt::SolidLine, Qt::RoundCap);
    if (stroke.blur > 0) {
        QPainterPath line;
        line.moveTo(stroke.line.p1());
        line.lineTo(stroke.line.p2());
        QPainterPathStroker stroker(pen);
        paintBlurredShape(painter, stroker.createStroke(line), stroke.colour, stroke.blur);
        return;
    }
    painter.setPen(pen);
    painter.drawLine(stroke.line);
}
