/*
 * Builds an ordered list of server base URLs for reads, moves URLs from one of those servers to
 * another, and checks routing data sent by the server before storing it. The primary base heads
 * the list, and regional bases or announced nodes follow it. Selection, origin tests and download
 * lists all work from that list, which is recomputed from the stored answers at each call, so a
 * new answer takes effect at once. Both apply methods validate the whole payload before assigning
 * anything, then drop a selected base that has left the list. Nothing here locks, so changes and
 * reads have to share a thread.
 */
#include "app/config/api_config.h"

#include "app/utils/network/url_origin.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace {

const char *const kPublicAddressMessage = "Release server must use a public HTTP(S) address.";
const char *const kPrimaryServerMessage = "Release primary server must use an HTTPS domain.";

// A repeated value keeps its first place, so the list stays in order of preference. The comparison
// is by exact text: a trailing slash would make a second entry.
void appendUnique(QStringList &list, const QString &value)
{
    if (!list.contains(value))
        list.append(value);
}

// Local, private, link-local, multicast and unspecified hosts: never a released build's server.
bool isLocalServer(QStringView host)
{
    const QString lower = host.toString().toLower();
    if (lower == u"localhost" || lower.endsWith(u".localhost") || lower.endsWith(u".local") || lower == u"::1"
        || lower == u"::")
        return true;
    // The colon tells an IPv6 unique local address from an ordinary name: "fd12::1" is refused,
    // "fd-books.example" is not.
    if ((lower.startsWith(u"fc") || lower.startsWith(u"fd")) && lower.contains(u':'))
        return true;
    // IPv4-mapped addresses are refused as a whole, whatever IPv4 address they carry.
    if (lower.startsWith(u"fe80:") || lower.startsWith(u"::ffff:"))
        return true;
    const std::optional<std::array<int, 4>> ip = urlOrigin::ipv4Parts(lower);
    if (!ip)
        return false;
    const auto [a, b, c, d] = *ip;
    return a == 0 || a == 10 || a == 127 || a >= 224 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31)
        || (a == 192 && b == 168);
}

// The public-address check: http(s), a host, no user information, query or fragment, and not a local host.
QUrl releaseServerUri(QStringView text)
{
    const std::optional<QUrl> uri = urlOrigin::parse(text);
    // The empty optional has to be ruled out first, since every later term dereferences it.
    if (!uri || (uri->scheme() != u"http" && uri->scheme() != u"https") || uri->host().isEmpty()
        || !uri->userInfo().isEmpty() || uri->hasQuery() || uri->hasFragment() || isLocalServer(uri->host()))
        throw ApiConfig::StateError(kPublicAddressMessage);
    return *uri;
}

// A payload value taken as text: strings as they are, numbers and booleans written out, nothing as empty.
QString textOf(const json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return {};
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>());
    // A number 42 becomes "42" and true becomes "true"; a nested object or array comes out as its
    // JSON text.
    return QString::fromStdString(found->dump());
}

} // namespace

// The sanitizer reads m_settings, not the parameter, which has been moved from by then. This needs
// m_settings to stay declared before m_urls in the class, because members are initialized in
// declaration order.
ApiConfig::ApiConfig(ApiSettings settings)
    : m_settings(std::move(settings))
    , m_urls(m_settings.primaryBaseUrl, m_settings.legacyDomain)
{
}

// The object copies the settings when it is first asked for. Settings installed after that call do
// not reach it.
ApiConfig &ApiConfig::instance()
{
    static ApiConfig config;
    return config;
}

QString ApiConfig::apiUrl(QStringView path) const
{
    // Expects a primary base without a trailing slash; "api/x" and "/api/x" then give the same
    // URL.
    return path.startsWith(u'/') ? m_settings.primaryBaseUrl + path.toString()
                                 : m_settings.primaryBaseUrl + u'/' + path.toString();
}

QString ApiConfig::bookContentUploadEndpoint(QStringView bookId)
{
    // Encoded so that an identifier cannot step into another path ("../", "?", "#"). Dots pass encoding as they
    // are (and URL parsing decodes "%2E" back), so a bare dot segment is refused.
    if (bookId == u"." || bookId == u"..")
        throw std::invalid_argument("a book identifier cannot be a dot segment");
    // A slash inside the identifier is encoded too: "a/b" gives "/api/Books/a%2Fb/content".
    return u"/api/Books/"_s + QString::fromLatin1(QUrl::toPercentEncoding(bookId.toString())) + u"/content"_s;
}

