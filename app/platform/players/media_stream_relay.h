#pragma once

#include "app/utils/network/http_headers.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class HttpClient;

// Qt's media player sends no request headers of its own, yet the back end's streams want the country, the
// session and the device. The relay is a small HTTP server on 127.0.0.1, on a thread of its own: each opened
// stream gets an unguessable path, and what a player asks there (a Range included) is sent on to the real address
// with the playback headers, the answer streamed back piece by piece as it arrives. It answers loopback peers that
// name its own address, on a live path only (404 otherwise), passes on only plain byte ranges, closes a connection
// whose request does not come within 10 s and tells the player (504) when the server gives no answer within 15 s.
// It never writes a header value anywhere.
class MediaStreamRelay {
public:
    struct Dependencies {
        // Makes the client the relay sends through; called once, on the relay's thread.
        std::function<std::unique_ptr<HttpClient>()> client;
        // The regional twin's plain-HTTP base: the one http host a stream may come from.
        QString regionalHttpBase;
        // How long a connection may take to send its request, and the stream's server to answer it.
        std::chrono::milliseconds requestHeadLimit = std::chrono::seconds(10);
        std::chrono::milliseconds answerLimit = std::chrono::seconds(15);
    };

    // The relay's timers (a request's and an answer's limits) run on `clock`, on the relay's thread.
    MediaStreamRelay(Clock &clock, Dependencies dependencies);
    ~MediaStreamRelay();
    MediaStreamRelay(const MediaStreamRelay &) = delete;
    MediaStreamRelay &operator=(const MediaStreamRelay &) = delete;

    // The process's relay, made by the services' owner on first use (UI thread), over a platform client with the
    // process's settings, and stopped with the application object.
    static MediaStreamRelay &instance();

    // The loopback address a player opens in place of `source`, or none when the source is not https (or http on
    // the regional twin) or the relay could not listen. Nothing is requested before a player asks.
    std::optional<QUrl> open(const QUrl &source, HttpHeaders headers);
    // Forgets the address and ends the requests still answering on it: the player that used it is gone.
    void close(const QUrl &relayUrl);

    int port() const;

private:
    struct Shared;
    class Worker;

    std::shared_ptr<Shared> m_shared;
    QString m_regionalHttpBase;
    std::unique_ptr<Worker> m_worker;
};
