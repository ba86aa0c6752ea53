/*
 * Turns a failed stream opening into a reason by asking the server again and looking only at the
 * status. The header's load() awaits explain(), which awaits check() and throws its own failures
 * only for 401, 403 and 404; in other cases it returns and load() rethrows the loader's failure.
 * The client is the one piece of state that changes, and once dispose() has dropped it, check()
 * fails.
 */
#include "app/services/media/media_stream_access_probe.h"

#include "app/platform/http/http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/time_limit.h"

using namespace Qt::StringLiterals;

QString MediaStreamAccessDeniedException::textOf(MediaAccessKind kind)
{
    switch (kind) {
    case MediaAccessKind::signIn:
        return u"Медианы ашу үшін жүйеге қайта кіріңіз."_s;
    case MediaAccessKind::forbidden:
        return u"Бұл медиаға рұқсат жоқ. Курсқа тіркелу күйін тексеріңіз."_s;
    case MediaAccessKind::notFound:
        break;
    }
    return MediaStreamUnavailableException::kMessage;
}

MediaStreamAccessProbe::MediaStreamAccessProbe(std::unique_ptr<HttpClient> client, Clock &clock)
    : m_client(std::move(client))
    , m_clock(clock)
{
}

// Defined here because the header only declares HttpClient, and unique_ptr needs the full type to
// delete it.
MediaStreamAccessProbe::~MediaStreamAccessProbe() = default;

void MediaStreamAccessProbe::dispose()
{
    m_client.reset();
}

QCoro::Task<std::optional<MediaStreamAccessIssue>> MediaStreamAccessProbe::check(QUrl uri, HttpHeaders headers)
{
    // explain() swallows this error too, so load() on a disposed probe still ends with the
    // loader's own failure.
    if (!m_client)
        throw std::logic_error("the stream probe was disposed");
    HttpRequest request("GET", std::move(uri));
    request.headers = std::move(headers);
    // Set after the caller's headers are moved in, since that assignment would otherwise drop it.
    request.headers.set("Range", "bytes=0-0");
    CancellationToken cancel;
    request.cancellation = cancel;
    QCoro::Task<std::unique_ptr<HttpStream>> opening = m_client->open(std::move(request));
    std::unique_ptr<HttpStream> answer;
    try {
        answer = co_await withinTimeLimit(m_clock, kCheckTimeLimit, std::move(opening));
    } catch (const TimeLimitExceeded &) {
        cancel.cancel(); // the request still waiting is ended, not left to run on
        throw;
    }
    const int status = answer->status();
    answer.reset(); // the body is never read: dropping the stream aborts it
    switch (status) {
    case 404:
        co_return MediaStreamAccessIssue {MediaAccessKind::notFound};
    case 401:
        co_return MediaStreamAccessIssue {MediaAccessKind::signIn};
    case 403:
        co_return MediaStreamAccessIssue {MediaAccessKind::forbidden};
    // 200, 206 and 500 alike end here: none of them shows an access issue.
    default:
        co_return std::nullopt;
    }
}

QCoro::Task<> MediaStreamAccessProbe::explain(QUrl uri, HttpHeaders headers, std::exception_ptr failure)
{
    std::optional<MediaStreamAccessIssue> issue;
    try {
        issue = co_await check(std::move(uri), std::move(headers));
    } catch (const std::exception &) {
        co_return; // a check that cannot tell leaves the loader's own failure
    }
    if (!issue)
        co_return;
    if (issue->kind == MediaAccessKind::notFound)
        throw MediaStreamUnavailableException();
    throw MediaStreamAccessDeniedException(*issue);
}
