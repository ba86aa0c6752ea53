#pragma once

#include "app/config/api_settings.h"
#include "app/config/download_node.h"
#include "app/utils/network/network_url_sanitizer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>

// Which URLs may be offered for a download.
enum class DownloadScheme { Any, HttpsOnly };

// Where the back end lives: endpoint URLs on the primary base, the origins that belong to the back end (the
// primary base, the regional bases and the download nodes the server announces), the read base that server
// selection chose, and the routing answers of the routing client. Made once at start-up from the settings and
// handed to its users; changed only by server selection and the routing client, on the UI thread.
class ApiConfig {
public:
    // A server-given routing payload that cannot be used; the previous configuration stays in force.
    class FormatError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // A server address that a released build must not use.
    class StateError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit ApiConfig(ApiSettings settings = ApiSettings::current());

    // The process's configuration, made from the installed settings on first use (start-up installs them before
    // any request). Tests build their own.
    static ApiConfig &instance();

    const ApiSettings &settings() const { return m_settings; }
    const QString &primaryBaseUrl() const { return m_settings.primaryBaseUrl; }

    // The primary base followed by the path ("/" put in front when missing).
    QString apiUrl(QStringView path) const;
    // "/api/Books/<bookId>/content", the identifier percent-encoded as one path segment. Throws
    // std::invalid_argument for "." and "..", which no encoding keeps in their segment.
    static QString bookContentUploadEndpoint(QStringView bookId);

    bool isAppOrigin(const QUrl &uri) const;
    // An absolute app-origin URI moved onto the primary base; any other URI unchanged.
    QUrl primaryServerUri(const QUrl &uri) const;
    QString resolvePrimaryDownloadUrl(QStringView url) const;
    QString resolvePublicDownloadUrl(QStringView url) const;
    // The URLs under which a file can be fetched, one per read candidate for the back end's own files.
    QStringList publicDownloadCandidates(QStringView url, DownloadScheme scheme = DownloadScheme::Any) const;

    QStringList preferredReadCandidates() const;
    QStringList readCandidates() const;
    QString readBaseUrl() const;
    const QList<DownloadNode> &remoteDownloadNodes() const { return m_remoteDownloadNodes; }
    // Selects the URL when it is a read candidate, otherwise the primary base.
    void selectReadBaseUrl(QStringView url);
    void clearReadBaseSelection();

    // The URI to try first for a read: moved onto the selected read base when routable.
    QUrl routeReadUri(const QUrl &uri) const;
    // Lower-cased "/health" or "/api", or under "/uploads/", "/downloads/" or "/api/".
    static bool isRoutablePath(QStringView path);
    QList<QUrl> regionalReadFallbacks(const QUrl &uri) const;
    std::optional<QUrl> httpReadFallback(const QUrl &uri) const;

    // The answers of the routing settings and download nodes endpoints. Throw FormatError (or StateError for a
    // local address) and leave the configuration unchanged when the payload cannot be used.
    void applyRemoteRoutingSettings(const nlohmann::ordered_json &payload);
    void applyRemoteDownloadNodes(const nlohmann::ordered_json &payload);

    // The start-up guard: throws StateError when the primary base or a read candidate is not a public address.
    void assertSafeReleaseBaseUrl() const;
    static void validateReleaseServerUrls(QStringView primary, const QStringList &candidates);

private:
    bool isProductionPrimary() const;
    QString normalizeBaseUrl(QStringView url) const;
    QString preferredChinaBaseUrl() const;
    QString chinaHttpsBase() const;
    std::optional<QString> chinaHttpFallbackBase() const;
    bool isAppServerUri(const QUrl &uri) const;
    QString resolvePublicDownloadUrlAgainst(QStringView url, QStringView base) const;
    QUrl routingOrigin(QStringView text, QStringView scheme) const;
    void clearStaleSelection();

    ApiSettings m_settings;
    NetworkUrlSanitizer m_urls;
    std::optional<QString> m_chinaDomain;
    std::optional<QString> m_chinaHttpsBaseUrl;
    std::optional<QString> m_chinaHttpFallbackBaseUrl;
    QList<DownloadNode> m_remoteDownloadNodes;
    std::optional<QString> m_selectedReadBaseUrl;
};
