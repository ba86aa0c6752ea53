/*
 * Picks the origin that serves reads, and ranks the origins of a download, by timing real
 * requests. A read selection first refreshes the routing settings in m_api, because candidates and
 * fallbacks are read from there afterwards; it then races one ping chain per candidate and stores
 * the winner in m_api. A download ranking times a sample from each probed URL and returns the
 * order to its caller without storing it. Failed requests become results (false, an empty
 * optional, the primary base) instead of exceptions. Read selections that overlap share one run
 * through m_pendingSelection.
 */
#include "app/services/server_access/server_selector.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/first_result.h"
#include "app/utils/json/json.h"
#include "app/utils/network/url_origin.h"

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// An array, number or string also parses as JSON but is refused here, so callers can use value()
// and find() on the result without checking its type.
std::optional<ordered_json> jsonObjectOf(const HttpResponse &response)
{
    std::optional<ordered_json> body
        = json::parse(std::string_view(response.body.constData(), size_t(response.body.size())));
    if (!body || !body->is_object())
        return std::nullopt;
    return body;
}

// Paths such as "/api/network/ping" are appended directly to the result, so every trailing slash
// has to go: "host//" becomes "host".
QString withoutTrailingSlashes(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// The routing configuration must come from the primary base itself: a redirect could hand the choice of read
// servers to whoever answers elsewhere.
HttpRequest configRequest(const QString &url)
{
    HttpRequest request("GET", QUrl(url));
    request.redirects = HttpRequest::Redirects::Return;
    return request;
}

// A missing "success" reads as null, which does not equal true, so the ping fails. A server that
// gives no role, or one other than "replica", passes on "success" alone; a replica must also
// report both flags as true. The text "true" or the number 1 does not count.
bool isHealthyPing(const ordered_json &body)
{
    if (body.value("success", ordered_json()) != true)
        return false;
    const auto role = body.find("role");
    if (role == body.end() || *role != "replica")
        return true;
    return body.value("replicaConfigured", ordered_json()) == true
        && body.value("replicaHealthy", ordered_json()) == true;
}

// An HTML or JSON answer is a page or a message, not the file, and timing it would rank the server
// on the wrong bytes. A missing content type passes, since the empty text contains neither word.
bool isSampleContentType(const HttpHeaders &headers)
{
    const QByteArray type = headers.value("content-type").value_or(QByteArray()).toLower();
    return !type.contains("text/html") && !type.contains("json");
}

} // namespace

// Outcome of one download chain. When micros is set, url is the address that delivered the sample,
// possibly a fallback; when it is empty, url is the address the chain began with.
struct ServerSelector::DownloadProbe {
    std::optional<qint64> micros;
    int index = 0;
    QString url;
};

ServerSelector::ServerSelector(ApiConfig &api, Clock &clock, ClientFactory makeClient)
    : m_api(api)
    , m_clock(clock)
    , m_makeClient(std::move(makeClient))
{
}

QCoro::Task<> ServerSelector::selectFastest()
{
    // With fewer than two candidates there is nothing to compare, so no request is made and an
    // earlier selection is cleared.
    if (m_api.readCandidates().size() < 2) {
        m_api.clearReadBaseSelection();
        co_return;
    }
    QCoro::Task<> selection = m_pendingSelection.run([this] { return select(); });
    co_await std::move(selection);
}

QCoro::Task<> ServerSelector::select()
{
    // Shared ownership matters: each chain holds the client too, so a ping that is still in flight
    // when the race ends does not lose it.
    const std::shared_ptr<HttpClient> client = m_makeClient();
    try {
        // This has to finish before the candidates are read below, since it may replace the
        // settings they are derived from.
        QCoro::Task<> refresh = refreshRoutingSettings(client);
        co_await std::move(refresh);

        CancellationToken abandon;
        std::vector<std::function<QCoro::Task<std::optional<QString>>()>> chains;
        for (const QString &candidate : m_api.preferredReadCandidates()) {
            // A fallback is pinged only after its candidate has failed. A candidate that does not
            // parse as an origin is still pinged, but alone.
            QStringList chain {withoutTrailingSlashes(candidate)};
            if (const std::optional<QUrl> uri = urlOrigin::parse(candidate)) {
                for (const QUrl &fallback : m_api.regionalReadFallbacks(*uri))
                    chain.append(withoutTrailingSlashes(urlOrigin::toText(fallback)));
            }
            // The chain captures copies and a clock pointer, not this, because it can still be
            // running after the race is decided.
            chains.push_back(
                [client, clock = &m_clock, chain, abandon] { return probeChain(client, *clock, chain, abandon); });
        }
        QCoro::Task<std::optional<QString>> race = firstResult<QString>(std::move(chains));
        const std::optional<QString> fastest = co_await std::move(race);
        abandon.cancel(); // pings still running are dropped with the client
        // With no healthy chain fastest is empty, and the primary base is stored.
        m_api.selectReadBaseUrl(fastest.value_or(m_api.primaryBaseUrl()));
    } catch (const std::exception &) {
        // Never fails: the primary base serves reads until the next selection.
        m_api.selectReadBaseUrl(m_api.primaryBaseUrl());
    }
}

