/*
 * Builds the headers in steps of growing trust and returns early at the first condition that
 * fails, so each later header goes only to addresses that passed all earlier checks.
 */
#include "app/services/media/media_playback_headers.h"

#include "app/config/api_config.h"
#include "app/services/server_access/device_id_service.h"

using namespace Qt::StringLiterals;

QCoro::Task<HttpHeaders> buildMediaPlaybackHeaders(
    QUrl uri, std::optional<QString> authToken, QString userAgent, MediaPlaybackHeaderSources sources)
{
    HttpHeaders headers {{"Accept", "*/*"}, {"User-Agent", userAgent.toUtf8()}};
    if (!sources.api.isAppOrigin(uri))
        co_return headers;
    // An address without a scheme passes; any other scheme than https stops here, before country
    // and token.
    if (!uri.scheme().isEmpty() && uri.scheme().toLower() != u"https"_s)
        co_return headers;
    // The country function may be unset, which counts as no country.
    if (const std::optional<QString> country = sources.country ? sources.country() : std::nullopt)
        headers.set("X-Client-Country", country->toUtf8());
    const QString token = authToken.value_or(QString()).trimmed();
    if (token.isEmpty())
        co_return headers;
    headers.set("Authorization", "Bearer " + token.toUtf8());
    // Asked for only with a token, so a signed-out player does not touch the identity store.
    const std::map<QString, QString> identity = co_await sources.deviceIds.buildIdentityHeaders();
    for (const auto &[name, value] : identity)
        headers.set(name.toUtf8(), value.toUtf8());
    co_return headers;
}
