/*
 * Draws one moment of a page curling over, as a stack of shadows, meshes and lines. The helpers
 * for curl effects work out where each part lies and how strong it is; the code here turns their
 * results into painter calls and fixes the order. paint settles the stages without a curl first,
 * then builds one frame and one mesh that the effect methods share. Bands end in fillBand and
 * lines in strokeLine, and both choose between a blurred shape and direct drawing. Nothing is kept
 * from one paint to the next but the inputs.
 */
#include "app/widgets/reader/curl_painter.h"

#include "app/utils/raster/blurred_shape.h"
#include "app/utils/raster/long_line.h"
#include "app/utils/raster/mesh_rasterizer.h"
#include "app/utils/reader/curl_effects.h"
#include "app/utils/reader/curl_mesh.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <cmath>

CurlPainter::CurlPainter(Inputs inputs)
    : m_inputs(std::move(inputs))
{
}

// Images are compared by cache key, which is cheap: copies of one image share the key, while an
// image made anew counts as changed even with equal pixels. An input that paint comes to depend on
// must be compared here too, or a change to it would leave the old picture standing.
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
    // Clamped once, so that the choice of stage and the frame work from the same value.
    const double progress = clampCurlProgress(m_inputs.progress);
    switch (curlStage(size, progress)) {
    case CurlStage::Nothing:
        return;
    case CurlStage::Flat:
        painter.save();
        // The capture is scaled to the page's logical size, for example 800 pixels onto a page 400
        // wide, so it needs smooth scaling.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), size), m_inputs.front);
        painter.restore();
        return;
    case CurlStage::Curled:
        break;
    }
    const std::optional<CurlFrame> frame
        = curlFrame(size, progress, m_inputs.angle, m_inputs.rightToLeft, m_inputs.paper, m_inputs.shadow);
    // Without a frame nothing is drawn. The painter's state has not been saved yet, so there is
    // nothing to restore.
    if (!frame)
        return;
    const CurlMesh mesh = buildCurlMesh(*frame, m_inputs.pixelRatio, m_inputs.back.size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // First of all, as this shadow falls on what lies beneath the sheet; the sheet is then painted
    // over it.
    paintCastShadow(painter, *frame);
    if (!mesh.front.empty()) {
        MeshRasterizer::paint(painter, mergedFront(mesh, m_inputs.pixelRatio),
            {MeshRasterizer::Shading::Modulate, MeshRasterizer::Composite::SourceOver, m_inputs.front, 0xFFFFFFFF});
    }
    // The highlight and the edge shadow lie on the front, so they follow it. They come before the
    // back, which covers them where the sheet has folded over.
    paintCylinderFrontHighlight(painter, *frame);
    paintFlipEdgeShadow(painter, *frame);
    // The plain paper goes down first, because the ghost of the back's picture is blended with it;
    // the cut edge then lies on both.
    if (!mesh.back.empty()) {
        MeshRasterizer::paint(painter, mesh.back,
            {MeshRasterizer::Shading::VertexColour, MeshRasterizer::Composite::SourceOver, {}, m_inputs.paper});
        paintBackGhost(painter, *frame, mesh);
        paintFlipCutEdge(painter, *frame);
    }
    // The crease and the thickness edge come last and outside the check on the back, so they are
    // drawn over either side, even when the back's mesh is empty.
    paintCreaseShade(painter, *frame);
    paintThicknessEdge(painter, *frame);
    painter.restore();
}

void CurlPainter::paintCastShadow(QPainter &painter, const CurlFrame &frame) const
{
    // Each band is laid over the one before, in the order the helper gives; an empty result draws
    // nothing.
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
    // The last argument tells the helper whether there is a picture for the back at all. No ghost
    // leaves the back as plain paper.
    const std::optional<CurlGhost> ghost = curlBackGhost(frame, mesh.back, !m_inputs.back.isNull());
    if (!ghost)
        return;
    // As a layer of the ghost alone, laid on the sheet with the blend mode at the ghost's opacity: each triangle
    // is blended straight onto the sheet (the triangles do not overlap), or through a layer when the painter
    // cannot be drawn on directly.
    const QRgb opacity = qRgba(255, 255, 255, qRound(ghost->opacity * 255));
    // The modulating colour is white with the ghost's opacity as its alpha, so it weakens the
    // picture without tinting it: an opacity of 0.5 becomes 128. Screen can only lighten the paper
    // and Multiply only darken it.
    MeshRasterizer::paint(painter, mesh.ghost,
        {MeshRasterizer::Shading::Modulate,
            ghost->screen ? MeshRasterizer::Composite::Screen : MeshRasterizer::Composite::Multiply, m_inputs.back,
            opacity},
        ghost->box);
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
    if (band.blur > 0) {
        QLinearGradient gradient(band.gradient.p1(), band.gradient.p2());
        gradient.setStops(band.stops);
        QPainterPath shape;
        shape.addPolygon(band.quad);
        // addPolygon leaves the outline open, so its last side is closed here.
        shape.closeSubpath();
        // The angle is the direction in which the gradient runs: 0 for one running right, a
        // quarter turn for one running down. strokeLine passes the direction of its line instead.
        paintBlurredShape(painter, shape, gradient, band.blur, std::atan2(band.gradient.dy(), band.gradient.dx()));
        return;
    }
    // Unblurred bands fade to nothing at their ends, and their sides lie outside the page: drawn as shaded
    // triangles they need no edge smoothing.
    MeshRasterizer::paint(painter, curlBandMesh(band),
        {MeshRasterizer::Shading::VertexColour, MeshRasterizer::Composite::SourceOver, {}, 0x00000000});
}

void CurlPainter::strokeLine(QPainter &painter, const CurlStroke &stroke)
{
    const QPen pen(stroke.colour, stroke.width, Qt::SolidLine, Qt::RoundCap);
    if (stroke.blur > 0) {
        QPainterPath line;
        line.moveTo(stroke.line.p1());
        line.lineTo(stroke.line.p2());
        // The blur takes a filled shape, so the line is first turned into its outline, with the
        // pen's width and round caps.
        QPainterPathStroker stroker(pen);
        paintBlurredShape(painter, stroker.createStroke(line), stroke.colour, stroke.blur,
            std::atan2(stroke.line.dy(), stroke.line.dx()));
        return;
    }
    // The pen stays set on the painter afterwards; the restore at the end of paint undoes it.
    painter.setPen(pen);
    drawLongLine(painter, stroke.line);
}
