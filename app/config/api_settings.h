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

    // The host of the primary base (lower-cased), or empty when it does not parse.
    QString primaryHost() const;

    // Reads each value from `source` by key ("api.primary_base_url", "api.production_host",
    // "api.regional_https_base_url", "api.regional_http_base_url", "api.legacy_domain", "api.geo_ip_urls" as URLs
    // separated by commas or white space); a key the source does not know, or gives blank, keeps its default.
    // Values are trimmed; bases lose their trailing "/".
    using Source = std::function<std::optional<QString>(QStringView key)>;
    static ApiSettings fromSource(const Source &source);
    // fromSource over the environment: "api.primary_base_url" is ZELMORA_API_PRIMARY_BASE_URL, and so on.
    static ApiSettings fromEnvironment();

    // The settings in force for the process: the defaults until start-up installs others.
    static const ApiSettings &current();
    static void install(ApiSettings settings);
};
