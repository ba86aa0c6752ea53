/*
 * Streams one GET answer into a ".partial" file and gives it its final name when the byte count is
 * exact. run() first takes the bytes already held, asks for the remainder, lets checkAnswer()
 * judge status and headers, and only then opens the file, so a refused answer leaves earlier bytes
 * untouched. Each body piece is awaited under its own time limit, and the running count of held
 * bytes drives both the progress callback and the final length check.
 */
#include "app/services/speech_models/model_file_transfer.h"

#include "app/platform/http/http_client.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/speech_models/model_background_download_exception.h"
#include "app/services/speech_models/model_file_error.h"
#include "app/services/speech_models/model_file_operations.h"
#include "app/utils/async/clock.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

ModelBackgroundDownloadException httpFailure(const char *code, int status)
{
    return ModelBackgroundDownloadException(QString::fromLatin1(code), QStringLiteral("HTTP %1").arg(status));
}

// The next piece of the body, or HttpError (Kind::Timeout) when none comes within the limit: the request is
// then aborted through its token.
QCoro::Task<QByteArray> readWithin(
    HttpStream &stream, Clock &clock, CancellationToken abort, std::chrono::milliseconds limit)
{
    // Tells a cancel by the time limit from another one: both surface as OperationCancelled, but
    // only the first becomes a time-out.
    auto stalled = std::make_shared<bool>(false);
    const ClockTimer timer = clock.singleShot(limit, [stalled, abort]() mutable {
        *stalled = true;
        abort.cancel();
    });
    try {
        QByteArray piece = co_await stream.read();
        co_return piece;
    } catch (const OperationCancelled &) {
        if (!*stalled)
            throw;
    }
    // Thrown outside the handler; a limit of 60,000 ms reads "60 s" in the message.
    throw HttpError(HttpError::Kind::Timeout, QStringLiteral("no model data for %1 s").arg(limit.count() / 1000));
}

} // namespace

ModelFileTransfer::ModelFileTransfer(HttpClient &client, Clock &clock, QUrl url, HttpHeaders headers, Target target,
    qint64 archiveSize, std::function<void(qint64)> onHeld)
    : m_client(client)
    , m_clock(clock)
    , m_url(std::move(url))
    , m_headers(std::move(headers))
    , m_target(std::move(target))
    , m_archiveSize(archiveSize)
    , m_onHeld(std::move(onHeld))
{
}

// Finds where run() resumes. For a range of 100 bytes, a partial file of 40 gives 40, one of 100
// gives 100 (no request is needed then), and one of 101 gives 0.
qint64 ModelFileTransfer::heldBefore() const
{
    if (!m_target.rangeStart)
        return 0;
    const QFileInfo partial(m_target.path + u".partial"_s);
    const qint64 held = partial.isFile() ? partial.size() : 0;
    return held > m_target.length ? 0 : held; // longer than the range: not ours to trust, start again
}

void ModelFileTransfer::checkAnswer(int status, const HttpHeaders &headers, qint64 held) const
{
    if (status == 401 || status == 403)
        throw httpFailure("auth_required", status);
    if (status == 429)
        throw httpFailure("rate_limited", status);
    if (m_target.rangeStart) {
        const qint64 first = *m_target.rangeStart + held;
        const qint64 last = *m_target.rangeStart + m_target.length - 1;
        // A range starting at 100 with length 50 and 20 bytes held, in an archive of 300, must be
        // answered with "bytes 120-149/300".
        const QByteArray expected = "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
            + QByteArray::number(m_archiveSize);
        const bool rangeAnswered
            = status == 206 && headers.value("Content-Range").value_or(QByteArray()).trimmed().toLower() == expected;
        // A 200 would carry the archive from its first byte, which must not be appended to a
        // range's partial file.
        if (status == 200 || status == 416 || (status == 206 && !rangeAnswered))
            throw ModelBackgroundDownloadException(
                QStringLiteral("range_unsupported"), QStringLiteral("Model server did not return the requested range"));
        if (status != 206)
            throw httpFailure("download_failed", status);
    } else if (status != 200) {
        // A redirect also ends here, since run() has redirects returned.
        throw httpFailure("download_failed", status);
    }
    if (const std::optional<QByteArray> declared = headers.value("Content-Length")) {
        bool ok = false;
        const qint64 length = declared->trimmed().toLongLong(&ok);
        // An absent Content-Length is accepted, because run() counts the bytes anyway; a stated
        // one must equal what is still lacking, 30 in the example above.
        if (!ok || length != m_target.length - held)
            throw ModelBackgroundDownloadException(
                QStringLiteral("size_mismatch"), QStringLiteral("Unexpected model response length"));
    }
}

QCoro::Task<> ModelFileTransfer::run()
{
    const QString partialPath = m_target.path + u".partial"_s;
    qint64 held = heldBefore();
    // An earlier attempt got all bytes but did not reach the rename, so only that step remains.
    if (held == m_target.length) {
        modelFiles::renameOver(partialPath, m_target.path);
        m_onHeld(held);
        co_return;
    }
    m_onHeld(held);

    HttpRequest request("GET", m_url);
    request.headers = m_headers;
    // A compressed body would break the comparison of lengths with archive bytes.
    request.headers.set("Accept-Encoding", "identity");
    if (m_target.rangeStart)
        request.setRange(*m_target.rangeStart + held, *m_target.rangeStart + m_target.length - 1);
    request.redirects = HttpRequest::Redirects::Return; // the credentials go to the primary server only
    const CancellationToken abort;
    request.cancellation = abort;
    // Dropping the stream, as any failure below does, aborts the request.
    const std::unique_ptr<HttpStream> stream
        = co_await openWithin(m_client, m_clock, kFirstByteLimit, std::move(request));
    checkAnswer(stream->status(), stream->headers(), held);

    QFile partial(partialPath);
    // Truncating also clears a partial file that heldBefore() found too long.
    if (!partial.open(
            held == 0 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append))
        throw ModelFileError("Cannot write the model download: " + partial.errorString().toStdString());
    for (;;) {
        const QByteArray piece = co_await readWithin(*stream, m_clock, abort, kChunkLimit);
        if (piece.isEmpty())
            break;
        // Checked before writing, so the partial file never grows past its length.
        if (piece.size() > m_target.length - held)
            throw ModelBackgroundDownloadException(
                QStringLiteral("size_mismatch"), QStringLiteral("Model response exceeds expected size"));
        if (partial.write(piece) != piece.size())
            throw ModelFileError("Cannot write the model download: " + partial.errorString().toStdString());
        held += piece.size();
        m_onHeld(held);
    }
    // Buffered bytes must reach the file before the rename gives it the name of a complete one.
    if (!partial.flush())
        throw ModelFileError("Cannot write the model download: " + partial.errorString().toStdString());
    partial.close();
    // The body ended early; the bytes stay on disk, and a range continues from them next time.
    if (held != m_target.length)
        throw ModelBackgroundDownloadException(
            QStringLiteral("download_failed"), QStringLiteral("Model transfer was interrupted"));
    modelFiles::renameOver(partialPath, m_target.path);
}
