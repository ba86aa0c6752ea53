#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class GalleryExportService;
class HomeScreenshotSurface;
class QImage;

// Saves the whole home content as one tall PNG in Downloads: scrolls it a screen at a time, captures each
// screen, stitches the captures and restores the reader's offset. One export at a time. Widget-free.
class HomeScreenshotExport : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSettle {120};
    // The stitched canvas is refused past this many bytes (width x height x 3), before it is allocated.
    static constexpr qint64 kMaxCanvasBytes = 256LL * 1024 * 1024;

    // What the snack bar says.
    struct Outcome {
        QString message;
        bool isError = false;
    };

    HomeScreenshotExport(Clock &clock, GalleryExportService &gallery, std::unique_ptr<HomeScreenshotSurface> surface,
        QObject *parent = nullptr);
    ~HomeScreenshotExport() override;

    bool isSaving() const { return m_saving; }
    HomeScreenshotSurface &surface() const { return *m_surface; }

    // None: an export already runs, or the owner went away meanwhile.
    QCoro::Task<std::optional<Outcome>> save();

    // Draws `capture` onto the canvas at row y, making the white canvas (width of the capture, `height` rows) on
    // first use; false when that canvas would pass the memory bound.
    static bool stitch(QImage &canvas, const QImage &capture, int y, int height, bool firstCapture);

signals:
    void savingChanged();

private:
    QCoro::Task<> settle();
    QCoro::Task<Outcome> capture();

    Clock &m_clock;
    GalleryExportService &m_gallery;
    std::unique_ptr<HomeScreenshotSurface> m_surface;
    bool m_saving = false;
};