// Asks for the download nodes first, and for the routing settings only when that answer is not
// status 200 with "success" true and a non-empty "nodes" list. Each request has a limit of 1
// second, so a refresh in which both time out delays the pings by about 2 seconds.
QCoro::Task<> ServerSelector::refreshRoutingSettings(std::shared_ptr<HttpClient> client)
{
    const std::optional<QUrl> primary = urlOrigin::parse(m_api.primaryBaseUrl());
    // Plain HTTP answers can be altered on the way, and these settings decide where reads go, so
    // they are asked for over HTTPS alone.
    if (!primary || primary->scheme() != u"https")
        co_return;
    try {
        QCoro::Task<HttpResponse> nodesCall = sendWithin(
            *client, m_clock, kConfigTimeLimit, configRequest(m_api.apiUrl(u"/api/downloads/nodes?app=zelmora")));
        const HttpResponse nodes = co_await std::move(nodesCall);
        const std::optional<ordered_json> payload = nodes.status == 200 ? jsonObjectOf(nodes) : std::nullopt;
        if (payload && payload->value("success", ordered_json()) == true) {
            const auto list = payload->find("nodes");
            if (list != payload->end() && list->is_array() && !list->empty()) {
                m_api.applyRemoteDownloadNodes(*payload);
                co_return;
            }
        }
    } catch (const std::exception &) {
        // A failed or refused nodes answer: the routing settings are asked next.
    }
    try {
        QCoro::Task<HttpResponse> routingCall
            = sendWithin(*client, m_clock, kConfigTimeLimit, configRequest(m_api.apiUrl(u"/api/network/routing")));
        const HttpResponse routing = co_await std::move(routingCall);
        // Unlike the nodes answer, this one needs no "success" field: a JSON object with status
        // 200 is enough.
        const std::optional<ordered_json> payload = routing.status == 200 ? jsonObjectOf(routing) : std::nullopt;
        if (payload)
            m_api.applyRemoteRoutingSettings(*payload);
    } catch (const std::exception &) {
        // The previous configuration stays in force.
    }
}

