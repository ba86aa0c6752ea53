#pragma once

#include "app/platform/http/http_client_options.h"
#include "tools/stand_in/stand_in_answer.h"
#include "tools/stand_in/stand_in_misbehaviour.h"
#include "tools/stand_in/stand_in_request.h"

#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The back end for tests and for trying the program by hand (zelmora-tool stand-in): an HTTPS server on
// 127.0.0.1, on its own threads, with a certificate from the test certificate authority for the given host names. Tests
// script answers per route and read the request log; a client made with clientOptions() trusts the authority and
// reaches this server under those host names. Later tests add routes to it, not new servers.
class BackendStandIn {
public:
    static inline const QString kDefaultHost = QStringLiteral("api.zelmora.test");

    // port 0: any free loopback port.
    explicit BackendStandIn(QStringList hostNames = {kDefaultHost}, int port = 0);
    ~BackendStandIn();
    BackendStandIn(const BackendStandIn &) = delete;
    BackendStandIn &operator=(const BackendStandIn &) = delete;

    int port() const;
    const QStringList &hostNames() const { return m_hostNames; }
    // "https://<first host name><pathAndQuery>", the address a test client asks for.
    QUrl url(const QString &pathAndQuery) const;

    // Every request for the method and path gets this answer.
    void route(const QByteArray &method, const QString &path, StandInAnswer answer);
    // Requests get these answers in turn; the last one repeats.
    void routeSequence(const QByteArray &method, const QString &path, std::vector<StandInAnswer> answers);
    // Every request for the method and path gets what the responder makes of it (on a server thread, with the
    // stand-in's lock held: it must not call the stand-in).
    using Responder = std::function<StandInAnswer(const StandInRequest &)>;
    void routeResponder(const QByteArray &method, const QString &path, Responder responder);
    // Every request for the method whose path lies under the prefix ("<prefix>/..."), and that no route of its own
    // answers, gets what the responder makes of it; the longest prefix wins. Same rules as routeResponder.
    void routeUnder(const QByteArray &method, const QString &prefix, Responder responder);
    // Unrouted requests get 404.

    // The back end's network endpoints as a healthy server: "/api/network/ping" answers healthy, "/health" 200,
    // "/api/network/region" and "/api/client/region" give the country (an answer without one when none).
    // "/api/downloads/nodes" and "/api/network/routing" stay unrouted (404) until a test scripts them.
    void routeNetworkEndpoints(const std::optional<QString> &country = std::nullopt);
    // A geo-IP service's answer carrying the country, as the outside services write it.
    static StandInAnswer geoProbeAnswer(const QString &country);

    // From now on every routed answer passes through the spoiler, which may send another in its place (none:
    // answers as routed again). Runs on a server thread with the stand-in's lock held, before any misbehaviour.
    using Spoiler = std::function<std::optional<StandInAnswer>(const StandInRequest &, const StandInAnswer &)>;
    void spoil(Spoiler spoiler);

    // From now on answers a share of the routed requests with faults (none: behaves again).
    void misbehave(std::optional<StandInMisbehaviour> misbehaviour);
    // The faults answered so far, in order: "503 Retry-After: GET /api/Books".
    QStringList faults() const;

    // Every request so far, in arrival order.
    std::vector<StandInRequest> requests() const;
    std::vector<StandInRequest> requests(const QByteArray &method, const QString &path) const;
    void clearRequests();

    QByteArray caCertificatePem() const;
    // Sends every host name of this server, on any port, to it.
    HostResolver resolver() const;
    // The given options with this server's authority trusted and its resolver installed.
    HttpClientOptions clientOptions(HttpClientOptions base = {}) const;

private:
    struct Private;

    QStringList m_hostNames;
    std::unique_ptr<Private> d;
};
