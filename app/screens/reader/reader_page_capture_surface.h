#pragma once

#include "app/controllers/home/home_screenshot_surface.h"

#include <QPointer>
#include <QScrollArea>

// The page image's view of the reader: the scrolling list's bar and viewport in scroll mode, the page drawn in
// page mode (no scroll position there). Safe to keep after the widgets are gone.
class ReaderPageCaptureSurface : public HomeScreenshotSurface {
public:
    ReaderPageCaptureSurface(QScrollArea *list, QWidget *page);

    bool hasScrollPosition() const override;
    double scrollOffset() const override;
    double maxScrollExtent() const override;
    double viewportExtent() const override;
    void jumpTo(double offset) override;
    double devicePixelRatio() const override;
    bool hasCaptureArea() const override;
    QByteArray capturePng(double ratio) override;
    // Paints the captured widget now, so the next capture shows the latest offset.
    QCoro::Task<> frameEnd() override;

private:
    QWidget *target() const;

    QPointer<QScrollArea> m_list;
    QPointer<QWidget> m_page;
};
