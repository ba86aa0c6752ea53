#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

// Where the back end lives: every host the application talks to, as settings with the released values as
// defaults. Start-up fills it from its settings source and installs it before any request or worker exists;
// code that builds URLs or masks texts reads the installed value, and tests pass their own.
struct ApiSettings {
    // The primary base: an HTTPS origin without a trailing "/"; every endpoint is built on it.
    QString primaryBaseUrl = QStringLiteral("https://api.zelmora.kz");
    // The host that makes the primary base the production one (regional routing exists only then).
    QString productionHost = QStringLiteral("api.zelmora.kz");
    // The built-in regional bases: one host over HTTPS and over plain HTTP.
    QString regionalHttpsBaseUrl = QStringLiteral("https://203.0.113.10");
    QString regionalHttpBaseUrl = QStringLiteral("http://203.0.113.10");
    // The maker's former domain; URLs on it or its subdomains move onto the primary host.
    QString legacyDomain = QStringLiteral("strova.kz");
    // Outside geo-IP services asked for the caller's country when the back end cannot tell: HTTPS endpoints that
    // answer JSON with the country under "country", "country_code" or a similar key.
    QStringList geoIpUrls = {QStringLiteral("https://ipapi.co/json/"), QStringLiteral("https://ipwho.is/"),
        QStringLiteral("https://api.country.is/")};
    // The Kazakh-language encyclopedia asked for author portraits (its page-summary endpoint): an HTTPS origin
    // without a trailing "/".
    QString encyclopediaBaseUrl = QStringLiteral("https://kk.wikipedia.org");
    // The four outside Kazakh sites whose search pages an author profile built on the device links to: HTTPS
    // origins without a trailing "/", and the names the links give two of them.
    QString literaturePortalBaseUrl = QStringLiteral("https://adebiportal.kz");
    QString infoPortalBaseUrl = QStringLiteral("https://abai.kz");
    QString infoPortalName = QStringLiteral("Abai.kz");
    QString literaryNewspaperBaseUrl = QStringLiteral("https://qazaqadebieti.kz");
    QString nationalNewspaperBaseUrl = QStringLiteral("https://egemen.kz");
    QString nationalNewspaperName = QStringLiteral("Егемен Қазақстан");

    // The video platform's host names: its main site, its short-link host and its privacy-enhanced embed host.
    // An address on one of them or a subdomain counts as the platform's.
    QString videoPlatformHost = QStringLiteral("youtube.com");
    QString videoPlatformShortHost = QStringLiteral("youtu.be");
    QString videoPlatformEmbedHost = QStringLiteral("youtube-nocookie.com");
    // The video platform's watch page (an https address) and the host of its still images.
    QString videoWatchEndpoint = QStringLiteral("https://www.youtube.com/watch");
    QString videoStillImageHost = QStringLiteral("i.ytimg.com");
    // The Chinese video platform's host and the messenger's, whose pages play in the web view.
    QString tencentVideoHost = QStringLiteral("v.qq.com");
    QString wechatHost = QStringLiteral("weixin.qq.com");

    // The public HTTPS origin of the back end's site, against which relative media paths of content are resolved;
    // empty means the primary base. Only an https origin is taken from a settings source.
    QString siteOrigin {};

    // Whether an administrator's visit to the media hub deletes courses exactly 150 days old on the server ("1",
    // "true", "yes" or "on" under "api.media_course_cleanup"); off by default, so a view deletes nothing unasked.
    bool mediaCourseCleanup = false;

    // The site origin in force: `siteOrigin`, else the primary base.
    QString siteOriginUrl() const { return siteOrigin.isEmpty() ? primaryBaseUrl : siteOrigin; }

    // The host of the primary base (lower-cased), or empty when it does not parse.
    QString primaryHost() const;

    // Reads each value from `source` by key ("api.primary_base_url", "api.production_host",
    // "api.regional_https_base_url", "api.regional_http_base_url", "api.legacy_domain", "api.geo_ip_urls" as URLs
    // separated by commas or white space, "api.encyclopedia_base_url", "api.site_origin" reduced to its origin,
    // "api.literature_portal_base_url", "api.info_portal_base_url", "api.literary_newspaper_base_url",
    // "api.national_newspaper_base_url" likewise, "api.info_portal_name", "api.national_newspaper_name",
    // "api.video_platform_host", "api.video_platform_short_host", "api.video_platform_embed_host", "api.tencent_video_host", "api.wechat_host", "api.video_still_image_host"
    // lower-cased, "api.video_watch_endpoint" only as an https URL); a key the
    // source does not know, or gives blank, keeps its default. Values are trimmed; bases lose their trailing "/". A
    // site origin or outside site that is not an https URL with a host is ignored, so content pictures are never
    // fetched, nor profile links opened, over another scheme.
    using Source = std::function<std::optional<QString>(QStringView key)>;
    static ApiSettings fromSource(const Source &source);
    // fromSource over the environment: "api.primary_base_url" is ZELMORA_API_PRIMARY_BASE_URL, and so on.
    static ApiSettings fromEnvironment();

    // The settings in force for the process: the defaults until start-up installs others.
    static const ApiSettings &current();
    static void install(ApiSettings settings);
};
