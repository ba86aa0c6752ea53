#pragma once

#include "app/controllers/home/home_screenshot_surface.h"

#include <QPointer>
#include <QScrollArea>
#include <functional>

// The home screenshot's view of a scroll area: its vertical bar is the scroll position, its viewport (with the
// content scrolled into it) the capture area.
class HomeScrollCaptureSurface : public HomeScreenshotSurface {
public:
    // captureRoot holds the area and draws what lies behind it (the backdrop under the glass).
    HomeScrollCaptureSurface(QScrollArea *area, QWidget *captureRoot, std::function<QCoro::Task<>()> frameEnd);

    bool hasScrollPosition() const override;
    double scrollOffset() const override;
    double maxScrollExtent() const override;
    double viewportExtent() const override;
    void jumpTo(double offset) override;
    double devicePixelRatio() const override;
    bool hasCaptureArea() const override;
    QByteArray capturePng(double ratio) override;
    QCoro::Task<> frameEnd() override;

private:
    QPointer<QScrollArea> m_area;
    QPointer<QWidget> m_root;
    std::function<QCoro::Task<>()> m_frameEnd;
};
