#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

struct ApiSettings;

// Where a video may be watched: the copy to play, the address to open and whether it is a media file.
struct ResolvedVideoSource {
    // "YouTube", "Tencent", "direct", or none when no candidate has a link.
    std::optional<QString> platform;
    std::optional<QString> url;
    std::optional<QString> targetUrl;
};

// The links of one uploaded video.
struct VideoLinks {
    std::optional<QString> youtubeUrl;
    std::optional<QString> tencentUrl;
    std::optional<QString> fallbackUrl;
};

// The rules that pick a copy of a video for a viewer and say how it plays: the platform order by country, the
// platform's watch page, the identifier in its links and the tests that tell a media file from a platform page.
// Pure: every host comes from the settings it is given.
class VideoSourceResolver {
public:
    struct Hosts {
        QString siteOrigin;
        QString videoPlatformHost;
        QString videoPlatformShortHost;
        QString videoPlatformEmbedHost;
        QString tencentVideoHost;
        QString wechatHost;
        // The platform's watch page, "https://host/watch".
        QString watchEndpoint;
        // The host of the platform's still images.
        QString stillImageHost;

        static Hosts from(const ApiSettings &settings);
    };

    static inline const QString youtube = QStringLiteral("YouTube");
    static inline const QString tencent = QStringLiteral("Tencent");
    static inline const QString direct = QStringLiteral("direct");

    VideoSourceResolver(Hosts hosts, VideoLinks links);

    const Hosts &hosts() const { return m_hosts; }
    const VideoLinks &links() const { return m_links; }

    ResolvedVideoSource resolve(bool automatic, const std::optional<QString> &countryCode, QString requested) const;
    // The address the player opens: the watch page for a platform link with an identifier, else the target.
    std::optional<QString> playbackUrl(
        const QString &platform, const std::optional<QString> &url, const std::optional<QString> &targetUrl) const;
    bool looksLikeDirectMedia(const QString &url) const;
    bool isAppHostedMediaUrl(const QString &url) const;
    // Cleaned against the site origin, relative paths joined to it; none when blank.
    std::optional<QString> normalizeAssetUrl(const std::optional<QString> &url) const;
    std::optional<QString> extractYouTubeVideoId(const QString &url) const;
    // The platform's still image of the video, or none without an identifier.
    std::optional<QString> youtubeThumbnailUrl(const QString &url) const;
    // Whether a host is one of the video platforms' (or a subdomain of one), where the web view may go.
    bool isPlatformHost(const QString &host) const;

    static QString primaryPlatformForViewer(const std::optional<QString> &countryCode);
    static bool isChinaIp(const std::optional<QString> &countryCode);
    static QString normalizePlatformName(const QString &requested);

private:
    std::optional<QString> candidateUrl(const QString &platform, const std::optional<QString> &fallback) const;

    Hosts m_hosts;
    VideoLinks m_links;
};

namespace videoWatchPage {
// The page that holds a platform's player in one frame over the whole view.
QString embeddedPlayerHtml(const QString &playbackUrl, const QString &title);
// The script that reads the page's title and text and names the first refusal it finds, or "ok".
QString inspectionScript();
// The script's answer as text: quotes and escapes removed, trimmed, lower case.
QString normalizeVerdict(const QString &raw);
} // namespace videoWatchPage
