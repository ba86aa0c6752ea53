#pragma once

#include "app/utils/raster/mesh_rasterizer.h"
#include "app/utils/reader/curl_frame.h"

#include <QColor>
#include <QGradientStops>
#include <QLineF>
#include <QPolygonF>
#include <optional>
#include <span>
#include <vector>

// The shadows and highlights that make a curled sheet read as paper, as shapes for a painter to draw. Each
// function answers none (or nothing) when its effect is skipped for the frame.

// The across-coordinates of the line at `along` that lie inside the page grown by `margin` on every side.
struct CurlSpan {
    double first = 0;
    double last = 0;
    double middle() const { return (first + last) / 2; }
};

// Where the page's free edge lies once the sheet has flipped over it, and how far past the cylinder it has gone.
struct CurlFreeEdge {
    QPointF end1;
    QPointF end2;
    double depth = 0;
};

// A quadrilateral filled with a linear gradient, blurred when `blur` (a sigma) is above 0.
struct CurlBand {
    QPolygonF quad;
    QLineF gradient;
    QGradientStops stops;
    double blur = 0;
};

// A round-capped line, blurred when `blur` is above 0.
struct CurlStroke {
    QLineF line;
    QColor colour;
    double width = 0;
    double blur = 0;
};

// The layer that shows the page beneath faintly through the back of the sheet.
struct CurlGhost {
    QRectF box;
    // Screen on dark paper (it would vanish when multiplied), multiply otherwise.
    bool screen = false;
    double opacity = 0;
};

std::optional<CurlSpan> lineSegmentRangeInPage(const CurlFrame &frame, double along, double margin);
std::optional<CurlFreeEdge> resolveFlipFreeEdge(const CurlFrame &frame, double fold, double radius);

// Under the sheet: a soft band, then a blurred contact band along the curl's outer line.
std::vector<CurlBand> curlCastShadow(const CurlFrame &frame);
std::optional<CurlBand> curlCylinderFrontHighlight(const CurlFrame &frame);
// A wide soft line, then a narrow one, under the flipped free edge.
std::vector<CurlStroke> curlFlipEdgeShadow(const CurlFrame &frame);
std::optional<CurlGhost> curlBackGhost(const CurlFrame &frame, std::span<const MeshVertex> back, bool hasBackImage);
std::optional<CurlStroke> curlFlipCutEdge(const CurlFrame &frame);
std::optional<CurlBand> curlCreaseShade(const CurlFrame &frame);
// The blurred shadow line (only with a shadow colour), then the plain paper edge.
std::vector<CurlStroke> curlThicknessEdge(const CurlFrame &frame);

// A band as triangles whose corner colours are its gradient's stops: a linear gradient along the band is linear
// between two stops, so Gouraud shading draws it exactly. The stops must run from 0 to 1.
std::vector<MeshVertex> curlBandMesh(const CurlBand &band);
