/*
 * Turns an HttpRequest into Qt network calls and follows their redirects. send() and open() both
 * loop over start(), which builds one QNetworkRequest and wraps its reply in a QtHttpExchange that
 * the loop then awaits. send() waits for the end and returns the whole body, while open() stops at
 * the headers and moves the exchange into a QtHttpStream. After a hop, redirectOf() decides
 * whether another request follows, and one deadline set before the first hop covers the chain.
 */
#include "app/platform/http/qt_http_client.h"

#include "app/platform/http/qt_http_exchange.h"
#include "app/platform/http/qt_http_stream.h"
#include "engine/thread_hand_off.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <mutex>
#include <optional>

namespace {

using std::chrono::milliseconds;

constexpr int kMaxRedirects = 5;
// Once this much lies unread, Qt stops taking bytes from the socket, so a slow reader holds the
// server back instead of filling memory. send() sets no such bound because it reads nothing until
// the end.
constexpr qint64 kStreamBufferBytes = 4 * 1024 * 1024;

// For error texts: no query, user or fragment, which may carry secrets.
QString describe(const HttpRequest &request)
{
    return QString::fromLatin1(request.method) + u' '
        + request.url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

QByteArray authority(const QUrl &url)
{
    return url.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toUtf8();
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // A missing port counts as the scheme's default: https without a port matches the same host on
    // 443, but not on 8443.
    return a.scheme() == b.scheme() && a.host() == b.host()
        && a.port(a.scheme() == u"https" ? 443 : 80) == b.port(b.scheme() == u"https" ? 443 : 80);
}

std::optional<milliseconds> remaining(const std::optional<QDeadlineTimer> &deadline)
{
    if (!deadline)
        return std::nullopt;
    // With 30 s allowed and 12 s spent, the next hop gets 18 s. An overdue deadline gives 0,
    // raised to 1 ms, so the hop still starts and its call timer ends it as a timeout.
    return std::max(milliseconds(1), milliseconds(deadline->remainingTime()));
}

// The next request of a redirect chain, or none when the answer is final.
std::optional<HttpRequest> redirectOf(const HttpRequest &request, const HttpResponse &response)
{
    const int status = response.status;
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    const bool safeMethod = request.method == "GET" || request.method == "HEAD";
    const std::optional<QByteArray> location = response.headers.value("Location");
    // A POST answered with 302 or 307 comes back to the caller as it is, since sending it again
    // could apply it twice. Only a 303 lets it go on, as a GET.
    if (request.redirects == HttpRequest::Redirects::Return || !redirect || !location || (!safeMethod && status != 303))
        return std::nullopt;
    // Location may be relative: "c" received for /a/b leads to /a/c.
    const QUrl next = request.url.resolved(QUrl::fromEncoded(*location));
    const bool downgrade = request.url.scheme() == u"https" && next.scheme() != u"https";
    if (!next.isValid() || (next.scheme() != u"https" && next.scheme() != u"http") || downgrade)
        return std::nullopt;
    HttpRequest following = request;
    following.url = next;
    // bodyStream has to go as well as body: start() tests it before the method GET and would
    // upload it again.
    if (!safeMethod) {
        following.method = "GET";
        following.body.clear();
        following.bodyStream.reset();
        following.headers.remove("Content-Type");
    }
    // The comparison is with the previous hop, and removed headers stay removed, so a chain that
    // leaves an origin and returns to it goes on without them.
    if (!sameOrigin(request.url, next)) {
        // Another origin never sees the session, the refresh token or the device.
        for (const char *name : {"Authorization", "Cookie", "X-Refresh-Token", "X-Device-ID", "X-Install-ID"})
            following.headers.remove(name);
    }
    return following;
}

} // namespace

struct QtHttpClient::Private {
    QNetworkAccessManager manager;
    // Made by the first https request: setting up TLS loads its back end and the system's certificates, which a
    // client made at start-up must not cost before the first frame.
    std::optional<QSslConfiguration> tls;
    // Each exchange holds its own copy. Members are destroyed in reverse order, so this pointer
    // goes before the manager deletes its replies, and the copies keep the counter alive for the
    // decrements that follow.
    std::shared_ptr<int> active = std::make_shared<int>(0);

