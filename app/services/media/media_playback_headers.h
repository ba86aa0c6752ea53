#pragma once

#include "app/platform/http_headers.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;
class DeviceIdService;

// The one User-Agent of each kind of media request; the watch screens and the lesson player share them.
namespace mediaUserAgents {
inline const QString audioPlayer = QStringLiteral("Zelmora/1.0 (Qt Audio Player)");
inline const QString videoPlayer = QStringLiteral("Zelmora/1.0 (Qt Video Player)");
inline const QString videoPreflight = QStringLiteral("Zelmora/1.0 (Qt Video Preflight)");
} // namespace mediaUserAgents

// What the playback headers are built from.
struct MediaPlaybackHeaderSources {
    const ApiConfig &api;
    // The country detected within the last day, or none.
    std::function<std::optional<QString>()> country;
    DeviceIdService &deviceIds;

    // The process's configuration, region cache and device identity.
    static MediaPlaybackHeaderSources process();
};

// The headers a player sends when it streams `uri`: "Accept" and the caller's User-Agent; for an https address of
// the back end's own origins also the country and, with a non-blank token, the bearer token and the device
// identity. Outside hosts and plain http never see the token. Fails when the identity store fails.
QCoro::Task<HttpHeaders> buildMediaPlaybackHeaders(QUrl uri, std::optional<QString> authToken, QString userAgent,
    MediaPlaybackHeaderSources sources = MediaPlaybackHeaderSources::process());