// Gate for the preferred regional bases and nodes: a build pointed at another host, at plain HTTP
// or at a port such as 8443 prefers its primary base alone.
bool ApiConfig::isProductionPrimary() const
{
    const std::optional<QUrl> primary = urlOrigin::parse(m_settings.primaryBaseUrl);
    return primary && primary->scheme() == u"https"
        && primary->host().compare(m_settings.productionHost, Qt::CaseInsensitive) == 0
        && urlOrigin::effectivePort(*primary) == 443;
}

QString ApiConfig::normalizeBaseUrl(QStringView url) const
{
    QString normalized = m_urls.migrateLegacyAppUrl(url);
    while (normalized.endsWith(u'/'))
        normalized.chop(1);
    return normalized;
}

QString ApiConfig::preferredChinaBaseUrl() const
{
    // An applied answer may hold an empty domain; it counts as no domain, and the regional HTTPS
    // base is used instead.
    if (m_chinaDomain && !m_chinaDomain->isEmpty())
        return u"https://"_s + *m_chinaDomain;
    return chinaHttpsBase();
}

QString ApiConfig::chinaHttpsBase() const
{
    // An applied answer wins over the setting. It cannot be empty, since routingOrigin refuses an
    // empty text.
    return m_chinaHttpsBaseUrl.value_or(m_settings.regionalHttpsBaseUrl);
}

// The size of this list is also a signal: with fewer than two entries there is no regional
// alternative, and the fallback methods return nothing.
QStringList ApiConfig::preferredReadCandidates() const
{
    QStringList candidates {m_settings.primaryBaseUrl};
    if (!isProductionPrimary())
        return candidates;
    // Announced nodes replace the regional base here instead of joining it.
    if (!m_remoteDownloadNodes.isEmpty()) {
        for (const DownloadNode &node : m_remoteDownloadNodes)
            appendUnique(candidates, node.httpsBaseUrl);
        return candidates;
    }
    const QString regional = normalizeBaseUrl(preferredChinaBaseUrl());
    if (!regional.trimmed().isEmpty())
        appendUnique(candidates, regional);
    return candidates;
}

// Gives the plain HTTP twin of the regional HTTPS base, or nothing unless both parse, have the
// expected schemes and name the same host.
std::optional<QString> ApiConfig::chinaHttpFallbackBase() const
{
    const std::optional<QUrl> https = urlOrigin::parse(normalizeBaseUrl(chinaHttpsBase()));
    // An applied empty answer still counts as a value, so value_or does not bring back the
    // configured HTTP base.
    const QString fallbackText = normalizeBaseUrl(m_chinaHttpFallbackBaseUrl.value_or(m_settings.regionalHttpBaseUrl));
    const std::optional<QUrl> http = urlOrigin::parse(fallbackText);
    if (!https || https->scheme() != u"https" || https->host().isEmpty() || !http || http->scheme() != u"http")
        return std::nullopt;
    if (https->host() != http->host())
        return std::nullopt;
    for (const QUrl *uri : {&*https, &*http}) {
        if (!uri->userInfo().isEmpty() || uri->hasQuery() || uri->hasFragment())
            return std::nullopt;
    }
    if (preferredReadCandidates().size() < 2)
        return std::nullopt;
    return fallbackText;
}

// Extends the preferred list with the plain HTTP bases. They go last, so HTTPS is tried before
// them on a production primary.
QStringList ApiConfig::readCandidates() const
{
    QStringList candidates = preferredReadCandidates();
    if (m_remoteDownloadNodes.isEmpty()) {
        // A second entry means the regional base is in use. The regional HTTPS base can differ
        // from it when a domain was given, so it is added as well.
        if (candidates.size() >= 2) {
            const QString https = normalizeBaseUrl(chinaHttpsBase());
            if (!https.isEmpty())
                appendUnique(candidates, https);
            if (const std::optional<QString> fallback = chinaHttpFallbackBase())
                appendUnique(candidates, *fallback);
        }
        return candidates;
    }
    // On a production primary P with nodes A and B, the HTTPS bases are already listed and only
    // the HTTP twins are new: P, A, B, A's HTTP, B's HTTP.
    for (const DownloadNode &node : m_remoteDownloadNodes) {
        if (!node.httpsBaseUrl.isEmpty())
            appendUnique(candidates, node.httpsBaseUrl);
        if (!node.httpFallbackBaseUrl.isEmpty())
            appendUnique(candidates, node.httpFallbackBaseUrl);
    }
    return candidates;
}

QString ApiConfig::readBaseUrl() const
{
    return m_selectedReadBaseUrl.value_or(m_settings.primaryBaseUrl);
}