    const QSslConfiguration &tlsConfiguration(const HttpClientOptions &options)
    {
        if (!tls) {
            // A copy, so the extra certificates join the system's for this client and the
            // process-wide default stays unchanged.
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            for (const QByteArray &pem : options.extraCaCertificatesPem)
                configuration.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
            tls = std::move(configuration);
        }
        return *tls;
    }
};

void QtHttpClient::prepareTlsInBackground()
{
    static std::once_flag started;
    std::call_once(started, [] {
        // The TLS back end guards its own set-up, so the UI thread's first request simply finds it done.
        threadHandOff::start([] { (void)QSslConfiguration::defaultConfiguration(); });
    });
}

QtHttpClient::QtHttpClient(HttpClientOptions options)
    : m_options(std::move(options))
    , d(std::make_unique<Private>())
{
}

QtHttpClient::~QtHttpClient() = default;

int QtHttpClient::activeRequestCount() const
{
    return *d->active;
}

// Sends a single hop and returns without waiting for it. The connect and idle limits start afresh
// on each hop, while callLimit is what remains of the whole call.
std::unique_ptr<QtHttpExchange> QtHttpClient::start(
    const HttpRequest &request, std::optional<milliseconds> callLimit, bool streaming) const
{
    QUrl target = request.url;
    QNetworkRequest qtRequest;
    // Qt must not follow redirects itself, or redirectOf() could neither drop the credentials nor
    // count the hops.
    qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // setRawHeader() replaces an earlier value of the same name, so repeated fields are joined
    // first: values a and b go out as "a, b".
    QList<QByteArray> names;
    for (const auto &[name, value] : request.headers.fields()) {
        if (!names.contains(name.toLower()))
            names.append(name.toLower());
    }
    for (const QByteArray &name : names)
        qtRequest.setRawHeader(name, request.headers.values(name).join(", "));
    if (m_options.resolver) {
        const int defaultPort = target.scheme() == u"https" ? 443 : 80;
        if (const std::optional<HostOverride> address = m_options.resolver(target.host(), target.port(defaultPort))) {
            // The server still sees, and TLS still verifies, the host the caller asked for.
            if (!request.headers.contains("Host"))
                qtRequest.setRawHeader("Host", authority(target));
            qtRequest.setPeerVerifyName(target.host());
            // The target changes only after the Host header and the verify name were read from it.
            // request.url keeps the original host, so a relative redirect still resolves against
            // that.
            target.setHost(address->host);
            target.setPort(address->port);
        }
    }
    qtRequest.setUrl(target);
    if (target.scheme() == u"https")
        qtRequest.setSslConfiguration(d->tlsConfiguration(m_options));

    QNetworkAccessManager &manager = d->manager;
    QNetworkReply *reply = nullptr;
    // HEAD goes through head(): Qt only knows a HEAD answer has no body when it sent it as one.
    if (request.method == "HEAD")
        reply = manager.head(qtRequest);
    else if (request.bodyStream) {
        // Streamed from disk: Qt reads a sequential device in blocks only when told not to buffer it and given its length.
        std::unique_ptr<QIODevice> device = request.bodyStream->open();
        qtRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.bodyStream->size);
        qtRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        // The reply reads the device during the upload, so the device must live as long as it
        // does: the unique_ptr holds it until the reply exists, then the reply becomes its parent.
        reply = manager.sendCustomRequest(qtRequest, request.method, device.get());
        device.release()->setParent(reply);
    } else if (request.method == "GET" && request.body.isEmpty())
        reply = manager.get(qtRequest);
    else if (request.method == "DELETE" && request.body.isEmpty())
        reply = manager.deleteResource(qtRequest);
    else
        reply = manager.sendCustomRequest(qtRequest, request.method, request.body);
    if (streaming)
        reply->setReadBufferSize(kStreamBufferBytes);

    const QtHttpExchange::Limits limits {m_options.connectTimeout, m_options.idleTimeout, callLimit};
    return std::make_unique<QtHttpExchange>(
        reply, limits, request.cancellation, streaming, describe(request), d->active);
}

QCoro::Task<HttpResponse> QtHttpClient::send(HttpRequest request)
{
    std::optional<QDeadlineTimer> deadline;
    if (request.timeout)
        deadline = QDeadlineTimer(*request.timeout);
    for (int hop = 0;; ++hop) {
        request.cancellation.throwIfCancelled();
        const std::unique_ptr<QtHttpExchange> exchange = start(request, remaining(deadline), false);
        // Headers and arriving bytes wake the coroutine too, so the end is checked again after
        // each wake.
        while (!exchange->isFinished())
            co_await exchange->waitForChange();
        // A 404 passes here as an answer, while a transfer that broke off throws before its
        // partial body is read.
        exchange->throwIfFailed();
        HttpResponse response = exchange->head();
        response.body = exchange->reply()->readAll();
        // Hops 0 to 4 may redirect, so at most six requests go out, and the sixth answer is
        // returned even if it is a 3xx.
        std::optional<HttpRequest> next = hop < kMaxRedirects ? redirectOf(request, response) : std::nullopt;
        if (!next)
            co_return response;
        request = std::move(*next);
    }
}

QCoro::Task<std::unique_ptr<HttpStream>> QtHttpClient::open(HttpRequest request)
{
    std::optional<QDeadlineTimer> deadline;
    if (request.timeout)
        deadline = QDeadlineTimer(*request.timeout);
    for (int hop = 0;; ++hop) {
        request.cancellation.throwIfCancelled();
        std::unique_ptr<QtHttpExchange> exchange = start(request, remaining(deadline), true);
        while (!exchange->hasHeaders())
            co_await exchange->waitForChange();
        // A timeout or cancel can strike after the headers came but before this coroutine resumed,
        // so their presence alone is not enough.
        exchange->throwIfAborted();
        if (exchange->isFinished())
            exchange->throwIfFailed();
        // From here only the idle limit bounds the body, so request.timeout does not cut off a
        // long download. A redirect gets a new call timer from the same deadline.
        exchange->stopCallTimer();
        std::optional<HttpRequest> next = hop < kMaxRedirects ? redirectOf(request, exchange->head()) : std::nullopt;
        if (!next)
            co_return std::make_unique<QtHttpStream>(std::move(exchange));
        // The old exchange is destroyed as this pass ends, which aborts any part of the redirect's
        // body still on its way.
        request = std::move(*next);
    }
}
