/*
 * Chooses which copy of an uploaded video a viewer gets and turns the chosen link into the address
 * a player opens. Raw links pass through normalizeAssetUrl, resolve walks the candidate platforms
 * in order, and playbackUrl rewrites a YouTube link into a watch page when it can find an
 * identifier. The caller then asks looksLikeDirectMedia whether that address goes to the native
 * player or to a web page. The videoWatchPage functions build the framing page and read back what
 * a loaded page says. The methods keep no state beyond the hosts and links given at construction.
 */
#include "app/controllers/media/video_source_resolver.h"

#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Folds a missing, empty or whitespace-only text into none, so callers need to test a single case;
// other text comes back trimmed.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The dot is added before the suffix test so that a match falls on a label boundary: for the
// domain "b.c", the host "m.b.c" passes and "xb.c" does not. An empty domain is refused first,
// since an unset setting would otherwise equal an empty host. Both arguments are compared as
// given, so the caller lowers the case.
bool hostIsOrUnder(const QString &host, const QString &domain)
{
    if (domain.isEmpty())
        return false;
    return host == domain || host.endsWith(u'.' + domain);
}

QString htmlAttribute(const QString &text)
{
    // The ampersand is escaped by toHtmlEscaped, so the apostrophe has to be replaced afterwards;
    // the other way round its entity would be escaped a second time.
    return text.toHtmlEscaped().replace(u'\'', u"&#39;"_s);
}

} // namespace

VideoSourceResolver::Hosts VideoSourceResolver::Hosts::from(const ApiSettings &settings)
{
    // Values are matched to the fields of Hosts by position. Keep both orders in step, because two
    // swapped hosts would still compile.
    return Hosts {settings.siteOriginUrl(), settings.videoPlatformHost, settings.videoPlatformShortHost,
        settings.videoPlatformEmbedHost, settings.tencentVideoHost, settings.wechatHost, settings.videoWatchEndpoint,
        settings.videoStillImageHost};
}

VideoSourceResolver::VideoSourceResolver(Hosts hosts, VideoLinks links)
    : m_hosts(std::move(hosts))
    , m_links(std::move(links))
{
}

QString VideoSourceResolver::primaryPlatformForViewer(const std::optional<QString> &countryCode)
{
    return isChinaIp(countryCode) ? tencent : youtube;
}

bool VideoSourceResolver::isChinaIp(const std::optional<QString> &countryCode)
{
    // The comparison is exact: "CN" matches, while "cn" or an undetected country counts as outside
    // China and leads to YouTube.
    return countryCode && *countryCode == u"CN"_s;
}

QString VideoSourceResolver::normalizePlatformName(const QString &requested)
{
    const QString name = requested.trimmed().toLower();
    if (name == u"tencent"_s)
        return tencent;
    if (name == u"direct"_s)
        return direct;
    // Unknown and empty names end here too, so callers get one of the three platform constants
    // back.
    return youtube;
}

std::optional<QString> VideoSourceResolver::normalizeAssetUrl(const std::optional<QString> &url) const
{
    const std::optional<QString> text = nonBlank(url);
    if (!text)
        return std::nullopt;
    // Tested for blank a second time because the sanitizer may leave nothing of a text that was
    // not blank before.
    return nonBlank(sanitizeNetworkUrl(*text, m_hosts.siteOrigin, RelativeUrl::PrependBase));
}

std::optional<QString> VideoSourceResolver::candidateUrl(
    const QString &platform, const std::optional<QString> &fallback) const
{
    // Tencent borrows the fallback when it has no link of its own, so a source reported as Tencent
    // may carry the fallback address. YouTube below does not borrow.
    if (platform == tencent) {
        const std::optional<QString> url = normalizeAssetUrl(m_links.tencentUrl);
        return url ? url : fallback;
    }
    if (platform == direct)
        return fallback;
    return normalizeAssetUrl(m_links.youtubeUrl);
}

