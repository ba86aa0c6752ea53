/*
 * Saves what the reader sees as a PNG: the current page in page-turn mode, otherwise a tall
 * picture stitched from successive screens of the scrolling text. saveWordPageScreenshot holds the
 * busy flag, asks for permission, restores the scroll position and shows the outcome.
 * capturePageImage does the capture and saving, returning the success text or throwing the
 * failure's. Offsets and viewport are in the surface's logical units, while rows of the picture
 * are device pixels, with pageImageRatio converting between them.
 */
#include "app/controllers/book_editing/book_export_controller.h"
#include "app/controllers/home/home_screenshot_surface.h"
#include "app/models/book_editing/book_editing_texts.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/utils/async/clock.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The pause after each jump before a screen is captured.
constexpr std::chrono::milliseconds kPageImageSettle {120};
// Logical units by which neighbouring screens overlap; the repeated rows are cut off again when
// stitching.
constexpr double kPageImageOverlap = 24;

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// A ratio of 1 gives 1.5, 2 stays 2 and 4 gives 3. A value that is not finite is replaced first,
// because clamp would hand NaN straight back.
double BookExportController::pageImageRatio(double devicePixelRatio)
{
    return std::clamp(std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0, 1.5, 3.0);
}

QCoro::Task<> BookExportController::saveWordPageScreenshot(
    HomeScreenshotSurface &surface, bool pageTurnMode, QColor background)
{
    // Also refuses while a PDF or Word export runs. There is no administrator check, unlike in the
    // two document exports.
    if (isAnyExportInProgress())
        co_return;
    m_isSavingPageImage = true;
    changed();
    const std::shared_ptr<bool> alive = m_alive;
    // Taken before anything scrolls, since stitching moves the text. Without a scroll position
    // there is nothing to put back.
    const bool hadPosition = surface.hasScrollPosition();
    const double savedOffset = hadPosition ? surface.scrollOffset() : 0;
    GalleryExportService *const gallery = &m_deps.gallery;
    QCoro::Task<bool> asking = gallery->ensurePermission();
    const bool allowed = co_await std::move(asking);
    if (!*alive)
        co_return;
    if (!allowed) {
        message(BookEditingTexts::pageImagePermissionRefused, true);
    } else {
        try {
            QCoro::Task<QString> capturing = capturePageImage(surface, pageTurnMode, background);
            const QString success = co_await std::move(capturing);
            if (*alive)
                message(success, false);
        } catch (const std::exception &failure) {
            if (*alive)
                message(BookEditingTexts::pageImageSaveError + QString::fromUtf8(failure.what()), true);
        }
    }
    if (!*alive)
        co_return;
    // The position is restored after failures too, while the flag is still set. The extent is read
    // anew because the text's length may have changed during the waits.
    if (hadPosition && surface.hasScrollPosition())
        surface.jumpTo(std::clamp(savedOffset, 0.0, std::max(0.0, surface.maxScrollExtent())));
    m_isSavingPageImage = false;
    changed();
}

