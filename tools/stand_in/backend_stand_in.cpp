/*
 * Runs an HTTPS server on a loopback port that plays the back end for tests. Tests register
 * answers or responders under a method and path; each request is logged, matched to a route,
 * optionally altered by a spoiler or an injected fault, and then sent whole, in pieces, as a range
 * or cut short. Requests are handled on the server's threads while tests call the public methods,
 * so one mutex guards the routes, the log and the fault settings. Delays, gates and the sending
 * itself run outside that lock, and the destructor releases waiting handlers before it joins the
 * server thread.
 */
#include "tools/stand_in/backend_stand_in.h"

#include "tools/stand_in/test_certificate_authority.h"

#include <QDateTime>
#include <QRegularExpression>
#include <atomic>
#include <httplib.h>
#include <map>
#include <mutex>
#include <openssl/pem.h>
#include <thread>

namespace {

// Bodies from this size on are sent from the answer's bytes in pieces rather than copied into the response.
constexpr qsizetype kStreamedBodyBytes = 1024 * 1024;
// Upper limit for one write in sendSlice, which also sets how often a long download checks for
// shutdown.
constexpr size_t kStreamedPieceBytes = 1024 * 1024;

// Holds either a queue of answers or a responder, never both: routeSequence fills the first,
// routeResponder the second. next counts the requests served so far and may run past the end of
// the queue, as answerFor repeats the last answer.
struct Route {
    std::vector<StandInAnswer> answers;
    size_t next = 0;
    BackendStandIn::Responder responder;
};

using RouteKey = std::pair<QByteArray, QString>;

// The caller owns the result and frees it with X509_free; text that cannot be parsed gives null.
// The BIO reads straight from the bytes of pem, so it is freed before pem can go away.
X509 *readCertificate(const QByteArray &pem)
{
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509 *certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return certificate;
}

// Same ownership as readCertificate: the caller frees the key with EVP_PKEY_free.
EVP_PKEY *readKey(const QByteArray &pem)
{
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The size is passed on, so zero bytes inside a binary body survive.
QByteArray bytes(const std::string &text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Copies the whole request into Qt types, because httplib's object ends with the handler while the
// log is kept for the test. The time is that of logging, after the body has been read.
StandInRequest logEntry(const httplib::Request &request)
{
    StandInRequest entry;
    entry.method = bytes(request.method);
    entry.path = fromStd(request.path);
    for (const auto &[key, value] : request.params)
        entry.query.append({fromStd(key), fromStd(value)});
    for (const auto &[name, value] : request.headers)
        entry.headers.add(bytes(name), bytes(value));
    entry.body = bytes(request.body);
    for (const auto &[name, file] : request.files)
        entry.parts.append({fromStd(file.name), fromStd(file.filename), bytes(file.content_type), bytes(file.content)});
    entry.receivedAtUtcMs = QDateTime::currentMSecsSinceEpoch();
    return entry;
}

// The one range of "bytes=a-b", "bytes=a-" or "bytes=-n" within a body of that size, or none.
std::optional<std::pair<qsizetype, qsizetype>> singleRange(const httplib::Request &request, qsizetype size)
{
    // A list of ranges such as "bytes=0-1,5-6" does not match and counts as none.
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch match = pattern.match(fromStd(request.get_header_value("Range")));
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return std::nullopt;
    qsizetype first = 0;
    qsizetype last = size - 1;
    if (match.captured(1).isEmpty()) {
        // The last n bytes: of 1000, "bytes=-200" gives 800 to 999. An n larger than the body
        // starts at 0.
        first = std::max<qsizetype>(0, size - match.captured(2).toLongLong());
    } else {
        // An end beyond the body is pulled back: of 1000, "bytes=900-2000" gives 900 to 999.
        first = match.captured(1).toLongLong();
        if (!match.captured(2).isEmpty())
            last = std::min(last, qsizetype(match.captured(2).toLongLong()));
    }
    // Catches a start past the end, such as "bytes=1000-" of 1000 bytes, and an empty body, whose
    // last index is -1.
    if (first > last)
        return std::nullopt;
    return std::pair {first, last};
}

} // namespace

// Shared between the test's thread and the server's threads. server, port and caPem are set in the
// constructor before the server thread starts and stay as they are, so they are read without the
// lock.
struct BackendStandIn::Private {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    QByteArray caPem;
    // Atomic rather than guarded by the mutex, as waiting handlers poll it without holding the
    // lock.
    std::atomic<bool> stopping = false;

    // Guards the members from here to faults. It is not recursive: code that runs under it must
    // not call a method that locks it again.
    mutable std::mutex mutex;
    std::map<RouteKey, Route> routes;
    std::map<RouteKey, BackendStandIn::Responder> prefixRoutes;
    std::vector<StandInRequest> log;
    // Gates of the answers queued through routeSequence, kept even after their route is replaced,
    // so that the destructor can open them for handlers still waiting.
    std::vector<std::shared_ptr<StandInGate>> gates;
    std::optional<StandInMisbehaviour> misbehaviour;
    BackendStandIn::Spoiler spoiler;
    // Counts per method and path, starting at 0, and advances just for requests that have an
    // answer while a misbehaviour is set.
    std::map<RouteKey, quint64> requestCounts;
    QStringList faults;

    void handle(const httplib::Request &request, httplib::Response &response);
    // Waits on the server thread; false when the server stops meanwhile.
    bool pause(std::chrono::milliseconds span);
    std::optional<StandInAnswer> answerFor(const httplib::Request &request);
    // Wraps answerFor, then applies the spoiler and after it the misbehaviour; without a route
    // neither has any effect.
    std::optional<StandInAnswer> misbehavingAnswerFor(const httplib::Request &request);
    void sendPieces(const StandInAnswer &answer, httplib::Response &response);
    void sendSlice(const QByteArray &body, qsizetype offset, qsizetype length, const std::string &type,
        httplib::Response &response);
    void sendCut(const StandInAnswer &answer, httplib::Response &response);
};

// Issues a certificate for the host names, installs one handler for all paths, binds the port and
// returns once the server accepts connections. A port above 0 is taken as given and 0 lets the
// system choose. Throws std::runtime_error if binding fails.
BackendStandIn::BackendStandIn(QStringList hostNames, int port)
    : m_hostNames(std::move(hostNames))
    , d(std::make_unique<Private>())
{
    const TestCertificateAuthority &authority = TestCertificateAuthority::shared();
    d->caPem = authority.certificatePem();
    const TestCertificateAuthority::Issued issued = authority.issueServerCertificate(m_hostNames);
    X509 *certificate = readCertificate(issued.certificatePem);
    EVP_PKEY *key = readKey(issued.privateKeyPem);
    d->server = std::make_unique<httplib::SSLServer>(certificate, key);
    // The server's TLS context holds its own references by now, so the local ones are released.
    X509_free(certificate);
    EVP_PKEY_free(key);

    const auto handler
        = [this](const httplib::Request &request, httplib::Response &response) { d->handle(request, response); };
    // The pattern takes any path, as routing happens in answerFor. httplib passes HEAD requests to
    // the Get handlers too.
    d->server->Get(".*", handler);
    d->server->Post(".*", handler);
    d->server->Put(".*", handler);
    d->server->Patch(".*", handler);
    d->server->Delete(".*", handler);
    d->server->Options(".*", handler);
    d->server->set_keep_alive_timeout(2);
    d->server->set_tcp_nodelay(true);
    if (port > 0)
        d->port = d->server->bind_to_port("127.0.0.1", port) ? port : -1;
    else
        d->port = d->server->bind_to_any_port("127.0.0.1");
    // Both ways of binding report failure as a value that is not positive. The throw comes before
    // the thread starts, since destroying a std::thread that is still joinable would end the
    // program.
    if (d->port <= 0)
        throw std::runtime_error("back-end stand-in: cannot bind a loopback port");
    // The port is already bound, so this thread has just the accepting to do.
    d->thread = std::thread([this] { d->server->listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    while (!d->server->is_running())
        std::this_thread::yield();
}

BackendStandIn::~BackendStandIn()
{
    // Set before the gates open and the server stops, so that a handler woken by either sees the
    // shutdown and gives up.
    d->stopping = true;
    {
        // The lock covers just this block: handlers take the same mutex in answerFor, so holding
        // it across stop() and join() could block for good.
        const std::lock_guard lock(d->mutex);
        for (const std::shared_ptr<StandInGate> &gate : d->gates)
            gate->open();
    }
    d->server->stop();
    // The server thread ends after its running handlers have, which is why the waiting ones were
    // released first.
    d->thread.join();
}

int BackendStandIn::port() const
{
    return d->port;
}

QUrl BackendStandIn::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("https://") + m_hostNames.value(0, QStringLiteral("localhost")) + pathAndQuery);
}

// A queue of one, so the same answer is given to each request for the path.
void BackendStandIn::route(const QByteArray &method, const QString &path, StandInAnswer answer)
{
    routeSequence(method, path, {std::move(answer)});
}

void BackendStandIn::routeSequence(const QByteArray &method, const QString &path, std::vector<StandInAnswer> answers)
{
    const std::lock_guard lock(d->mutex);
    // Gates are collected before the answers are moved into the route below.
    for (const StandInAnswer &answer : answers) {
        if (answer.gate)
            d->gates.push_back(answer.gate);
    }
    // Replaces an earlier route for the same method and path and starts again at its first answer.
    // An empty queue is allowed and leads to a 404, even if a prefix route would match.
    d->routes[{method.toUpper(), path}] = Route {std::move(answers), 0, {}};
}

// The responder is called with the mutex held, so it must not call back into locking methods such
// as route() or requests().
void BackendStandIn::routeResponder(const QByteArray &method, const QString &path, Responder responder)
{
    const std::lock_guard lock(d->mutex);
    d->routes[{method.toUpper(), path}] = Route {{}, 0, std::move(responder)};
}

// The prefix is given without a closing slash: "/files" takes "/files/a" but neither "/files"
// itself nor "/filesystem". The responder runs under the lock, as in routeResponder.
void BackendStandIn::routeUnder(const QByteArray &method, const QString &prefix, Responder responder)
{
    const std::lock_guard lock(d->mutex);
    d->prefixRoutes[{method.toUpper(), prefix}] = std::move(responder);
}

void BackendStandIn::routeNetworkEndpoints(const std::optional<QString> &country)
{
    route("GET", QStringLiteral("/api/network/ping"), StandInAnswer::json(R"({"success":true,"role":"primary"})"));
    route("GET", QStringLiteral("/health"), StandInAnswer::json(R"({"status":"ok"})"));
    // With the country KZ the body is {"success":true,"data":{"country":"KZ"}}; without one, data
    // is an empty object. The text goes in unescaped, so it must not contain quotes or
    // backslashes.
    const QByteArray region = country ? R"({"success":true,"data":{"country":")" + country->toUtf8() + R"("}})"
                                      : QByteArray(R"({"success":true,"data":{}})");
    route("GET", QStringLiteral("/api/network/region"), StandInAnswer::json(region));
    route("GET", QStringLiteral("/api/client/region"), StandInAnswer::json(region));
}

// Just builds the body; the caller still has to route it.
StandInAnswer BackendStandIn::geoProbeAnswer(const QString &country)
{
    return StandInAnswer::json(R"({"ip":"192.0.2.7","country_code":")" + country.toUtf8() + R"("})");
}

// The spoiler sees each request that has an answer and may return a replacement, or nothing to let
// the answer pass. It too runs under the lock.
void BackendStandIn::spoil(Spoiler spoiler)
{
    const std::lock_guard lock(d->mutex);
    d->spoiler = std::move(spoiler);
}

// Passing nothing ends the faults. requestCounts is not reset, so a later misbehaviour carries on
// from the counts reached before.
void BackendStandIn::misbehave(std::optional<StandInMisbehaviour> misbehaviour)
{
    const std::lock_guard lock(d->mutex);
    d->misbehaviour = misbehaviour;
}

QStringList BackendStandIn::faults() const
{
    const std::lock_guard lock(d->mutex);
    return d->faults;
}

std::vector<StandInRequest> BackendStandIn::requests() const
{
    const std::lock_guard lock(d->mutex);
    return d->log;
}

// Compares the method exactly as logged, so it must be given in upper case, unlike in route(). A
// HEAD is logged as HEAD although the GET route answers it.
std::vector<StandInRequest> BackendStandIn::requests(const QByteArray &method, const QString &path) const
{
    std::vector<StandInRequest> found;
    // Loops over the copy that requests() returns, so entries can be moved out without touching
    // the log.
    for (StandInRequest &request : requests()) {
        if (request.method == method && request.path == path)
            found.push_back(std::move(request));
    }
    return found;
}

void BackendStandIn::clearRequests()
{
    const std::lock_guard lock(d->mutex);
    // Empties the log alone; faults, counts and the position in each queue stay.
    d->log.clear();
}

QByteArray BackendStandIn::caCertificatePem() const
{
    return d->caPem;
}

HostResolver BackendStandIn::resolver() const
{
    // Names and port are captured by value, so the resolver does not depend on this object's
    // lifetime. Hosts that are not listed get no override.
    return [names = m_hostNames, port = d->port](const QString &host, int) -> std::optional<HostOverride> {
        if (names.contains(host, Qt::CaseInsensitive))
            return HostOverride {QStringLiteral("127.0.0.1"), port};
        return std::nullopt;
    };
}

HttpClientOptions BackendStandIn::clientOptions(HttpClientOptions base) const
{
    // Adds the authority to those already in base, but the resolver set there is replaced.
    base.extraCaCertificatesPem.append(d->caPem);
    base.resolver = resolver();
    return base;
}

// Looks for an exact responder first, then, where no exact route exists, for the longest matching
// prefix, and last takes from the queue. Nothing is returned when no route fits, which handle
// turns into a 404.
std::optional<StandInAnswer> BackendStandIn::Private::answerFor(const httplib::Request &request)
{
    const std::lock_guard lock(mutex);
    // Logged before the lookup, so requests without a route show up in requests() too.
    log.push_back(logEntry(request));
    // A HEAD is answered by the GET route, as servers do.
    const QByteArray method = request.method == "HEAD" ? QByteArray("GET") : bytes(request.method);
    const auto found = routes.find({method, fromStd(request.path)});
    if (found != routes.end() && found->second.responder)
        return found->second.responder(log.back());
    if (found == routes.end()) {
        const QString path = fromStd(request.path);
        const BackendStandIn::Responder *under = nullptr;
        qsizetype longest = -1;
        for (const auto &[key, responder] : prefixRoutes) {
            // With "/api" and "/api/books" registered, "/api/books/7" goes to the second; starting
            // longest at -1 lets even an empty prefix match.
            if (key.first == method && key.second.size() > longest && path.startsWith(key.second + u'/')) {
                under = &responder;
                longest = key.second.size();
            }
        }
        if (under)
            return (*under)(log.back());
    }
    if (found == routes.end() || found->second.answers.empty())
        return std::nullopt;
    Route &route = found->second;
    // The index stops at the last entry: with two answers, four requests get entries 0, 1, 1 and
    // 1.
    const StandInAnswer &answer = route.answers[std::min(route.next, route.answers.size() - 1)];
    ++route.next;
    // Returned as a copy made under the lock, so the test may replace the route while this answer
    // is still being sent.
    return answer;
}

std::optional<StandInAnswer> BackendStandIn::Private::misbehavingAnswerFor(const httplib::Request &request)
{
    // answerFor takes and releases the mutex itself, so it has to come before the lock below.
    std::optional<StandInAnswer> answer = answerFor(request);
    const std::lock_guard lock(mutex);
    if (answer && spoiler) {
        // The request is converted again instead of read from the log, which may have been cleared
        // or extended by now.
        if (std::optional<StandInAnswer> spoiled = spoiler(logEntry(request), *answer))
            answer = std::move(spoiled);
    }
    if (!answer || !misbehaviour)
        return answer;
    const QByteArray method = bytes(request.method);
    const QString path = fromStd(request.path);
    const std::optional<StandInMisbehaviour::Fault> fault
        = misbehaviour->faultFor(method, path, requestCounts[{method, path}]++);
    if (!fault)
        return answer;
    QString sent;
    StandInAnswer spoiled = StandInMisbehaviour::apply(*fault, *answer, path, &sent);
    faults.append(sent + QStringLiteral(": ") + QString::fromLatin1(method) + u' ' + path);
    return spoiled;
}

// Waits on a gate of its own that nobody opens, so the wait ends through the condition: either the
// time is up or the server is stopping.
bool BackendStandIn::Private::pause(std::chrono::milliseconds span)
{
    StandInGate timer;
    const auto until = std::chrono::steady_clock::now() + span;
    timer.wait([&] { return stopping || std::chrono::steady_clock::now() >= until; });
    return !stopping;
}

// Fetches the answer, waits out its delay and gate, then sets the status, the headers and the part
// of the body to send, and picks one of four ways to send it.
void BackendStandIn::Private::handle(const httplib::Request &request, httplib::Response &response)
{
    // The stand-in answers ranges itself (only where the answer says so); httplib must not slice again.
    const_cast<httplib::Request &>(request).ranges.clear();
    std::optional<StandInAnswer> answer = misbehavingAnswerFor(request);
    if (!answer) {
        response.status = 404;
        response.set_content("no route", "text/plain");
        return;
    }
    if (answer->delay.count() > 0)
        pause(answer->delay);
    // A gate at piece 0 holds back the whole response, status included; a gate at a later piece is
    // waited for in sendPieces.
    if (answer->gate && answer->holdAtPiece == 0 && !answer->gate->wait([&] { return stopping.load(); }))
        return;
    response.status = answer->status;
    for (const auto &[name, value] : answer->headers.fields()) {
        // The content type is left out because the calls that attach the body set it from type.
        if (name.compare("Content-Type", Qt::CaseInsensitive) != 0)
            response.set_header(name.toStdString(), value.toStdString());
    }
    // The part of the body to send: all of it, or the range asked for.
    qsizetype offset = 0;
    qsizetype length = answer->body.size();
    if (answer->acceptRanges && answer->status == 200) {
        response.set_header("Accept-Ranges", "bytes");
        if (request.has_header("Range")) {
            const qsizetype size = answer->body.size();
            // For 1000 bytes, "bytes=900-" gives status 206, "bytes 900-999/1000", offset 900 and
            // length 100; the 1 is added because both ends are included.
            if (const auto range = singleRange(request, size)) {
                response.status = 206;
                response.set_header("Content-Range",
                    QStringLiteral("bytes %1-%2/%3").arg(range->first).arg(range->second).arg(size).toStdString());
                offset = range->first;
                length = range->second - range->first + 1;
            } else {
                // A header that singleRange cannot satisfy gets 416 with the full size and no
                // body, rather than the whole content.
                response.status = 416;
                response.set_header("Content-Range", QStringLiteral("bytes */%1").arg(size).toStdString());
                length = 0;
            }
        }
    }
    const std::string type = answer->headers.value("Content-Type").value_or("application/octet-stream").toStdString();
    if (answer->cutAfterBytes || !answer->pieces.isEmpty()) {
        answer->body = answer->body.mid(offset, length);
        // The cut is tested first, so an answer with both settings is cut; sendCut then joins the
        // pieces itself.
        if (answer->cutAfterBytes)
            sendCut(*answer, response);
        else
            sendPieces(*answer, response);
    } else if (length >= kStreamedBodyBytes) {
        sendSlice(answer->body, offset, length, type, response);
    } else {
        // Small bodies are copied into the response, so nothing has to outlive this call.
        response.set_content(std::string(answer->body.constData() + offset, size_t(length)), type);
    }
}

void BackendStandIn::Private::sendSlice(
    const QByteArray &body, qsizetype offset, qsizetype length, const std::string &type, httplib::Response &response)
{
    // Sent from the answer's own bytes, a piece at a time: a large archive is neither copied nor held twice, and a
    // client that hangs up stops the sending.
    response.set_content_provider(
        size_t(length), type, [this, body, offset](size_t from, size_t remaining, httplib::DataSink &sink) {
            // Asked again before each piece, so a shutdown does not have to wait for the rest of a
            // large download; false ends the connection.
            if (stopping)
                return false;
            // A slice of 2.5 MiB goes out as 1, 1 and 0.5 MiB. from counts from the start of the
            // slice, hence the added offset below.
            const size_t piece = std::min<size_t>(remaining, kStreamedPieceBytes);
            return sink.write(body.constData() + offset + qsizetype(from), piece);
        });
}

void BackendStandIn::Private::sendPieces(const StandInAnswer &answer, httplib::Response &response)
{
    const std::string type = answer.headers.value("Content-Type").value_or("application/octet-stream").toStdString();
    // Writes the next piece, holding first where the answer says; false drops the connection.
    auto writeNext = [this, answer, next = 0](httplib::DataSink &sink) mutable {
        // Past the last piece: done() tells httplib that the chunked body is complete.
        if (next >= answer.pieces.size()) {
            sink.done();
            return true;
        }
        // The delay falls between pieces, so the first goes out without it.
        if (next > 0 && answer.pieceDelay.count() > 0 && !pause(answer.pieceDelay))
            return false;
        if (answer.gate && next == answer.holdAtPiece) {
            // The wait also ends when the server stops or the client hangs up. With cutAtHold the
            // connection is dropped here even after the gate has opened.
            if (!answer.gate->wait([&] { return stopping.load() || !sink.is_writable(); }) || answer.cutAtHold)
                return false;
        }
        // next lives in the lambda and outlasts each call, so every call of the provider sends one
        // piece.
        const QByteArray &piece = answer.pieces[next++];
        return sink.write(piece.constData(), size_t(piece.size()));
    };
    if (answer.announceLength) {
        // The total of the pieces is announced as the content length, so a client can tell when a
        // drop came too early.
        response.set_content_provider(size_t(answer.pieces.join().size()), type,
            [writeNext](size_t, size_t, httplib::DataSink &sink) mutable { return writeNext(sink); });
        return;
    }
    // No length is announced here; the body goes out chunked and ends with done().
    response.set_chunked_content_provider(
        type, [writeNext](size_t, httplib::DataSink &sink) mutable { return writeNext(sink); });
}

void BackendStandIn::Private::sendCut(const StandInAnswer &answer, httplib::Response &response)
{
    const QByteArray body = answer.pieces.isEmpty() ? answer.body : answer.pieces.join();
    // A limit beyond the body's size leaves it whole, and then nothing is cut.
    const QByteArray sent = body.left(*answer.cutAfterBytes);
    const std::string type = answer.headers.value("Content-Type").value_or("application/octet-stream").toStdString();
    // Announces the full size but hands over less: of 1000 bytes cut after 300, the first call
    // writes 300, and the next, at offset 300, returns false. A cut after 0 bytes sends headers
    // and no body.
    response.set_content_provider(size_t(body.size()), type, [sent](size_t offset, size_t, httplib::DataSink &sink) {
        if (offset < size_t(sent.size()))
            return sink.write(sent.constData() + offset, size_t(sent.size()) - offset);
        return false; // drops the connection short of the announced length
    });
}
