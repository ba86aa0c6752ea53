/*
 * Cleans a URL in two stages: first the text is repaired (quotes, slashes, root prefixes), then
 * the parsed URL gets its host, scheme and port rewritten. Values that need no host, such as asset
 * paths and placeholder words, leave between the two. The legacy-domain helpers serve both the URL
 * itself and the base it is joined to. The two members are set in the constructor and the methods
 * only read them.
 */
#include "app/utils/network/network_url_sanitizer.h"

#include "app/utils/network/url_origin.h"

using namespace Qt::StringLiterals;

// The primary URL needs its scheme: QUrl reads a bare "api.test" as a path, which would leave the
// primary host empty.
NetworkUrlSanitizer::NetworkUrlSanitizer(const QString &primaryBaseUrl, const QString &legacyDomain)
    : m_primaryHost(QUrl(primaryBaseUrl.trimmed()).host())
    , m_legacyDomain(legacyDomain.trimmed().toLower())
{
}

bool NetworkUrlSanitizer::isLegacyHost(QStringView host) const
{
    if (m_legacyDomain.isEmpty())
        return false;
    const QString lower = host.trimmed().toString().toLower();
    // The character before the suffix must be a dot. With "old.test" as the legacy domain,
    // "cdn.old.test" matches but "cold.test" does not.
    return lower == m_legacyDomain
        || (lower.endsWith(m_legacyDomain) && lower.size() > m_legacyDomain.size()
            && lower[lower.size() - m_legacyDomain.size() - 1] == u'.');
}

QUrl NetworkUrlSanitizer::migrateLegacyAppUri(const QUrl &uri) const
{
    const QString scheme = uri.scheme();
    if (!isLegacyHost(uri.host()) || !(scheme.isEmpty() || scheme == u"http" || scheme == u"https"))
        return uri;
    QUrl migrated = uri;
    migrated.setScheme(u"https"_s);
    migrated.setHost(m_primaryHost);
    migrated.setPort(-1);
    return migrated;
}

QString NetworkUrlSanitizer::migrateLegacyAppUrl(QStringView text) const
{
    const QString trimmed = text.trimmed().toString();
    const std::optional<QUrl> parsed = urlOrigin::parse(trimmed);
    if (!parsed)
        return trimmed;
    const QUrl migrated = migrateLegacyAppUri(*parsed);
    // An unchanged URL goes back as it was written, without passing through toText().
    return migrated == *parsed ? trimmed : urlOrigin::toText(migrated);
}

std::optional<QUrl> NetworkUrlSanitizer::parseBase(QStringView baseUrl) const
{
    const QStringView trimmed = baseUrl.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::optional<QUrl> base = urlOrigin::parse(trimmed);
    if (!base || base->host().isEmpty())
        return std::nullopt;
    return migrateLegacyAppUri(*base);
}

std::optional<QString> NetworkUrlSanitizer::sanitize(
    const QString &input, QStringView baseUrl, RelativeUrl relative) const
{
    QString value = input.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // A lone quote mark both starts and ends the text, so the length check keeps it from being
    // taken for a pair.
    if (value.size() >= 2
        && ((value.startsWith(u'"') && value.endsWith(u'"')) || (value.startsWith(u'\'') && value.endsWith(u'\''))))
        value = value.mid(1, value.size() - 2).trimmed();
    value.replace(u'\\', u'/');
    if (value.startsWith(u"~/"))
        value.remove(0, 1);
    if (value.startsWith(u"./"))
        value.remove(0, 2);
    if (value.startsWith(u"wwwroot/", Qt::CaseInsensitive))
        value.replace(0, 8, u"/"_s);

    // Paths inside the application's own assets.
    if (value.startsWith(u"assets/"))
        return value;
    if (value.startsWith(u"/assets/"))
        return value.mid(1);

    // The whole value is compared, after the quotes are gone, so a quoted "null" counts but
    // "none.png" does not.
    for (const QStringView placeholder : {u"null", u"undefined", u"none", u"n/a", u"-"}) {
        if (value.compare(placeholder, Qt::CaseInsensitive) == 0)
            return std::nullopt;
    }
    if (value.startsWith(u"data:") || value.startsWith(u"blob:") || value.startsWith(u"file://"))
        return value;
    if (value.startsWith(u"//"))
        value.prepend(u"https:"_s);

    const std::optional<QUrl> parsed = urlOrigin::parse(value);
    if (!parsed || (parsed->scheme() != u"http" && parsed->scheme() != u"https")) {
        if (relative == RelativeUrl::KeepAsIs)
            return value;
        const QString path = value.startsWith(u'/') ? value : u'/' + value;
        if (baseUrl.trimmed().isEmpty())
            return path;
        QString origin = migrateLegacyAppUrl(baseUrl);
        // The path already starts with a slash, so those at the end of the base are dropped to
        // avoid a double one.
        while (origin.endsWith(u'/'))
            origin.chop(1);
        // Encoded as an absolute address is, so that cleaning the result again leaves it as it is.
        const QString joined = origin + path;
        const std::optional<QUrl> url = urlOrigin::parse(joined);
        return url && !url->host().isEmpty() ? urlOrigin::toText(*url) : joined;
    }
    if (parsed->host().isEmpty())
        return value;

    QUrl url = *parsed;
    const std::optional<QUrl> base = parseBase(baseUrl);
    // This runs before the IP check because a base that is itself an IP literal must still be
    // moved to the primary host below. A base without a port gives -1, which clears the port.
    if (base && urlOrigin::isLoopbackHost(url.host())) {
        if (!base->scheme().isEmpty())
            url.setScheme(base->scheme());
        url.setHost(base->host());
        url.setPort(base->port());
    }

    if (urlOrigin::isIpLiteral(url.host())) {
        url.setScheme(u"https"_s);
        url.setHost(m_primaryHost);
        url.setPort(-1);
    } else if (isLegacyHost(url.host())) {
        url = migrateLegacyAppUri(url);
    } else if (url.scheme() == u"https" && url.port() == 5008) {
        url.setPort(-1);
    } else if (url.scheme() == u"http") {
        // Ports 80 and 443 are dropped so that https uses its default; another one stays, so http
        // on 8080 becomes https on 8080.
        url.setScheme(u"https"_s);
        if (url.port() == 80 || url.port() == 443)
            url.setPort(-1);
    }
    return urlOrigin::toText(url);
}
