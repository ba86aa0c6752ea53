#pragma once

#include "app/platform/players/media_user_agents.h"
#include "app/utils/network/http_headers.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;
class DeviceIdService;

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
