#pragma once

#include <QColor>
#include <QPointF>
#include <QRgb>
#include <QSizeF>
#include <optional>

// What a page-curl paint does at a progress: nothing (no area, or the page has left), the flat page, or a curl.
enum class CurlStage { Nothing, Flat, Curled };

// The cylinder a page curls around in one frame, and what the mesh and its effects share of it. Lengths are in
// the page's logical pixels. A page point's along-coordinate is its dot product with the axis, its
// across-coordinate the one with the normal.
struct CurlFrame {
    QSizeF size;
    double progress = 0; // t in [0, 2]: 0 a flat page, 2 a page turned fully away
    double half = 0; // h = t / 2
    double lift = 0; // λ, largest at mid-turn
    bool rightToLeft = false;
    QPointF axis; // u: from the spine towards the free edge
    QPointF normal; // v
    double farEdge = 0; // m1, the largest along-coordinate of a corner
    double extent = 0; // D, the page's extent along the axis
    double radius = 0; // R
    double fold = 0; // X, the along-coordinate where the sheet leaves the page
    bool depthCue = false;
    double viewerDistance = 0; // Z0
    double decay = 0; // M, how fast the sheet settles past the cylinder
    double liftFactor = 0; // k
    QRgb paper = 0;
    QRgb shadow = 0;

    // The page point at an across- and an along-coordinate.
    QPointF point(double across, double along) const { return along * axis + across * normal; }
    double along(QPointF p) const { return p.x() * axis.x() + p.y() * axis.y(); }
    double across(QPointF p) const { return p.x() * normal.x() + p.y() * normal.y(); }
    // The shadow colour has any alpha: shadows, highlights and the depth cue are drawn.
    bool hasShadow() const { return qAlpha(shadow) / 255.0 > 0.001; }
    // The shadow colour with its alpha times k, clamped to [0, 1].
    QColor shadowAt(double k) const;
};

// t clamped to [0, 2] (a backward turn passes 2 minus its forward progress).
double clampCurlProgress(double progress);
CurlStage curlStage(QSizeF size, double clampedProgress);
// The frame of a curl; none unless the stage is Curled and the page has an extent along the axis.
std::optional<CurlFrame> curlFrame(
    QSizeF size, double progress, double angle, bool rightToLeft, QRgb paper, QRgb shadow);