ResolvedVideoSource VideoSourceResolver::resolve(
    bool automatic, const std::optional<QString> &countryCode, QString requested) const
{
    const QString name = normalizePlatformName(requested);
    const std::optional<QString> fallback = normalizeAssetUrl(m_links.fallbackUrl);
    // A direct request skips the candidates and reports no platform; the caller derives the name
    // from its own request.
    if (name == direct)
        return ResolvedVideoSource {std::nullopt, fallback, fallback};
    // The requested platform is tried first, and without automatic it is the sole candidate.
    QStringList candidates {name};
    if (automatic) {
        const QStringList order
            = isChinaIp(countryCode) ? QStringList {tencent, direct} : QStringList {youtube, direct, tencent};
        // Adds the country's order behind the request without repeating it. A YouTube request from
        // outside China gives YouTube, direct, Tencent; with no YouTube link but a fallback, the
        // second candidate wins and the source is direct.
        for (const QString &platform : order) {
            if (!candidates.contains(platform))
                candidates << platform;
        }
    }
    for (const QString &candidate : candidates) {
        if (const std::optional<QString> url = nonBlank(candidateUrl(candidate, fallback)))
            return ResolvedVideoSource {candidate, url, url};
    }
    // No candidate had a link, yet the target keeps the fallback, so a manual YouTube request may
    // still have something to open.
    return ResolvedVideoSource {std::nullopt, std::nullopt, fallback};
}

std::optional<QString> VideoSourceResolver::extractYouTubeVideoId(const QString &url) const
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl parsed(text, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    // A "v" parameter wins on whatever host the address has; the path is looked at when it is
    // missing or empty.
    const QString v = QUrlQuery(parsed).queryItemValue(u"v"_s, QUrl::FullyDecoded);
    if (!v.isEmpty())
        return v;
    const QStringList segments = parsed.path().split(u'/', Qt::SkipEmptyParts);
    const QString host = parsed.host().toLower();
    // On the short host the identifier is the first path segment: "/abc123" gives "abc123", and a
    // bare host gives none.
    if (!m_hosts.videoPlatformShortHost.isEmpty() && host.contains(m_hosts.videoPlatformShortHost))
        return segments.isEmpty() ? std::nullopt : std::optional<QString>(segments.first());
    const qsizetype shorts = segments.indexOf(u"shorts"_s);
    // The bounds test covers an address that ends in "/shorts" with nothing after it;
    // "/shorts/abc123" gives "abc123".
    if (shorts >= 0 && shorts + 1 < segments.size())
        return segments.at(shorts + 1);
    return std::nullopt;
}

std::optional<QString> VideoSourceResolver::youtubeThumbnailUrl(const QString &url) const
{
    const std::optional<QString> id = extractYouTubeVideoId(url);
    if (!id || m_hosts.stillImageHost.isEmpty())
        return std::nullopt;
    QUrl still;
    still.setScheme(u"https"_s);
    still.setHost(m_hosts.stillImageHost);
    still.setPath(u"/vi/"_s + *id + u"/hqdefault.jpg"_s);
    return still.toString(QUrl::FullyEncoded);
}

std::optional<QString> VideoSourceResolver::playbackUrl(
    const QString &platform, const std::optional<QString> &url, const std::optional<QString> &targetUrl) const
{
    const std::optional<QString> target = nonBlank(targetUrl);
    if (!target)
        return std::nullopt;
    // The identifier comes from the platform link, not from the target. Without one, the target
    // itself is opened, as for the other platforms.
    if (platform == youtube) {
        if (const std::optional<QString> link = nonBlank(url)) {
            if (const std::optional<QString> id = extractYouTubeVideoId(*link)) {
                QUrl watch(m_hosts.watchEndpoint);
                QUrlQuery query;
                query.addQueryItem(u"v"_s, *id);
                query.addQueryItem(u"app"_s, u"desktop"_s);
                query.addQueryItem(u"persist_app"_s, u"1"_s);
                watch.setQuery(query);
                return watch.toString(QUrl::FullyEncoded);
            }
        }
    }
    return target;
}

