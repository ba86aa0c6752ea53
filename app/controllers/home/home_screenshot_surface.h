#pragma once

#include <QByteArray>
#include <qcoro/qcorotask.h>

// What the home screenshot needs of the home content: its scroll position, a way to move it, and a picture of
// the part on screen. The page implements it over its scroll area; tests give a fixture.
class HomeScreenshotSurface {
public:
    virtual ~HomeScreenshotSurface() = default;

    virtual bool hasScrollPosition() const = 0;
    virtual double scrollOffset() const = 0;
    virtual double maxScrollExtent() const = 0;
    virtual double viewportExtent() const = 0;
    virtual void jumpTo(double offset) = 0;
    virtual double devicePixelRatio() const = 0;
    virtual bool hasCaptureArea() const = 0;
    // The capture area as PNG bytes at `ratio` device pixels per point; empty when nothing could be captured.
    virtual QByteArray capturePng(double ratio) = 0;
    // Completes at the end of the next frame.
    virtual QCoro::Task<> frameEnd() = 0;
};