// Both sides are normalized before comparing, so a trailing slash in the argument does not matter,
// and the normalized text is what gets stored.
void ApiConfig::selectReadBaseUrl(QStringView url)
{
    const QString normalized = normalizeBaseUrl(url);
    for (const QString &candidate : readCandidates()) {
        if (normalizeBaseUrl(candidate) == normalized) {
            m_selectedReadBaseUrl = normalized;
            return;
        }
    }
    m_selectedReadBaseUrl = m_settings.primaryBaseUrl;
}

void ApiConfig::clearReadBaseSelection()
{
    m_selectedReadBaseUrl.reset();
}

// Run after each applied answer. Without a selection readBaseUrl gives the primary base, which
// heads the list, so nothing changes.
void ApiConfig::clearStaleSelection()
{
    if (!readCandidates().contains(readBaseUrl()))
        m_selectedReadBaseUrl.reset();
}

// Leaves the scheme to the caller: isAppOrigin and resolvePublicDownloadUrlAgainst check for HTTP
// or HTTPS themselves.
bool ApiConfig::isAppServerUri(const QUrl &uri) const
{
    for (const QString &candidate : readCandidates()) {
        const std::optional<QUrl> server = urlOrigin::parse(candidate);
        if (server && urlOrigin::sameHostAndPort(uri, *server))
            return true;
    }
    return false;
}

bool ApiConfig::isAppOrigin(const QUrl &uri) const
{
    return (uri.scheme() == u"https" || uri.scheme() == u"http") && isAppServerUri(uri);
}

QUrl ApiConfig::primaryServerUri(const QUrl &uri) const
{
    if (uri.isRelative() || !isAppOrigin(uri))
        return uri;
    return QUrl(resolvePrimaryDownloadUrl(urlOrigin::toText(uri)), QUrl::TolerantMode);
}

QString ApiConfig::resolvePublicDownloadUrlAgainst(QStringView url, QStringView base) const
{
    const QString migrated = m_urls.migrateLegacyAppUrl(url);
    if (migrated.isEmpty())
        return migrated;
    const std::optional<QUrl> baseUri = urlOrigin::parse(base);
    const std::optional<QUrl> uri = urlOrigin::parse(migrated);
    // A base without a scheme could not make a relative URL absolute, so the text is returned as
    // it is.
    if (!baseUri || !uri || baseUri->scheme().isEmpty())
        return migrated;
    if (uri->scheme().isEmpty())
        return urlOrigin::toText(baseUri->resolved(*uri));
    if ((uri->scheme() != u"http" && uri->scheme() != u"https") || !isAppServerUri(*uri))
        return migrated;
    return urlOrigin::toText(urlOrigin::withPathOf(*baseUri, *uri));
}

QString ApiConfig::resolvePrimaryDownloadUrl(QStringView url) const
{
    return resolvePublicDownloadUrlAgainst(url, m_settings.primaryBaseUrl);
}

QString ApiConfig::resolvePublicDownloadUrl(QStringView url) const
{
    return resolvePublicDownloadUrlAgainst(url, readBaseUrl());
}

QStringList ApiConfig::publicDownloadCandidates(QStringView url, DownloadScheme scheme) const
{
    const bool requireHttps = scheme == DownloadScheme::HttpsOnly;
    const QString migrated = m_urls.migrateLegacyAppUrl(url);
    const std::optional<QUrl> uri = urlOrigin::parse(migrated);
    if (migrated.isEmpty() || !uri)
        return {migrated};
    // A file on an outside server has no copies on the candidates: it is offered once, or not at
    // all when HTTPS is required and it lacks it.
    if (!uri->scheme().isEmpty() && !isAppServerUri(*uri)) {
        if (requireHttps && uri->scheme() != u"https")
            return {};
        return {migrated};
    }
    QStringList urls;
    for (const QString &candidate : readCandidates()) {
        // The candidate's scheme is what counts, because the resolved URL takes it over from the
        // candidate.
        if (requireHttps) {
            const std::optional<QUrl> server = urlOrigin::parse(candidate);
            if (!server || server->scheme() != u"https")
                continue;
        }
        const QString resolved = resolvePublicDownloadUrlAgainst(migrated, candidate);
        if (!resolved.isEmpty())
            appendUnique(urls, resolved);
    }
    // With HttpsOnly an empty list is a real answer, meaning there is nothing to offer; with Any
    // the migrated text is returned instead.
    if (!urls.isEmpty() || requireHttps)
        return urls;
    return {migrated};
}

