/*
 * Asks the video server two questions and turns the answers into an exception or a summary. run()
 * sends a HEAD request and, if the status allows, passes the same headers to probeRangeSupport(),
 * which requests the first bytes. Each request has its own time limit. m_summary grows along the
 * way: reset() sets it, run() overwrites it and the probe appends, so it still tells how far the
 * check came after a throw. The object has to outlive a running check.
 */
#include "app/controllers/courses/lesson_stream_check.h"

#include "app/controllers/courses/lesson_playback_failure.h"
#include "app/controllers/courses/lesson_player_controller.h"
#include "app/controllers/courses/lesson_player_texts.h"
#include "app/platform/http/http_client.h"
#include "app/services/media/media_playback_headers.h"
#include "app/utils/async/cancellation.h"
#include "app/utils/async/time_limit.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// The range probe's whole exchange: the answer's head and up to the first 8192 bytes of its body.
struct RangeProbeAnswer {
    int status = 0;
    QString contentRange;
    QString finding;
};

// Client and request are taken by value, so the coroutine holds them itself while it waits.
QCoro::Task<RangeProbeAnswer> askForRange(std::shared_ptr<HttpClient> client, HttpRequest request, qsizetype limit)
{
    std::unique_ptr<HttpStream> stream = co_await client->open(std::move(request));
    RangeProbeAnswer answer;
    answer.status = stream->status();
    answer.contentRange = QString::fromLatin1(stream->headers().value("content-range").value_or(QByteArray()));
    if (answer.status == 200 || answer.status == 401 || answer.status == 403)
        co_return answer; // the body is dropped unread
    QByteArray head;
    try {
        // A piece may overshoot the limit, hence the cut below: with a limit of 8192, two pieces
        // of 5000 bytes become 8192. An empty piece ends the body.
        while (head.size() < limit) {
            const QByteArray piece = co_await stream->read();
            if (piece.isEmpty())
                break;
            head += piece;
        }
        head.truncate(limit);
        // A plain search for the MP4 box names, where moov holds the index and mdat the media.
        // moov is tested first, so a head with both counts as faststart; mdat alone means the
        // index was not among these bytes.
        answer.finding = head.contains("moov") ? u"faststart"_s
            : head.contains("mdat")            ? u"moov-at-end"_s
                                               : u"unknown"_s;
    } catch (const std::exception &) {
        // A body that breaks off still leaves the status and content range usable.
        answer.finding = u"unknown"_s;
    }
    co_return answer;
}

} // namespace

LessonStreamCheck::LessonStreamCheck(std::shared_ptr<const LessonPlayerSources> sources, Clock &clock)
    : m_sources(std::move(sources))
    , m_clock(clock)
{
}

void LessonStreamCheck::reset()
{
    m_summary = u"not-run"_s;
}

QCoro::Task<> LessonStreamCheck::run(QString url, std::optional<QString> token)
{
    const QUrl uri(url, QUrl::StrictMode);
    // An unusable address ends the check without an exception; only the summary tells of it.
    if (!uri.isValid() || uri.scheme().isEmpty() || uri.host().isEmpty()) {
        m_summary = u"invalid-url"_s;
        co_return;
    }
    try {
        QCoro::Task<HttpHeaders> building = m_sources->playbackHeaders(uri, token, mediaUserAgents::videoPreflight);
        const HttpHeaders headers = co_await std::move(building);
        std::shared_ptr<HttpClient> client = m_sources->preflightClient();
        HttpRequest request("HEAD", uri);
        request.headers = headers;
        CancellationToken cancel;
        request.cancellation = cancel;
        HttpResponse answer;
        try {
            QCoro::Task<HttpResponse> sending
                = withinTimeLimit(m_clock, LessonPlayerController::kStreamCheckLimit, client->send(request));
            answer = co_await std::move(sending);
        } catch (const TimeLimitExceeded &) {
            // The limit ends only the waiting, so the request is cancelled through its token
            // before the exception goes on.
            cancel.cancel();
            throw;
        }
        const auto header = [&answer](const char *name) {
            const QByteArray value = answer.headers.value(name).value_or(QByteArray());
            return value.isEmpty() ? u"unknown"_s : QString::fromLatin1(value);
        };
        // The two headers are filled in by one arg call, so a percent sign in the first is not
        // taken for a place to fill.
        m_summary = u"status=%1, type=%2, length=%3"_s.arg(answer.status)
                        .arg(header("content-type"), header("content-length"));
        qDebug().noquote() << u"🧪 Video preflight: "_s + m_summary;
        if (answer.status == 401 || answer.status == 403)
            throw LessonAccessDeniedException(LessonPlayerTexts::noAccessCheckSignIn);
        if (answer.status == 404)
            throw LessonPlaybackError(LessonPlayerTexts::videoNotFound404, 404);
        // With 405 the server refuses HEAD but may still answer GET, so the range probe decides.
        if (answer.status < 400 || answer.status == 405) {
            co_await probeRangeSupport(uri, headers);
            co_return;
        }
        throw LessonPlaybackError(LessonPlayerTexts::videoCheckFailed + QString::number(answer.status), answer.status);
    } catch (const LessonAccessDeniedException &) {
        // Passes on without the failure suffix; the status in the summary already explains it.
        throw;
    } catch (...) {
        // Also catches what the probe throws, so a missing range support ends as "...; range=200;
        // failed: " and the exception's type name.
        m_summary += u"; failed: "_s + lessonPlaybackFailure::typeName(std::current_exception());
        throw;
    }
}

QCoro::Task<> LessonStreamCheck::probeRangeSupport(QUrl uri, HttpHeaders headers)
{
    // An HLS playlist is a text file that names the segments, so the MP4 search does not apply.
    // Only the path is compared: "/a/index.M3U8?x=1" matches too.
    if (uri.path().toLower().endsWith(u".m3u8"_s))
        co_return;
    std::shared_ptr<HttpClient> client = m_sources->probeClient();
    HttpRequest request("GET", uri);
    request.headers = std::move(headers);
    // Both ends are included, so this asks for 8192 bytes.
    request.headers.set("Range", "bytes=0-8191");
    CancellationToken cancel;
    request.cancellation = cancel;
    RangeProbeAnswer answer;
    try {
        QCoro::Task<RangeProbeAnswer> asking = withinTimeLimit(m_clock, LessonPlayerController::kStreamCheckLimit,
            askForRange(client, std::move(request), LessonPlayerController::kProbeBytes));
        answer = co_await std::move(asking);
    } catch (const TimeLimitExceeded &) {
        cancel.cancel();
        throw;
    }
    qDebug().noquote() << u"🧪 Range probe: status=%1 content-range=%2"_s.arg(answer.status).arg(answer.contentRange);
    // A server that honours the range answers 206; 200 means it ignored the header and is sending
    // the whole file.
    if (answer.status == 200) {
        m_summary += u"; range=200"_s;
        throw LessonPlaybackError(
            LessonPlayerTexts::rangeUnsupportedMarker, std::nullopt, LessonPlaybackError::Kind::RangeUnsupported);
    }
    if (answer.status == 401 || answer.status == 403)
        throw LessonAccessDeniedException(LessonPlayerTexts::noAccessCheckSignIn);
    // Other statuses do not throw here, they are only noted, for example "; range=206 (bytes
    // 0-8191/500000); mp4=faststart".
    m_summary += u"; range="_s + QString::number(answer.status)
        + (answer.contentRange.isEmpty() ? QString() : u" ("_s + answer.contentRange + u")"_s) + u"; mp4="_s
        + answer.finding;
}
