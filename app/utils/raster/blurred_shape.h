#pragma once

class QBrush;
class QPainter;
class QPainterPath;

// Fills `shape` (in the painter's logical coordinates) with `brush` through the shape's coverage blurred by a
// Gaussian of `sigma` logical pixels: a normal blur mask, so a gradient keeps its colours and only the edges of
// the shape soften. Large sigmas are blurred at a reduced resolution (at least 2 pixels per sigma) and scaled back
// smoothly, which keeps the cost bounded and differs from the full-size blur by well under one step of 8 bits.
// The blur is worked on a grid turned by `angle` (radians): a long shape at that angle (a tilted line) then costs
// its own area rather than that of its upright bounds.
void paintBlurredShape(
    QPainter &painter, const QPainterPath &shape, const QBrush &brush, double sigma, double angle = 0);
