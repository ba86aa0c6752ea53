/*
 * Copies an HTTP body into a PartialFile one piece at a time until an empty piece marks its end.
 * Each read has its own watchdog, so idleLimit bounds the silence between pieces and not the whole
 * copy.
 */
#include "app/services/downloads/body_streamer.h"

#include "app/platform/http/http_error.h"
#include "app/platform/http/http_stream.h"
#include "app/utils/async/clock.h"
#include "app/utils/files/partial_file.h"

QCoro::Task<qint64> BodyStreamer::copy(HttpStream &stream, PartialFile &file, Options options)
{
    for (;;) {
        bool idle = false;
        ClockTimer watchdog;
        if (options.clock && options.idleLimit.count() > 0) {
            watchdog = options.clock->singleShot(options.idleLimit, [&idle, abort = options.abort]() mutable {
                idle = true;
                abort.cancel();
            });
        }
        QByteArray piece;
        try {
            QCoro::Task<QByteArray> reading = stream.read();
            piece = co_await std::move(reading);
        } catch (const OperationCancelled &) {
            // idle tells the watchdog's own cancel from one made outside, which is passed on
            // unchanged.
            if (!idle)
                throw;
            throw HttpError(HttpError::Kind::IdleTimeout,
                QStringLiteral("no data for %1 ms").arg(qint64(options.idleLimit.count())));
        }
        watchdog.cancel();
        if (piece.isEmpty())
            co_return file.size();
        // Tested before the write: with 90 bytes held, 20 arriving and a limit of 100, it throws
        // with 90 still in the file.
        if (options.maxBytes && file.size() + piece.size() > *options.maxBytes)
            throw BodyTooLarge(QStringLiteral("answer larger than %1 bytes").arg(*options.maxBytes).toStdString());
        if (!file.write(piece))
            throw std::runtime_error(file.errorString().toStdString());
        if (options.onPiece)
            options.onPiece(file.size());
    }
}
