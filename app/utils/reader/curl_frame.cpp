/*
 * Works out the cylinder a page curls around from its size, progress and angle. curlFrame clamps
 * the progress, asks curlStage whether there is a curl at all, and only then derives the axes,
 * radius and fold line from the page's corners. curlStage expects a progress that is already
 * clamped.
 */
#include "app/utils/reader/curl_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

QColor CurlFrame::shadowAt(double k) const
{
    QColor colour = QColor::fromRgba(shadow);
    colour.setAlphaF(float(std::clamp(colour.alphaF() * k, 0.0, 1.0)));
    return colour;
}

double clampCurlProgress(double progress)
{
    // NaN passes through std::clamp unchanged, so curlStage still has to test for it.
    return std::clamp(progress, 0.0, 2.0);
}

CurlStage curlStage(QSizeF size, double clampedProgress)
{
    // A progress that is not a number is treated as a page that has left rather than as a curl of NaN.
    if (!(size.width() > 0) || !(size.height() > 0) || !std::isfinite(clampedProgress) || clampedProgress >= 1.9995)
        return CurlStage::Nothing;
    if (clampedProgress <= 0.0005)
        return CurlStage::Flat;
    return CurlStage::Curled;
}

std::optional<CurlFrame> curlFrame(
    QSizeF size, double progress, double angle, bool rightToLeft, QRgb paper, QRgb shadow)
{
    const double t = clampCurlProgress(progress);
    if (curlStage(size, t) != CurlStage::Curled || !std::isfinite(angle))
        return std::nullopt;
    constexpr double pi = std::numbers::pi;
    CurlFrame frame;
    frame.size = size;
    frame.progress = t;
    frame.half = t / 2;
    frame.lift = std::clamp(std::sin(pi * frame.half), 0.0, 1.0);
    frame.rightToLeft = rightToLeft;
    const double s = rightToLeft ? -1.0 : 1.0;
    frame.axis = QPointF(s * std::cos(angle), std::sin(angle));
    frame.normal = QPointF(-std::sin(angle), s * std::cos(angle));
    const double w = size.width();
    const double h = size.height();
    const double corners[4] = {0.0, frame.along(QPointF(w, 0)), frame.along(QPointF(w, h)), frame.along(QPointF(0, h))};
    frame.farEdge = *std::max_element(std::begin(corners), std::end(corners));
    frame.extent = frame.farEdge - *std::min_element(std::begin(corners), std::end(corners));
    if (!(frame.extent > 0))
        return std::nullopt;
    const double d = frame.extent;
    // The cap holds πR to 0.96tD, so the free edge gets past the cylinder unless the floor of 0.5
    // wins. With D = 400 and t = 1, R is 0.138 × 400 = 55.2.
    frame.radius = std::max(0.5, std::min((0.134 * std::pow(frame.lift, 0.68) + 0.004) * d, 0.96 * t * d / pi));
    // Solved so that the free edge, once wrapped, lies at farEdge - tD: at angle 0 and t = 1 that
    // is 0, the spine.
    frame.fold = (2 * frame.farEdge - t * d - pi * frame.radius) / 2;
    frame.paper = paper;
    frame.shadow = shadow;
    frame.depthCue = frame.hasShadow();
    frame.viewerDistance = 3.1 * std::max(w, h);
    frame.decay = 3.4 * frame.radius + 14;
    frame.liftFactor = 1 - 0.52 * frame.half * frame.half;
    return frame;
}
