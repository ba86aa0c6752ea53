/*
 * Turns a server-given song address into one that may be fetched, or into nullopt as soon as one
 * check fails.
 */
#include "app/services/songs/kazakh_song_urls.h"

#include "app/config/api_settings.h"
#include "app/utils/network/network_url_sanitizer.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace songUrls {

std::optional<QString> safeSongUrl(const QString &text, const ApiSettings &settings)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<QString> cleaned = NetworkUrlSanitizer(settings.primaryBaseUrl, settings.legacyDomain).sanitize(text);
    if (!cleaned)
        return std::nullopt;
    // The checks read the cleaned text, since that is what the caller gets back.
    const QUrl url(*cleaned);
    if (!url.isValid() || url.scheme().compare(u"https"_s, Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    return cleaned;
}

} // namespace songUrls
