/*
 * Works out the shadows, highlights and edge lines of a page curling over a cylinder, as bands and
 * strokes for a caller to draw. Positions are given as a distance along the curl's axis and one
 * across it, and the frame turns them into page points. lineSegmentRangeInPage limits the effects
 * that follow the fold to the page, while resolveFlipFreeEdge places those on the turned-over
 * edge. An effect that is too weak or off the page comes back empty, and curlBandMesh turns a band
 * into coloured triangles.
 */
#include "app/utils/reader/curl_effects.h"

#include "app/utils/raster/argb_mix.h"
#include "app/utils/relative_luminance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

bool lightPaper(const CurlFrame &frame)
{
    return relativeLuminance(QColor::fromRgba(frame.paper)) >= 0.25;
}

// Replaces the colour's own alpha; strengths outside 0..1 are clamped, and 0.5 becomes 128.
QRgb withAlpha(QRgb colour, double alpha)
{
    return qRgba(qRed(colour), qGreen(colour), qBlue(colour), int(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
}

// The paper's own edge colour at a strength: white on light paper, slate on dark paper, laid on the paper.
QColor paperEdge(const CurlFrame &frame, double lightAlpha, double darkAlpha)
{
    const QRgb edge = lightPaper(frame) ? withAlpha(0xFFFFFFFF, lightAlpha) : withAlpha(0xFF94A3B8, darkAlpha);
    return QColor::fromRgba(argbOver(edge, frame.paper));
}

// The band between two along-coordinates over a span, with its gradient running from the first to the second.
CurlBand band(const CurlFrame &frame, const CurlSpan &span, double from, double to, QGradientStops stops)
{
    CurlBand result;
    // The corner order is a contract with curlBandMesh: sides 0 to 3 and 1 to 2 both run from the
    // first along-coordinate to the second.
    result.quad << frame.point(span.first, from) << frame.point(span.last, from) << frame.point(span.last, to)
                << frame.point(span.first, to);
    result.gradient = QLineF(frame.point(span.middle(), from), frame.point(span.middle(), to));
    result.stops = std::move(stops);
    return result;
}

} // namespace

// Clips the line of points along × axis + t × normal to the page grown by the margin, one
// coordinate at a time, and answers the range of t left. On a 400 by 600 page with axis (1, 0),
// normal (0, 1), along 200 and margin 10, x sets no limit and y gives -10 to 610.
std::optional<CurlSpan> lineSegmentRangeInPage(const CurlFrame &frame, double along, double margin)
{
    const double extent = frame.size.width() + frame.size.height();
    double first = -extent;
    double last = extent;
    const auto clip = [&](double origin, double direction, double size) {
        // A line nearly parallel to a side would divide by almost zero. It is either inside for
        // its whole length, or outside, and then the range is emptied; a later clip can only
        // narrow it, so it stays empty.
        if (std::abs(direction) >= 1e-6) {
            const double a = (-margin - origin) / direction;
            const double b = (size + margin - origin) / direction;
            first = std::max(first, std::min(a, b));
            last = std::min(last, std::max(a, b));
        } else if (origin < -margin || origin > size + margin) {
            last = first;
        }
    };
    clip(along * frame.axis.x(), frame.normal.x(), frame.size.width());
    clip(along * frame.axis.y(), frame.normal.y(), frame.size.height());
    if (!(first < last))
        return std::nullopt;
    return CurlSpan {first, last};
}

// Finds where the page's free side lies once folded over. The sheet uses up π × radius on the half
// turn, and what is left of an end is its overrun. With fold 100, radius 20 and a corner at 400
// the overrun is about 237, and the corner lands at about -137, as far behind the fold. There is
// no edge until the deeper end has passed the half turn by more than 1.5.
std::optional<CurlFreeEdge> resolveFlipFreeEdge(const CurlFrame &frame, double fold, double radius)
{
    const double edgeX = frame.rightToLeft ? 0.0 : frame.size.width();
    QPointF top(edgeX, 0);
    QPointF bottom(edgeX, frame.size.height());
    const auto dotW = [&](QPointF p) { return frame.along(p); };
    const auto dotA = [&](QPointF p) { return frame.across(p); };
    const double topOverrun = dotW(top) - fold - std::numbers::pi * radius;
    const double bottomOverrun = dotW(bottom) - fold - std::numbers::pi * radius;
    const double depth = std::max(topOverrun, bottomOverrun);
    if (!(depth > 1.5))
        return std::nullopt;
    if ((topOverrun < 0) != (bottomOverrun < 0)) {
        // Only one end has passed the cylinder: the edge is cut where it crosses.
        const double at = std::clamp(topOverrun / (topOverrun - bottomOverrun), 0.0, 1.0);
        // With overruns of -30 at the top and 90 at the bottom, `at` is 0.25: the crossing lies a
        // quarter of the way down and replaces the top end.
        const QPointF crossing = top + (bottom - top) * at;
        (topOverrun < 0 ? top : bottom) = crossing;
    }
    // Folded over the cylinder, the sheet lies mirrored beyond the fold.
    const auto flipPt = [&](QPointF p) { return frame.point(dotA(p), 2 * fold + std::numbers::pi * radius - dotW(p)); };
    QPointF end1 = flipPt(top);
    QPointF end2 = flipPt(bottom);
    const QPointF along = end2 - end1;
    const double length = std::hypot(along.x(), along.y());
    if (!(length >= 1))
        return std::nullopt;
    // Both ends are moved outwards, further when the whole side has turned over than when it was
    // cut at the crossing. The length check above keeps the division away from zero.
    const double push = topOverrun > 0 && bottomOverrun > 0 ? 10.0 : 2.0;
    end1 -= along / length * push;
    end2 += along / length * push;
    return CurlFreeEdge {end1, end2, depth};
}

// Lays two shadows from the outer line of the curl: a wide faint one, then a narrow dark one with
// a blur. With radius 20, lift 1 and extent 400 they reach 112 and about 32 past that line. Both
// use the span measured at 0.9 × radius, and its margin of 10 carries their ends past the page.
std::vector<CurlBand> curlCastShadow(const CurlFrame &frame)
{
    const double f = std::pow(frame.lift, 0.66);
    if (!frame.hasShadow() || f <= 0.001)
        return {};
    const double r = frame.radius;
    const std::optional<CurlSpan> span = lineSegmentRangeInPage(frame, frame.fold + 0.9 * r, 10);
    if (!span)
        return {};
    const double a0 = frame.fold + r; // the outer line of the curl
    const double width = std::max(2.2 * r, frame.extent * (0.15 * frame.lift + 0.13));
    const double a1 = a0 + r * (0.8 * frame.lift + 0.82);
    std::vector<CurlBand> bands;
    bands.push_back(band(frame, *span, a0, a0 + width,
        {{0, frame.shadowAt(0.32 * f)}, {0.45, frame.shadowAt(0.11 * f)}, {1, frame.shadowAt(0)}}));
    bands.push_back(band(frame, *span, a0, a1,
        {{0, frame.shadowAt(0.88 * f)}, {0.36, frame.shadowAt(0.35 * f)}, {1, frame.shadowAt(0)}}));
    bands.back().blur = 6.5;
    return bands;
}

std::optional<CurlBand> curlCylinderFrontHighlight(const CurlFrame &frame)
{
    const double r = frame.radius;
    if (!frame.hasShadow() || frame.lift <= 0.02 || r < 2)
        return std::nullopt;
    const std::optional<CurlSpan> span = lineSegmentRangeInPage(frame, frame.fold + 0.65 * r, 2);
    if (!span)
        return std::nullopt;
    const double strength = (lightPaper(frame) ? 0.22 : 0.16) * frame.lift;
    // The outer stops are white with zero alpha, so only the alpha changes across the band,
    // peaking just past its middle.
    return band(frame, *span, frame.fold + 0.14 * r, frame.fold + 0.96 * r,
        {{0, QColor::fromRgba(0x00FFFFFF)}, {0.54, QColor::fromRgba(withAlpha(0xFFFFFFFF, strength))},
            {1, QColor::fromRgba(0x00FFFFFF)}});
}

std::vector<CurlStroke> curlFlipEdgeShadow(const CurlFrame &frame)
{
    if (!frame.hasShadow())
        return {};
    const std::optional<CurlFreeEdge> edge = resolveFlipFreeEdge(frame, frame.fold, frame.radius);
    if (!edge)
        return {};
    // The shadow grows over the first 14 units of depth: at depth 7 and full lift k is 0.5, which
    // gives strengths of 0.2 and 0.34.
    const double k = std::clamp(edge->depth / 14, 0.0, 1.0) * std::pow(frame.lift, 0.6);
    if (k <= 0.001)
        return {};
    const QLineF line(edge->end1, edge->end2);
    return {{line, frame.shadowAt(0.4 * k), 0.62 * frame.radius, 10}, {line, frame.shadowAt(0.68 * k), 4.2, 3.2}};
}

// Boxes the vertices of the page's back, grown by 3 on each side and cut to the page. The box
// starts from the first vertex, so the test for an empty mesh must come before it.
std::optional<CurlGhost> curlBackGhost(const CurlFrame &frame, std::span<const MeshVertex> back, bool hasBackImage)
{
    if (!hasBackImage || back.empty())
        return std::nullopt;
    double left = back.front().position.x();
    double top = back.front().position.y();
    double right = left;
    double bottom = top;
    for (const MeshVertex &vertex : back) {
        left = std::min(left, vertex.position.x());
        top = std::min(top, vertex.position.y());
        right = std::max(right, vertex.position.x());
        bottom = std::max(bottom, vertex.position.y());
    }
    const QRectF box = QRectF(QPointF(left - 3, top - 3), QPointF(right + 3, bottom + 3))
                           .intersected(QRectF(QPointF(0, 0), frame.size));
    if (box.isEmpty())
        return std::nullopt;
    return CurlGhost {box, relativeLuminance(QColor::fromRgba(frame.paper)) < 0.35, 0.052 + 0.018 * frame.lift};
}

std::optional<CurlStroke> curlFlipCutEdge(const CurlFrame &frame)
{
    if (!frame.hasShadow())
        return std::nullopt;
    const std::optional<CurlFreeEdge> edge = resolveFlipFreeEdge(frame, frame.fold, frame.radius);
    if (!edge)
        return std::nullopt;
    // Fades in over 16 units of depth: at depth 8 and full lift the edge takes 0.36 of white on
    // light paper, or 0.22 of slate on dark paper.
    const double k = std::clamp(edge->depth / 16, 0.0, 1.0);
    if (k <= 0.02)
        return std::nullopt;
    const double lift = frame.lift;
    return CurlStroke {
        QLineF(edge->end1, edge->end2), paperEdge(frame, (0.24 * lift + 0.48) * k, (0.2 * lift + 0.24) * k), 1.25};
}

std::optional<CurlBand> curlCreaseShade(const CurlFrame &frame)
{
    if (!frame.hasShadow())
        return std::nullopt;
    const std::optional<CurlSpan> span = lineSegmentRangeInPage(frame, frame.fold, 4);
    if (!span)
        return std::nullopt;
    // The band lies before the fold and darkens towards it; an extent of 400 makes it 22 wide.
    CurlBand crease = band(frame, *span, frame.fold - 0.055 * frame.extent, frame.fold,
        {{0, frame.shadowAt(0)}, {1, frame.shadowAt(0.5 * frame.lift)}});
    crease.blur = 4.5;
    return crease;
}

std::vector<CurlStroke> curlThicknessEdge(const CurlFrame &frame)
{
    const double r = frame.radius;
    // A quarter turn uses π/2 × radius of paper but reaches only one radius past the fold. The
    // span is therefore measured at about 31.4 for a radius of 20, while the edge is drawn at 20.
    const std::optional<CurlSpan> span = lineSegmentRangeInPage(frame, frame.fold + std::numbers::pi / 2 * r, 1.5);
    if (!span)
        return {};
    const auto across
        = [&](double along) { return QLineF(frame.point(span->first, along), frame.point(span->last, along)); };
    std::vector<CurlStroke> strokes;
    // The shadow line goes in ahead of the edge line, and without a shadow the edge line is still
    // returned.
    if (frame.hasShadow())
        strokes.push_back({across(frame.fold + 1.05 * r), frame.shadowAt(0.66 * frame.lift), 2.2, 1.4});
    strokes.push_back(
        {across(frame.fold + r), paperEdge(frame, 0.28 * frame.lift + 0.4, 0.24 * frame.lift + 0.28), 2.0});
    return strokes;
}

// Cuts the band into one strip for each pair of neighbouring stops, two triangles each, so three
// stops give 12 vertices. Places come from the quad and the stop positions alone; the band's
// gradient line and blur are not used here. A band without four corners or with fewer than two
// stops gives no vertices.
std::vector<MeshVertex> curlBandMesh(const CurlBand &band)
{
    std::vector<MeshVertex> vertices;
    if (band.quad.size() != 4 || band.stops.size() < 2)
        return vertices;
    vertices.reserve(std::size_t(6 * (band.stops.size() - 1)));
    const auto at = [&](int from, int to, double f) { return band.quad[from] + (band.quad[to] - band.quad[from]) * f; };
    for (qsizetype k = 0; k + 1 < band.stops.size(); ++k) {
        const auto &[f0, c0] = band.stops[k];
        const auto &[f1, c1] = band.stops[k + 1];
        const QPointF a = at(0, 3, f0);
        const QPointF b = at(1, 2, f0);
        const QPointF c = at(1, 2, f1);
        const QPointF d = at(0, 3, f1);
        // The triangles a, b, c and a, c, d share the diagonal; a and b carry the colour of the
        // nearer stop, c and d that of the next.
        vertices.insert(vertices.end(),
            {{a, {}, c0.rgba()}, {b, {}, c0.rgba()}, {c, {}, c1.rgba()}, {a, {}, c0.rgba()}, {c, {}, c1.rgba()},
                {d, {}, c1.rgba()}});
    }
    return vertices;
}