QCoro::Task<QString> BookExportController::capturePageImage(
    HomeScreenshotSurface &surface, bool pageTurnMode, QColor background)
{
    const auto fail = [](const QString &text) { throw std::runtime_error(text.toStdString()); };
    const std::shared_ptr<bool> alive = m_alive;
    Clock *const clock = &m_deps.clock;
    GalleryExportService *const gallery = &m_deps.gallery;
    const double ratio = pageImageRatio(surface.devicePixelRatio());
    QByteArray bytes;
    QString success;
    if (pageTurnMode) {
        QCoro::Task<> frame = surface.frameEnd();
        co_await std::move(frame);
        // The flag is tested first, so the surface is not asked once the controller is gone.
        if (!*alive || !surface.hasCaptureArea())
            fail(BookEditingTexts::pageImageNoArea);
        bytes = surface.capturePng(ratio);
        if (bytes.isEmpty())
            fail(BookEditingTexts::pageImageCaptureFailed);
        success = u"Ағымдағы кітап беті "_s + BookEditingTexts::pageImageDownloads + u" сақталды"_s;
    } else {
        if (!surface.hasScrollPosition())
            fail(BookEditingTexts::pageImageNotReady);
        const double viewport = surface.viewportExtent();
        const double maxOffset = std::max(0.0, surface.maxScrollExtent());
        // Written as a negation so that NaN is refused along with zero and negative heights.
        if (!(viewport > 0))
            fail(BookEditingTexts::pageImageNoViewport);
        const double start = std::clamp(surface.scrollOffset(), 0.0, maxOffset);
        const double remaining = std::max(0.0, maxOffset + viewport - start);
        // The rows from the current position to the end of the text, within 1 to 4000. With a
        // viewport of 800, a largest offset of 1000, start 0 and ratio 2, that is (1000 + 800) * 2
        // = 3600.
        const int target = int(std::clamp(std::ceil(remaining * ratio), 1.0, double(kPageImageMaxHeight)));
        // At least 1, so the walk moves on even in a viewport no taller than the overlap. A
        // viewport of 800 gives steps of 776.
        const double step = std::max(1.0, viewport - kPageImageOverlap);
        QCoro::Task<> frame = surface.frameEnd();
        co_await std::move(frame);
        if (!*alive || !surface.hasCaptureArea())
            fail(BookEditingTexts::pageImageNoArea);

        QImage canvas;
        int filled = 0;
        std::optional<double> previous;
        for (int i = 0;; ++i) {
            if (filled >= target)
                break;
            // Past the end the offset is clamped to the last screen, so the bottom of the text is taken too; the
            // repeat check below ends the walk once that screen was taken.
            const double offset = std::clamp(start + i * step, start, maxOffset);
            if (previous && std::abs(offset - *previous) < 0.01)
                break; // the end is reached
            // The order matters: jump, let the text settle, wait for the frame to end, then
            // capture. An earlier capture could still show the previous position.
            surface.jumpTo(offset);
            QCoro::Task<> settling = clock->delay(kPageImageSettle);
            co_await std::move(settling);
            if (!*alive)
                fail(BookEditingTexts::pageImageCaptureFailed);
            QCoro::Task<> painted = surface.frameEnd();
            co_await std::move(painted);
            if (!*alive)
                fail(BookEditingTexts::pageImageCaptureFailed);
            const QByteArray png = surface.capturePng(ratio);
            const QImage shot = png.isEmpty() ? QImage() : QImage::fromData(png, "PNG");
            const std::optional<double> before = previous;
            previous = offset;
            if (shot.isNull())
                continue;
            if (canvas.isNull()) {
                // Checked before allocating: at most 4000 rows of the frame's width.
                if (qint64(shot.width()) * target * 3 > kScrollCanvasMaxBytes)
                    fail(BookEditingTexts::pageImageCaptureFailed);
                canvas = QImage(shot.width(), target, QImage::Format_RGB888);
                if (canvas.isNull())
                    fail(BookEditingTexts::pageImageCaptureFailed);
                canvas.fill(background);
            }
            int skip = 0;
            if (before) {
                const double moved = std::clamp(offset - *before, 0.0, viewport);
                // Rows at the top of this screen that the previous one already showed. A move of
                // 776 in a viewport of 800 skips 24 * 2 = 48 rows; the last move of 224 skips 576
                // * 2 = 1152, leaving 448 of 1600. Together 1600 + 1552 + 448 fill the 3600 rows.
                skip = int(std::lround(std::clamp(viewport - moved, 0.0, viewport) * ratio));
                if (skip >= shot.height())
                    skip = std::max(0, shot.height() - 1);
            }
            const int rows = std::min(shot.height() - skip, target - filled);
            if (rows <= 0)
                continue;
            QPainter painter(&canvas);
            painter.drawImage(QPoint(0, filled), shot, QRect(0, skip, std::min(shot.width(), canvas.width()), rows));
            painter.end();
            filled += rows;
        }
        if (canvas.isNull() || filled <= 0)
            fail(BookEditingTexts::pageImageCaptureFailed);
        // Rows that were never drawn hold only the background, so they are cut off.
        if (filled < canvas.height())
            canvas = canvas.copy(0, 0, canvas.width(), filled);
        bytes = pngOf(canvas);
        const int height = canvas.height();
        // Frees the pixels before the wait for saving; only the PNG bytes are needed from here on.
        canvas = QImage();
        // Below the cap the text gives the real height; at the cap it says that these are the
        // first 4000 pixels.
        success = height < kPageImageMaxHeight
            ? u"Ағымдағы экраннан бастап %1px скриншот "_s.arg(height) + BookEditingTexts::pageImageDownloads
                + u" сақталды"_s
            : u"Ағымдағы экраннан бастап алғашқы %1px скриншот "_s.arg(kPageImageMaxHeight)
                + BookEditingTexts::pageImageDownloads + u" сақталды"_s;
    }
    const QString name = u"word_page_"_s + QString::number(clock->nowUtcMs());
    QCoro::Task<bool> saving = gallery->savePngBytes(bytes, name);
    const bool saved = co_await std::move(saving);
    // The gallery's own error text is added when it has one, and the whole is thrown for
    // saveWordPageScreenshot to show.
    if (!saved) {
        QString text = BookEditingTexts::pageImageDownloads + u" сақтау сәтсіз"_s;
        const QString error = gallery->lastError().value_or(QString());
        if (!error.isEmpty())
            text += u": "_s + error;
        fail(text);
    }
    co_return gallery->saveSuccessMessage(success);
}
