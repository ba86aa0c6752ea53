/*
 * Saves the whole bookshelf list as one PNG picture, although only one viewport of it can be
 * captured at a time. The coroutine asks for gallery permission, scrolls the target stop by stop
 * and captures each one, then hands the captures to a worker for stitching and encoding and passes
 * the bytes to the backend. Once permission is given, failures are thrown and become a message in
 * one catch. The controller can close during a wait, so its members are touched again only after a
 * check.
 */
#include "app/controllers/bookshelf/bookshelf_controller.h"
#include "app/controllers/bookshelf/bookshelf_texts.h"
#include "app/controllers/bookshelf/shelf_capture_target.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/raster/scroll_capture_stitch.h"
#include "engine/thread_hand_off.h"

#include <QBuffer>
#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// `png` holds bytes only when `failure` is None; with another value it is empty.
struct EncodedShelf {
    ScrollStitchFailure failure = ScrollStitchFailure::None;
    QByteArray png;
};

// Stitching and encoding a tall picture takes longer than a frame, so it runs on a worker.
EncodedShelf stitchAndEncode(const QList<ScrollCapture> &captures, double contentHeight, double ratio)
{
    const ScrollStitchResult stitched = stitchScrollCaptures(captures, contentHeight, ratio);
    if (stitched.failure != ScrollStitchFailure::None)
        return {stitched.failure, {}};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An encoder failure is folded into NoFrame, which the caller reports as a failed capture.
    if (!stitched.image.save(&buffer, "PNG"))
        return {ScrollStitchFailure::NoFrame, {}};
    return {ScrollStitchFailure::None, png};
}

} // namespace

QCoro::Task<> BookshelfController::saveBookshelfScreenshot(std::shared_ptr<ShelfCaptureTarget> target)
{
    if (m_isExporting || m_disposed)
        co_return;
    if (m_books.isEmpty()) {
        say({BookshelfMessage::Kind::Error, BookshelfTexts::exportNoBooks});
        co_return;
    }
    QPointer self = this;
    const std::shared_ptr<BookshelfBackend> backend = m_backend;
    // Set before the first wait, so that a second call made meanwhile ends at the check above.
    setExporting(true);
    const double startOffset = target->isAttached() ? target->offset() : 0;
    try {
        QCoro::Task<bool> asking = backend->ensureGalleryPermission();
        const bool granted = co_await std::move(asking);
        // `self` comes first: m_disposed is a member and cannot be read once the controller is
        // destroyed.
        if (!self || m_disposed)
            co_return;
        if (!granted) {
            say({BookshelfMessage::Kind::Error, BookshelfTexts::exportPermissionDenied});
        } else {
            if (!target->isAttached())
                throw UserError(BookshelfTexts::exportListNotReady);
            target->jumpTo(0);
            co_await m_clock.delay(kCaptureSettle);
            QCoro::Task<> settled = target->frameEnd();
            co_await std::move(settled);
            if (!self || m_disposed)
                co_return;
            if (!target->hasBoundary())
                throw UserError(BookshelfTexts::exportNoArea);
            const double viewport = target->viewportHeight();
            // With a viewport of 800 and a maxOffset of 1500 the content is 2300 high. A negative
            // maxOffset counts as 0, which leaves a single viewport.
            const double maxOffset = std::max(0.0, target->maxOffset());
            // A viewport of no height has nothing to capture and would never advance.
            if (!(viewport > 0))
                throw UserError(BookshelfTexts::exportCaptureFailed);
            const double contentHeight = maxOffset + viewport;
            const double ratio = scrollCaptureRatio(target->devicePixelRatio(), target->viewportWidth(), contentHeight);
            QList<ScrollCapture> captures;
            for (const double offset : scrollCaptureOffsets(viewport, maxOffset)) {
                // The settle delay and the end of the frame come before the capture, so that the
                // picture shows the new position and not the previous one.
                target->jumpTo(offset);
                co_await m_clock.delay(kCaptureSettle);
                QCoro::Task<> frame = target->frameEnd();
                co_await std::move(frame);
                if (!self || m_disposed)
                    co_return;
                captures.append({offset, target->capture(ratio)});
            }
            // The lambda holds its own copies, so the worker reads nothing from the controller or
            // the target.
            QCoro::Task<EncodedShelf> encoding = threadHandOff::run(
                [captures, contentHeight, ratio] { return stitchAndEncode(captures, contentHeight, ratio); });
            const EncodedShelf encoded = co_await encoding;
            if (!self || m_disposed)
                co_return; // the shelf closed while the picture was encoded
            if (encoded.failure == ScrollStitchFailure::TooLarge)
                throw UserError(BookshelfTexts::exportTooLarge);
            if (encoded.failure != ScrollStitchFailure::None)
                throw UserError(BookshelfTexts::exportCaptureFailed);
            QCoro::Task<bool> saving
                = backend->savePng(encoded.png, u"bookshelf_"_s + QString::number(m_clock.nowUtcMs()));
            const bool saved = co_await std::move(saving);
            // Nothing has checked the controller since the wait, so the result is read through the
            // local `backend`; only the messages depend on the shelf still being open.
            if (!saved) {
                const QString reason = backend->lastSaveError().value_or(QString());
                throw UserError(BookshelfTexts::exportSaveFailed + (reason.isEmpty() ? QString() : u": "_s + reason));
            }
            if (self && !m_disposed)
                say({BookshelfMessage::Kind::Success, backend->saveSuccessMessage(BookshelfTexts::exportSaved)});
        }
    } catch (const std::exception &error) {
        if (self && !m_disposed) {
            const auto *userError = dynamic_cast<const UserError *>(&error);
            say({BookshelfMessage::Kind::Error,
                BookshelfTexts::exportFailedPrefix
                    + (userError ? userError->message() : QString::fromUtf8(error.what()))});
        }
    }
    if (!self || m_disposed)
        co_return;
    // Success, refusal and failure all arrive here. The list may have become shorter: a start of
    // 900 with a maxOffset of 600 goes back to 600. The inner max keeps the upper bound from
    // falling below 0, which std::clamp does not allow.
    if (target->isAttached())
        target->jumpTo(std::clamp(startOffset, 0.0, std::max(0.0, target->maxOffset())));
    setExporting(false);
}
