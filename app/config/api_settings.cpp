/*
 * Fills the API settings from named keys, using environment variables or another lookup function
 * as the source, and keeps one installed copy for the process. Blank or missing values leave most
 * defaults alone, while values that will be opened as sites are reduced to an https origin or
 * refused. Install has to run before the first user copies the settings, because replacing them
 * later does not update such copies.
 */
#include "app/config/api_settings.h"

#include <QRegularExpression>
#include <QUrl>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace {

// Paths are appended with their own leading slash, so a slash left on the base would be doubled.
QString withoutTrailingSlashes(QString text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// Replaced only at start-up, before other threads read it.
ApiSettings &installed()
{
    static ApiSettings settings;
    return settings;
}

// "https://host[:port]" of an https URL with a host, else empty.
QString httpsOrigin(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(u"https"_s, Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return {};
    QString origin = u"https://"_s + url.host();
    if (url.port() > 0 && url.port() != 443)
        origin += u':' + QString::number(url.port());
    return origin;
}

} // namespace

QString ApiSettings::primaryHost() const
{
    // Empty when the base has no scheme, since QUrl then reads "a.example" as a path.
    return QUrl(primaryBaseUrl.trimmed()).host();
}

ApiSettings ApiSettings::fromEnvironment()
{
    return fromSource([](QStringView key) -> std::optional<QString> {
        // "api.legacy_domain" is looked up as ZELMORA_API_LEGACY_DOMAIN.
        QString name = QStringLiteral("ZELMORA_") + key.toString().toUpper();
        name.replace(QLatin1Char('.'), QLatin1Char('_'));
        if (!qEnvironmentVariableIsSet(name.toLatin1().constData()))
            return std::nullopt;
        return qEnvironmentVariable(name.toLatin1().constData());
    });
}

ApiSettings ApiSettings::fromSource(const Source &source)
{
    ApiSettings settings;
    // Blank text counts as not given, so a variable that is set but empty cannot wipe a default. A
    // null source leaves each value as it was.
    const auto read = [&](QStringView key, QString &value, bool isBase) {
        const std::optional<QString> given = source ? source(key) : std::nullopt;
        if (!given || given->trimmed().isEmpty())
            return;
        value = isBase ? withoutTrailingSlashes(given->trimmed()) : given->trimmed();
    };
    read(u"api.primary_base_url", settings.primaryBaseUrl, true);
    read(u"api.production_host", settings.productionHost, false);
    read(u"api.regional_https_base_url", settings.regionalHttpsBaseUrl, true);
    read(u"api.regional_http_base_url", settings.regionalHttpBaseUrl, true);
    read(u"api.legacy_domain", settings.legacyDomain, false);
    read(u"api.encyclopedia_base_url", settings.encyclopediaBaseUrl, true);
    read(u"api.info_portal_name", settings.infoPortalName, false);
    read(u"api.national_newspaper_name", settings.nationalNewspaperName, false);
    // Pointers are paired with the keys so that the loop writes into the settings themselves.
    // Lower-casing runs for defaults as well as given values.
    for (const auto &[key, host] : {std::pair {u"api.video_platform_host", &settings.videoPlatformHost},
             std::pair {u"api.video_platform_short_host", &settings.videoPlatformShortHost},
             std::pair {u"api.video_platform_embed_host", &settings.videoPlatformEmbedHost},
             std::pair {u"api.tencent_video_host", &settings.tencentVideoHost},
             std::pair {u"api.wechat_host", &settings.wechatHost},
             std::pair {u"api.video_still_image_host", &settings.videoStillImageHost}}) {
        read(key, *host, false);
        *host = host->toLower();
    }
    // Profile links are opened in the user's browser: an outside site is taken only as an https origin.
    const auto readSite = [&](QStringView key, QString &value) {
        // Starts empty instead of from the default, so a missing or refused address leaves the
        // setting untouched.
        QString given;
        read(key, given, true);
        if (const QString origin = httpsOrigin(given); !origin.isEmpty())
            value = origin;
    };
    readSite(u"api.literature_portal_base_url", settings.literaturePortalBaseUrl);
    readSite(u"api.info_portal_base_url", settings.infoPortalBaseUrl);
    readSite(u"api.literary_newspaper_base_url", settings.literaryNewspaperBaseUrl);
    readSite(u"api.national_newspaper_base_url", settings.nationalNewspaperBaseUrl);
    // The web view opens the watch page: only an https address is taken.
    QString watchEndpoint;
    read(u"api.video_watch_endpoint", watchEndpoint, true);
    // Unlike the sites above, this address keeps its path and query; a refused one leaves the
    // default in place.
    if (const QUrl watch(watchEndpoint); watch.scheme() == u"https"_s && !watch.host().isEmpty())
        settings.videoWatchEndpoint = watch.toString();
    QString siteOrigin;
    read(u"api.site_origin", siteOrigin, true);
    // Assigned without a check: a missing or non-https value makes the site origin empty.
    settings.siteOrigin = httpsOrigin(siteOrigin);
    QString cleanup;
    read(u"api.media_course_cleanup", cleanup, false);
    // Any other text, or none, switches the cleanup off.
    settings.mediaCourseCleanup = QStringList {u"1"_s, u"true"_s, u"yes"_s, u"on"_s}.contains(cleanup.toLower());
    QString geoIpUrls;
    read(u"api.geo_ip_urls", geoIpUrls, false);
    // Commas and white space both separate, in any mix: "a, b" gives two entries. The given list
    // replaces the default instead of adding to it.
    if (!geoIpUrls.isEmpty())
        settings.geoIpUrls = geoIpUrls.split(QRegularExpression(u"[,\\s]+"_s), Qt::SkipEmptyParts);
    settings.productionHost = settings.productionHost.toLower();
    settings.legacyDomain = settings.legacyDomain.toLower();
    return settings;
}

const ApiSettings &ApiSettings::current()
{
    return installed();
}

void ApiSettings::install(ApiSettings settings)
{
    // Overwrites the object in place, so references from current() see the new values, while an
    // ApiConfig already built keeps its own copy.
    installed() = std::move(settings);
}