bool ApiConfig::isRoutablePath(QStringView path)
{
    const QString lower = path.toString().toLower();
    // The slash at the end of each prefix keeps out longer names: "/api/books" matches, "/apiary"
    // does not.
    return lower == u"/health" || lower == u"/api" || lower.startsWith(u"/uploads/") || lower.startsWith(u"/downloads/")
        || lower.startsWith(u"/api/");
}

QUrl ApiConfig::routeReadUri(const QUrl &input) const
{
    const QUrl uri = m_urls.migrateLegacyAppUri(input);
    const QString readBase = readBaseUrl();
    // With the primary base selected there is nowhere to move the URI, and a relative one has no
    // origin to compare.
    if (readBase == m_settings.primaryBaseUrl || uri.scheme().isEmpty())
        return uri;
    const std::optional<QUrl> primary = urlOrigin::parse(m_settings.primaryBaseUrl);
    // URIs on other origins, or on paths outside the routable set, stay where they are even when
    // another base is selected.
    if (!primary || !urlOrigin::sameOrigin(uri, *primary) || !isRoutablePath(uri.path(QUrl::FullyEncoded)))
        return uri;
    const std::optional<QUrl> base = urlOrigin::parse(readBase);
    return base ? urlOrigin::withPathOf(*base, uri) : uri;
}

std::optional<QUrl> ApiConfig::httpReadFallback(const QUrl &uri) const
{
    const std::optional<QUrl> https = urlOrigin::parse(normalizeBaseUrl(chinaHttpsBase()));
    if (!https || !urlOrigin::sameOrigin(uri, *https))
        return std::nullopt;
    const std::optional<QString> fallback = chinaHttpFallbackBase();
    const std::optional<QUrl> fallbackUri = fallback ? urlOrigin::parse(*fallback) : std::nullopt;
    if (!fallbackUri)
        return std::nullopt;
    return urlOrigin::withPathOf(*fallbackUri, uri);
}

// Lists where to retry a read, in order. With preferred base P, regional base R and its HTTP twin
// H on different origins, a URI on P gives R then H, a URI on R gives H, and one on another origin
// gives nothing.
QList<QUrl> ApiConfig::regionalReadFallbacks(const QUrl &uri) const
{
    if (preferredReadCandidates().size() < 2)
        return {};
    // A URI on an announced node falls back to that node's own HTTP twin and goes no further; a
    // node without a usable twin is passed over.
    for (const DownloadNode &node : m_remoteDownloadNodes) {
        const std::optional<QUrl> https = urlOrigin::parse(node.httpsBaseUrl);
        if (!https || !urlOrigin::sameOrigin(*https, uri) || node.httpFallbackBaseUrl.isEmpty())
            continue;
        const std::optional<QUrl> http = urlOrigin::parse(node.httpFallbackBaseUrl);
        if (!http || http->scheme() != u"http" || http->host() != https->host())
            continue;
        return {urlOrigin::withPathOf(*http, uri)};
    }
    const std::optional<QUrl> preferred = urlOrigin::parse(normalizeBaseUrl(preferredChinaBaseUrl()));
    const std::optional<QUrl> regional = urlOrigin::parse(normalizeBaseUrl(chinaHttpsBase()));
    if (!preferred || !regional)
        return {};
    QList<QUrl> fallbacks;
    QUrl current = uri;
    if (urlOrigin::sameOrigin(uri, *preferred) && !urlOrigin::sameOrigin(*preferred, *regional)) {
        // The URI is moved to the regional base first, because httpReadFallback below answers just
        // for that origin.
        current = urlOrigin::withPathOf(*regional, uri);
        fallbacks.append(current);
    } else if (!urlOrigin::sameOrigin(uri, *regional)) {
        return {};
    }
    if (const std::optional<QUrl> http = httpReadFallback(current))
        fallbacks.append(*http);
    return fallbacks;
}

QUrl ApiConfig::routingOrigin(QStringView text, QStringView scheme) const
{
    const QUrl uri = releaseServerUri(text.trimmed());
    const QString path = uri.path(QUrl::FullyEncoded);
    if (uri.scheme() != scheme || !(path.isEmpty() || path == u"/"))
        throw FormatError("Invalid regional origin");
    return uri;
}

