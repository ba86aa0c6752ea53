/*
 * Scrolls through the surface and joins its captures into one tall PNG. save() admits one run at a
 * time, asks for permission and notes the scroll offset; capture() walks down the content and
 * hands each shot to stitch(), which paints it on a shared canvas. Problems in capture() are
 * thrown and turned into an error outcome by save(), which then restores the offset and clears the
 * saving flag. Scroll offsets are in points and canvas rows in device pixels, linked by a ratio
 * held between 1 and 3.
 */
#include "app/controllers/home/home_screenshot_export.h"

#include "app/controllers/home/home_screenshot_surface.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/home/home_discovery_texts.h"
#include "app/utils/async/clock.h"

#include <QBuffer>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A failure with the text the snack bar shows after its prefix.
class ScreenshotFailure : public std::runtime_error {
public:
    // The base class keeps the bare message while text adds the prefix, so save() must catch this
    // type before std::exception or the prefix would be lost.
    explicit ScreenshotFailure(const QString &message)
        : std::runtime_error(message.toStdString())
        , text(HomeDiscoveryTexts::exceptionPrefix + message)
    {
    }
    QString text;
};

} // namespace

HomeScreenshotExport::HomeScreenshotExport(
    Clock &clock, GalleryExportService &gallery, std::unique_ptr<HomeScreenshotSurface> surface, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_gallery(gallery)
    , m_surface(std::move(surface))
{
}

// Defined here because destroying the unique_ptr needs the complete surface type, which the header
// only declares.
HomeScreenshotExport::~HomeScreenshotExport() = default;

bool HomeScreenshotExport::stitch(QImage &canvas, const QImage &capture, int y, int height, bool firstCapture)
{
    if (canvas.isNull()) {
        // Widened to 64 bits before multiplying, so a tall page cannot overflow int. At 1080
        // pixels wide a row takes 3240 bytes, so 82850 rows pass and 82851 are refused.
        if (qint64(capture.width()) * height * 3 > kMaxCanvasBytes)
            return false;
        canvas = QImage(capture.width(), height, QImage::Format_RGB888);
        // QImage reports a failed allocation as a null image.
        if (canvas.isNull())
            return false;
    }
    // New image memory is not initialised; white covers the rows that no capture reaches.
    if (firstCapture)
        canvas.fill(Qt::white);
    // Later captures paint over the rows they share with earlier ones, which is how the last
    // screen may overlap the one before it.
    QPainter painter(&canvas);
    painter.drawImage(QPoint(0, y), capture);
    return true;
}

QCoro::Task<> HomeScreenshotExport::settle()
{
    QCoro::Task<> waiting = m_clock.delay(kSettle);
    co_await std::move(waiting);
    QCoro::Task<> frame = m_surface->frameEnd();
    co_await std::move(frame);
}

QCoro::Task<std::optional<HomeScreenshotExport::Outcome>> HomeScreenshotExport::save()
{
    if (m_saving)
        co_return std::nullopt;
    // Set before the first wait, so a second call made meanwhile gets no outcome.
    m_saving = true;
    emit savingChanged();
    QPointer self = this;
    HomeScreenshotSurface &surface = *m_surface;
    const bool hadPosition = surface.hasScrollPosition();
    const double savedOffset = hadPosition ? surface.scrollOffset() : 0;

    Outcome outcome;
    QCoro::Task<bool> asking = m_gallery.ensurePermission();
    if (!co_await std::move(asking)) {
        outcome = {HomeDiscoveryTexts::permissionRefused, true};
    } else {
        try {
            QCoro::Task<Outcome> capturing = capture();
            outcome = co_await std::move(capturing);
        } catch (const ScreenshotFailure &failure) {
            outcome = {HomeDiscoveryTexts::saveErrorPrefix + failure.text, true};
        } catch (const std::exception &failure) {
            outcome = {HomeDiscoveryTexts::saveErrorPrefix + QString::fromUtf8(failure.what()), true};
        }
    }
    if (!self)
        co_return std::nullopt;
    // Runs after failure as well as success. The content may have become shorter meanwhile, so the
    // old offset is clamped to the present range.
    if (hadPosition && surface.hasScrollPosition())
        surface.jumpTo(std::clamp(savedOffset, 0.0, std::max(0.0, surface.maxScrollExtent())));
    m_saving = false;
    emit savingChanged();
    co_return outcome;
}

QCoro::Task<HomeScreenshotExport::Outcome> HomeScreenshotExport::capture()
{
    QPointer self = this;
    HomeScreenshotSurface &surface = *m_surface;
    const double deviceRatio = surface.devicePixelRatio();
    if (!surface.hasScrollPosition())
        throw ScreenshotFailure(HomeDiscoveryTexts::contentNotReady);
    // The extents below are measured only after the jump to the top has settled.
    surface.jumpTo(0);
    co_await settle();
    // This text is not shown: save() finds the object gone and returns nothing.
    if (!self)
        throw ScreenshotFailure(HomeDiscoveryTexts::contentNotReady);
    if (!surface.hasCaptureArea())
        throw ScreenshotFailure(HomeDiscoveryTexts::noCaptureArea);
    const double ratio = std::clamp(deviceRatio, 1.0, 3.0);
    const double viewport = surface.viewportExtent();
    // A step of zero would keep the loop over offsets from ending; written this way, the test
    // rejects NaN too.
    if (!(viewport > 0))
        throw ScreenshotFailure(HomeDiscoveryTexts::noViewport);
    const double maxExtent = surface.maxScrollExtent();
    // For an extent of 1500, a viewport of 800 and a ratio of 2 this gives 4600 rows. The targets
    // are 0, 800 and the added 1500, drawn at rows 0, 1600 and 3000.
    const int canvasHeight = std::max(1, int(std::ceil((maxExtent + viewport) * ratio)));

    QImage canvas;
    int bottom = 0;
    // One screen at a time, then the last screen at the end when the steps stopped short of it: stepping alone
    // would leave out the bottom of a page whose height is not a whole number of screens.
    QList<double> targets;
    // The half point absorbs rounding in the sum of steps, and the clamp brings an overshoot back
    // to the end.
    for (double offset = 0; offset <= maxExtent + 0.5; offset += viewport)
        targets += std::clamp(offset, 0.0, std::max(0.0, maxExtent));
    if (targets.last() < maxExtent - 0.5)
        targets += maxExtent;
    for (const double target : targets) {
        surface.jumpTo(target);
        co_await settle();
        if (!self)
            throw ScreenshotFailure(HomeDiscoveryTexts::captureFailed);
        const QByteArray png = surface.capturePng(ratio);
        // A screen that gives no picture is skipped and its rows stay white; the export fails only
        // if none could be drawn.
        if (png.isEmpty())
            continue;
        const QImage shot = QImage::fromData(png, "PNG");
        if (shot.isNull())
            continue;
        const int y = int(std::round(target * ratio));
        if (!stitch(canvas, shot, y, canvasHeight, bottom == 0))
            throw ScreenshotFailure(HomeDiscoveryTexts::captureFailed);
        // The lowest row painted so far; while it is 0 the next shot counts as the first one.
        bottom = std::max(bottom, y + shot.height());
    }
    if (canvas.isNull() || bottom < 1)
        throw ScreenshotFailure(HomeDiscoveryTexts::captureFailed);
    // Cuts off rows below the last capture, as when the final screen was skipped: 4000 painted
    // rows of 4600 leave an image 4000 high.
    if (std::min(bottom, canvas.height()) != canvas.height())
        canvas = canvas.copy(0, 0, canvas.width(), std::min(bottom, canvas.height()));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    canvas.save(&buffer, "PNG");
    canvas = QImage(); // the canvas is freed before the file work
    const QString name = u"home_"_s + QString::number(m_clock.nowUtcMs());
    QCoro::Task<bool> saving = m_gallery.savePngBytes(bytes, name);
    const bool saved = co_await std::move(saving);
    if (saved)
        co_return Outcome {m_gallery.saveSuccessMessage(HomeDiscoveryTexts::saved), false};
    QString message = HomeDiscoveryTexts::saveFailedStart + u' ' + HomeDiscoveryTexts::saveFailedEnd;
    const QString error = m_gallery.lastError().value_or(QString());
    if (!error.isEmpty())
        message += u": "_s + error;
    // A refused save takes the same way out as a failed capture, with the gallery's own error
    // added when it has one.
    throw ScreenshotFailure(message);
}