// Pings the origins one after another and gives the first healthy one. At 3 seconds per ping, a
// chain of three silent servers takes about 9 seconds to end empty.
QCoro::Task<std::optional<QString>> ServerSelector::probeChain(
    std::shared_ptr<HttpClient> client, Clock &clock, QStringList chain, CancellationToken cancellation)
{
    for (const QString &baseUrl : chain) {
        QCoro::Task<bool> probe = probeReadServer(client, clock, baseUrl, cancellation);
        const bool healthy = co_await std::move(probe);
        if (healthy)
            co_return std::optional<QString>(baseUrl);
        // Without this check a chain that has lost the race would go on to ping its next fallback.
        if (cancellation.isCancelled())
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

// A timeout, a network error, another status or an unreadable body all count as unhealthy, so the
// chain simply moves on.
QCoro::Task<bool> ServerSelector::probeReadServer(
    std::shared_ptr<HttpClient> client, Clock &clock, QString baseUrl, CancellationToken cancellation)
{
    HttpRequest request("GET", QUrl(baseUrl + u"/api/network/ping"_s));
    request.cancellation = cancellation;
    try {
        QCoro::Task<HttpResponse> call = sendWithin(*client, clock, kPingTimeLimit, std::move(request));
        const HttpResponse response = co_await std::move(call);
        if (response.status != 200)
            co_return false;
        const std::optional<ordered_json> body = jsonObjectOf(response);
        co_return body &&isHealthyPing(*body);
    } catch (const std::exception &) {
        co_return false;
    }
}

// Waits for every chain, so the call lasts as long as the slowest one, not the fastest.
QCoro::Task<DownloadServerChoice> ServerSelector::selectFastestDownload(QString url)
{
    QStringList candidates;
    for (const QString &candidate : m_api.publicDownloadCandidates(url, DownloadScheme::HttpsOnly)) {
        if (!candidate.trimmed().isEmpty())
            candidates.append(candidate);
    }
    if (candidates.isEmpty())
        throw std::invalid_argument("No secure update download source");
    if (candidates.size() == 1)
        co_return DownloadServerChoice {candidates.front(), QString(), {}};

    // A regional fallback is probed behind its own origin, not as a rival of it.
    QStringList fallbacks;
    for (const QString &candidate : candidates) {
        if (const std::optional<QUrl> uri = urlOrigin::parse(candidate)) {
            for (const QUrl &fallback : m_api.regionalReadFallbacks(*uri))
                fallbacks.append(fallback.toString());
        }
    }
    // A candidate left out here is still reached through the chain of the origin it backs. If B is
    // the fallback of A, only A is probed at first; should A fail and B deliver, the ranking
    // becomes B, A.
    QStringList probed;
    for (const QString &candidate : candidates) {
        if (!fallbacks.contains(candidate))
            probed.append(candidate);
    }

    std::vector<QCoro::Task<DownloadProbe>> running; // tasks start at once, so the probes overlap
    for (int index = 0; index < probed.size(); ++index)
        running.push_back(probeDownloadChain(index, probed.at(index), candidates));
    // Awaiting in start order keeps the records in candidate order, whichever probe finishes
    // first.
    std::vector<DownloadProbe> records;
    for (QCoro::Task<DownloadProbe> &task : running)
        records.push_back(co_await std::move(task));

    std::vector<DownloadProbe> successes;
    std::copy_if(records.begin(), records.end(), std::back_inserter(successes),
        [](const DownloadProbe &record) { return record.micros.has_value(); });
    // The copy above kept only records with a time, so dereferencing micros is valid. Equal times
    // stay in candidate order because the sort is stable.
    std::stable_sort(successes.begin(), successes.end(),
        [](const DownloadProbe &a, const DownloadProbe &b) { return *a.micros < *b.micros; });

    // Measured addresses come first, fastest to slowest, then the probed ones without a result, so
    // a failed probe moves an origin back but does not remove it. With A at 900 microseconds, B
    // failed and C at 400, the order is C, A, B. If all fail, candidate order stands.
    DownloadServerChoice choice;
    if (successes.empty()) {
        choice.rankedUrls = probed;
    } else {
        for (const DownloadProbe &record : successes)
            choice.rankedUrls.append(record.url);
        for (const QString &candidate : probed) {
            if (!choice.rankedUrls.contains(candidate))
                choice.rankedUrls.append(candidate);
        }
    }
    choice.primaryUrl = choice.rankedUrls.front();
    // Two chains can end at the same fallback and put it in the list twice; the secondary stays
    // empty when the second entry repeats the primary.
    if (choice.rankedUrls.size() > 1 && choice.rankedUrls.at(1) != choice.primaryUrl)
        choice.secondaryUrl = choice.rankedUrls.at(1);
    co_return choice;
}

// Tries the URL, then those of its regional fallbacks that use HTTPS and are candidates
// themselves, and stops at the first sample delivered. The time is that of the successful attempt
// alone; time lost on failed ones is not added.
QCoro::Task<ServerSelector::DownloadProbe> ServerSelector::probeDownloadChain(
    int index, QString url, QStringList candidates)
{
    QStringList chain {url};
    if (const std::optional<QUrl> uri = urlOrigin::parse(url)) {
        for (const QUrl &fallback : m_api.regionalReadFallbacks(*uri)) {
            if (fallback.scheme() == u"https" && candidates.contains(fallback.toString()))
                chain.append(fallback.toString());
        }
    }
    for (const QString &attempt : chain) {
        QCoro::Task<std::optional<qint64>> probe = probeDownload(m_makeClient(), m_clock, attempt);
        const std::optional<qint64> micros = co_await std::move(probe);
        if (micros)
            co_return DownloadProbe {micros, index, attempt};
    }
    co_return DownloadProbe {std::nullopt, index, url};
}

// Measures from before the request until the sample has been read, so connecting and transfer both
// count. A file shorter than the sample is timed over its whole length.
QCoro::Task<std::optional<qint64>> ServerSelector::probeDownload(
    std::shared_ptr<HttpClient> client, Clock &clock, QString url)
{
    const qint64 started = clock.steadyMicros();
    const qint64 budget = std::chrono::duration_cast<std::chrono::microseconds>(kDownloadProbeLimit).count();
    HttpRequest request("GET", QUrl(url));
    // Both ends of a byte range are inclusive, so 0 to 131071 asks for 131072 bytes.
    request.setRange(0, kDownloadSampleBytes - 1);
    request.headers.set("Cache-Control", "no-cache");
    CancellationToken cut;
    request.cancellation = cut;
    // The whole attempt, body included, ends at the budget.
    const ClockTimer deadline = clock.singleShot(kDownloadProbeLimit, [cut]() mutable { cut.cancel(); });
    try {
        QCoro::Task<std::unique_ptr<HttpStream>> opening = openWithin(*client, clock, kDownloadProbeLimit, request);
        std::unique_ptr<HttpStream> stream = co_await std::move(opening);
        // A server that ignores the range answers 200 with the whole file; that is accepted, as
        // the loop below stops once it has the sample size.
        if ((stream->status() != 200 && stream->status() != 206) || !isSampleContentType(stream->headers()))
            co_return std::nullopt;
        // The clock is checked as well as the token, since the timer may not have fired yet when
        // opening used up the budget.
        if (budget - (clock.steadyMicros() - started) <= 0)
            co_return std::nullopt;
        qint64 received = 0;
        while (received < kDownloadSampleBytes && !cut.isCancelled()) {
            QCoro::Task<QByteArray> reading = stream->read();
            const QByteArray piece = co_await std::move(reading);
            if (piece.isEmpty())
                break;
            received += piece.size();
        }
        // A sample cut off at the budget is incomplete, so its time must not compete even if some
        // bytes arrived.
        if (cut.isCancelled() || received == 0)
            co_return std::nullopt;
        // Taken before the stream is closed, so closing does not count against the server.
        const qint64 elapsed = clock.steadyMicros() - started;
        stream.reset(); // the sample is in: the rest is not wanted
        co_return elapsed;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}