void ApiConfig::applyRemoteRoutingSettings(const json &payload)
{
    const auto isText = [&](const char *key) { return payload.contains(key) && payload.at(key).is_string(); };
    // The object test comes first because value() throws the library's own error on other JSON
    // types. A missing "success" reads as null and is refused, as is the text "true".
    if (!payload.is_object() || payload.value("success", json()) != true || !isText("chinaDomain")
        || !isText("chinaHttpsBaseUrl") || !isText("chinaHttpFallbackBaseUrl"))
        throw FormatError("Invalid China routing settings");
    const QString domain = textOf(payload, "chinaDomain").trimmed();
    const QString httpsText = textOf(payload, "chinaHttpsBaseUrl").trimmed();
    const QString fallbackText = textOf(payload, "chinaHttpFallbackBaseUrl").trimmed();

    const QUrl https = routingOrigin(httpsText, u"https");
    std::optional<QUrl> fallback;
    // An empty HTTP address is allowed and means that there is no plain HTTP fallback.
    if (!fallbackText.isEmpty())
        fallback = routingOrigin(fallbackText, u"http");
    if (!domain.isEmpty()) {
        // In effect a bare host name: no port, no user, the exact text as the host.
        const QUrl origin = routingOrigin(u"https://"_s + domain, u"https");
        // The port test refuses an explicit port even where the effective port is 443. Comparing
        // the host with the whole text refuses "cn.example/" and upper-case letters, since QUrl
        // lower-cases hosts.
        if (urlOrigin::isIpLiteral(origin.host()) || urlOrigin::effectivePort(origin) != 443 || origin.port() != -1
            || origin.host() != domain)
            throw FormatError("Invalid China domain");
    }
    if (fallback && fallback->host() != https.host())
        throw FormatError("HTTP backup belongs to another server");

    // Every check that can refuse the payload has passed by here; an assignment placed earlier
    // could leave a half-applied configuration.
    m_chinaDomain = domain;
    m_chinaHttpsBaseUrl = normalizeBaseUrl(httpsText);
    // Stored as a present but empty value, which turns the configured HTTP base off; a reset
    // optional would bring it back.
    m_chinaHttpFallbackBaseUrl = fallbackText.isEmpty() ? QString(u""_s) : normalizeBaseUrl(fallbackText);
    clearStaleSelection();
}

void ApiConfig::applyRemoteDownloadNodes(const json &payload)
{
    if (!payload.is_object() || payload.value("success", json()) != true || !payload.contains("nodes")
        || !payload.at("nodes").is_array())
        throw FormatError("Invalid download nodes payload");
    QList<DownloadNode> nodes;
    // Entries that are incomplete or disabled are skipped, but a bad address in an enabled entry
    // throws and refuses the whole list.
    for (const json &entry : payload.at("nodes")) {
        if (!entry.is_object())
            continue;
        const QString id = textOf(entry, "id").trimmed();
        const QString httpsText = textOf(entry, "httpsBaseUrl").trimmed();
        if (id.isEmpty() || httpsText.isEmpty())
            continue;
        // Just the boolean false disables a node; a missing field, null or 0 leaves it enabled.
        if (const auto enabled = entry.find("enabled"); enabled != entry.end() && *enabled == false)
            continue;
        const QUrl https = routingOrigin(httpsText, u"https");
        QString fallbackText = textOf(entry, "httpFallbackBaseUrl").trimmed();
        if (!fallbackText.isEmpty() && routingOrigin(fallbackText, u"http").host() != https.host())
            fallbackText.clear(); // a twin on another host is no twin: the node keeps HTTPS only
        // The priority is checked for its type and then dropped: nodes keep the order of the
        // payload. An explicit null is refused.
        if (const auto priority = entry.find("priority"); priority != entry.end() && !priority->is_number())
            throw FormatError("Invalid download nodes payload");
        nodes.append(
            {normalizeBaseUrl(httpsText), fallbackText.isEmpty() ? QString() : normalizeBaseUrl(fallbackText)});
    }
    // Also reached when every entry was skipped. The earlier nodes then stay in force.
    if (nodes.isEmpty())
        throw FormatError("Download nodes list is empty");
    m_remoteDownloadNodes = std::move(nodes);
    clearStaleSelection();
}

void ApiConfig::assertSafeReleaseBaseUrl() const
{
    validateReleaseServerUrls(m_settings.primaryBaseUrl, readCandidates());
}

void ApiConfig::validateReleaseServerUrls(QStringView primary, const QStringList &candidates)
{
    // Failures of the general address check and of the stricter primary check both end in the
    // catch below, so the caller gets one message for the primary server.
    try {
        const QUrl uri = releaseServerUri(primary);
        if (uri.scheme() != u"https" || urlOrigin::isIpLiteral(uri.host()))
            throw StateError(kPrimaryServerMessage);
    } catch (const StateError &) {
        throw StateError(kPrimaryServerMessage);
    }
    // Called for its exception alone. Candidates may use plain HTTP or a public IP address, which
    // the primary server may not.
    for (const QString &candidate : candidates)
        releaseServerUri(candidate);
}
