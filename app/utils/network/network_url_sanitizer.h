#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>
#include <optional>

// What to do with a value that is not an http(s) URL (a path relative to the web root, usually).
enum class RelativeUrl { KeepAsIs, PrependBase };

// Turns URLs written by the back end (quoted, with backslashes, web-root relative, placeholder words, plain
// HTTP, loopback or IP-literal hosts, the legacy domain) into URLs the application can fetch. It only cleans:
// code that opens, downloads or plays a URL still checks its scheme.
class NetworkUrlSanitizer {
public:
    // `primaryBaseUrl`: the API's origin, whose host takes the place of the legacy domain; `legacyDomain`: the
    // maker's former domain, empty for none.
    NetworkUrlSanitizer(const QString &primaryBaseUrl, const QString &legacyDomain);

    // The cleaned URL, or none for an empty value or a placeholder word ("null", "n/a", ...). `baseUrl` is the
    // origin put in front of relative paths (with RelativeUrl::PrependBase) and in place of loopback hosts.
    std::optional<QString> sanitize(
        const QString &value, QStringView baseUrl = {}, RelativeUrl relative = RelativeUrl::KeepAsIs) const;

    // The trimmed text, moved onto the primary host when it is a URL on the legacy domain.
    QString migrateLegacyAppUrl(QStringView text) const;
    // The URI moved onto the primary host (https, no port) when it is on the legacy domain.
    QUrl migrateLegacyAppUri(const QUrl &uri) const;
    bool isLegacyHost(QStringView host) const;

private:
    std::optional<QUrl> parseBase(QStringView baseUrl) const;

    QString m_primaryHost;
    QString m_legacyDomain;
};
