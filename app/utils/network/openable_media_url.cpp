/*
 * Decides by scheme first and consults the regional base only for http, comparing host and port
 * but not the path.
 */
#include "app/utils/network/openable_media_url.h"

#include "app/utils/network/url_origin.h"

using namespace Qt::StringLiterals;

namespace openableMediaUrl {

bool isOpenable(const QUrl &url, QStringView regionalHttpBase)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https"_s)
        return true;
    if (scheme != u"http"_s)
        return false;
    // A blank base has no host, so every http address is refused then.
    const QUrl twin(regionalHttpBase.toString());
    return !twin.host().isEmpty() && twin.scheme().toLower() == u"http"_s
        && url.host().compare(twin.host(), Qt::CaseInsensitive) == 0
        && urlOrigin::effectivePort(url) == urlOrigin::effectivePort(twin);
}

bool isOpenableAddress(QStringView url, QStringView regionalHttpBase)
{
    const QString trimmed = url.trimmed().toString();
    if (trimmed.isEmpty())
        return false;
    // Strict mode makes malformed text an invalid QUrl, which isOpenable() turns down, instead of
    // repairing it.
    return isOpenable(QUrl(trimmed, QUrl::StrictMode), regionalHttpBase);
}

} // namespace openableMediaUrl
