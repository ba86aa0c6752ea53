#pragma once

#include <QImage>
#include <qcoro/qcorotask.h>

// The shelf list as the export sees it: its scrolling and the capture of its scrolled content (the marked repaint
// boundary) as seen in the viewport. The screen implements it over its list; tests fake it without pixels. Sizes
// and offsets are logical pixels.
class ShelfCaptureTarget {
public:
    virtual ~ShelfCaptureTarget() = default;

    // The list is shown and can scroll.
    virtual bool isAttached() const = 0;
    // The marked boundary is there to capture.
    virtual bool hasBoundary() const = 0;
    virtual double offset() const = 0;
    virtual double maxOffset() const = 0;
    virtual double viewportWidth() const = 0;
    virtual double viewportHeight() const = 0;
    virtual double devicePixelRatio() const = 0;
    virtual void jumpTo(double offset) = 0;
    // Completes at the end of the next frame.
    virtual QCoro::Task<> frameEnd() = 0;
    // What the viewport shows of the boundary, at the pixel ratio; null on failure.
    virtual QImage capture(double ratio) = 0;
};