bool VideoSourceResolver::looksLikeDirectMedia(const QString &url) const
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    // Text that does not parse strictly is tested whole as if it were a path, with an empty host,
    // so a plain file name ending in ".mp4" still counts as media.
    const QString path = parsed.isValid() ? parsed.path().toLower() : url.trimmed().toLower();
    const QString host = parsed.isValid() ? parsed.host().toLower() : QString();
    // Path marks and file extensions are tested before the hosts, so they decide even for an
    // address on a platform host.
    if (path.contains(u"/api/mediafile/"_s) || path.endsWith(u"/stream"_s) || path.contains(u"/uploads/video"_s)
        || path.contains(u"/video/stream"_s))
        return true;
    for (const char16_t *extension : {u".mp4", u".m3u8", u".mov", u".webm"}) {
        if (path.endsWith(QStringView(extension)))
            return true;
    }
    for (const QString &domain : {m_hosts.videoPlatformHost, m_hosts.videoPlatformShortHost, m_hosts.tencentVideoHost,
             m_hosts.wechatHost}) {
        if (!domain.isEmpty() && host.contains(domain))
            return false;
    }
    // What remains counts as media when it sits on the site's own host; other hosts are treated as
    // pages.
    return !host.isEmpty() && host == QUrl(m_hosts.siteOrigin).host().toLower();
}

bool VideoSourceResolver::isAppHostedMediaUrl(const QString &url) const
{
    // Stricter than looksLikeDirectMedia: the host has to equal the site's and the path has to
    // carry one of the media marks, so a file extension alone is not enough.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()
        || parsed.host().toLower() != QUrl(m_hosts.siteOrigin).host().toLower())
        return false;
    const QString path = parsed.path().toLower();
    return path.contains(u"/api/mediafile/"_s) || path.endsWith(u"/stream"_s) || path.contains(u"/uploads/media/"_s)
        || path.contains(u"/uploads/video"_s) || path.contains(u"/video/stream"_s);
}

bool VideoSourceResolver::isPlatformHost(const QString &host) const
{
    const QString lower = host.toLower();
    for (const QString &domain : {m_hosts.videoPlatformHost, m_hosts.videoPlatformShortHost,
             m_hosts.videoPlatformEmbedHost, m_hosts.tencentVideoHost, m_hosts.wechatHost}) {
        if (hostIsOrUnder(lower, domain))
            return true;
    }
    // The watch page's host is read from its endpoint, so it is accepted even if it differs from
    // the configured platform hosts.
    return hostIsOrUnder(lower, QUrl(m_hosts.watchEndpoint).host().toLower());
}

namespace videoWatchPage {

QString embeddedPlayerHtml(const QString &playbackUrl, const QString &title)
{
    const QString shownTitle = title.trimmed().isEmpty() ? u"Zelmora Video"_s : title.trimmed();
    // The address and the title land inside double-quoted attributes, which is why both go through
    // htmlAttribute.
    return u"<!DOCTYPE html><html lang=\"kk\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, maximum-scale=1.0, "
           "user-scalable=no\">"
           "<style>html,body{margin:0;padding:0;background:#000;overflow:hidden;width:100%;height:100%;}"
           "iframe{position:fixed;top:0;left:0;width:100vw;height:100vh;border:0;}</style></head><body>"
           "<iframe src=\""_s
        + htmlAttribute(playbackUrl) + u"\" title=\""_s + htmlAttribute(shownTitle)
        + u"\" allow=\"autoplay; fullscreen; encrypted-media; picture-in-picture\" allowfullscreen playsinline "
          "referrerpolicy=\"strict-origin-when-cross-origin\"></iframe></body></html>"_s;
}

QString inspectionScript()
{
    // The phrases are tried in order and the first hit is returned, so the broad "watch on
    // youtube" stands last: a page that also says "video unavailable" gives "video_unavailable".
    // The text is lowered first, so new phrases have to be in lower case.
    return uR"((function(){var t=((document.title||'')+'\n'+((document.body&&document.body.innerText)||'')).toLowerCase();
var p=[['blocked it on copyright grounds','copyright_blocked'],['video unavailable','video_unavailable'],
['player configuration error','player_config_error'],['error 153','error_153'],['watch on youtube','watch_on_youtube']];
for(var i=0;i<p.length;i++){if(t.indexOf(p[i][0])>=0)return p[i][1];}return 'ok';})())"_s;
}

QString normalizeVerdict(const QString &raw)
{
    QString text = raw.trimmed();
    // A script result may arrive as a quoted string, so one outer pair is removed: a quoted ok
    // becomes ok. The length test keeps a lone quote from counting as both ends of a pair.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    text.replace(u"\\\""_s, u"\""_s).replace(u"\\n"_s, u"\n"_s).replace(u"\\r"_s, u"\r"_s);
    return text.trimmed().toLower();
}

} // namespace videoWatchPage
