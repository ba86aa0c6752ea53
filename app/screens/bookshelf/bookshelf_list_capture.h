#pragma once

#include "app/controllers/bookshelf/shelf_capture_target.h"

#include <QPointer>
#include <QScrollArea>

class Clock;

// The shelf's scroll area as the export's capture target: the scrolled content widget is the repaint boundary,
// drawn a viewport at a time into an image at the export's pixel ratio. A list gone meanwhile is not attached.
class BookshelfListCapture : public ShelfCaptureTarget {
public:
    BookshelfListCapture(QScrollArea *area, Clock &clock);

    bool isAttached() const override;
    bool hasBoundary() const override;
    double offset() const override;
    double maxOffset() const override;
    double viewportWidth() const override;
    double viewportHeight() const override;
    double devicePixelRatio() const override;
    void jumpTo(double offset) override;
    QCoro::Task<> frameEnd() override;
    QImage capture(double ratio) override;

private:
    QPointer<QScrollArea> m_area;
    Clock &m_clock;
};
