#pragma once

#include "app/controllers/media/video_source_resolver.h"
#include "app/controllers/media/watch_delete_flow.h"
#include "app/controllers/media/watch_steps.h"
#include "app/platform/desktop/web_view.h"
#include "app/platform/http/http_response.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/network/http_headers.h"

#include <QByteArray>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class Clock;
class VideoPlayer;

// What the opener gives the video watch screen.
struct VideoWatchOpening {
    QString title;
    std::optional<QString> introduction;
    QString subtitle;
    std::optional<QString> articleId;
    std::optional<QString> articleTitle;
    std::optional<QString> articleSummary;
    std::optional<QString> articleThumbnailUrl;
    std::optional<QString> thumbnailUrl;
    std::optional<QByteArray> thumbnailBytes;
    std::optional<QString> youtubeUrl;
    std::optional<QString> tencentUrl;
    std::optional<QString> fallbackUrl;
    QStringList badges;
    bool allowPlatformOverride = false;
    bool canDelete = false;
    WatchDeleteFlow::DeleteAction onDelete;
};

// The video watch screen without widgets: it picks the copy of the video to play for the viewer's country, plays
// a media file in the native player (through the header-carrying relay, after a HEAD preflight) and a platform
// page in a web view, watches the page for its end, a 15 s timeout and a refusal to play, falls back to another
// platform where the viewer's country allows, and keeps a short debug trail. Its screen shows the state.
class VideoWatchController {
public:
    static constexpr std::chrono::seconds kWebTimeout {15};
    static constexpr std::chrono::seconds kPreflightLimit {12};
    static constexpr int kTrailLength = 6;

    struct Dependencies {
        Clock &clock;
        std::function<QCoro::Task<std::optional<QString>>()> detectCountryCode;
        std::function<QCoro::Task<std::optional<QString>>()> authToken;
        std::function<bool(const QUrl &)> isAppOrigin;
        std::function<QCoro::Task<HttpHeaders>(QUrl url, std::optional<QString> token)> playbackHeaders;
        // A HEAD request on the platform's plain client; fails on a transport error.
        std::function<QCoro::Task<HttpResponse>(QUrl url, HttpHeaders headers)> head;
        // The native player of a media file, sending the headers; throws when the address cannot be played.
        std::function<std::shared_ptr<VideoPlayer>(QUrl url, HttpHeaders headers)> openNativePlayer;
        WebViewFactory webViews;
        VideoSourceResolver::Hosts hosts;
        // The application's bundle identifier (the platform referer is derived from it).
        QString bundleIdentifier;
        // Releases the services behind the sources.
        std::function<void()> dispose;
    };

    VideoWatchController(Dependencies dependencies, VideoWatchOpening opening);
    ~VideoWatchController();
    VideoWatchController(const VideoWatchController &) = delete;
    VideoWatchController &operator=(const VideoWatchController &) = delete;

    // Records the build line, derives the referer and prepares the source.
    void start();
    // The screen has gone: timers stop, the native player is released, no more changes are reported.
    void dispose();
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }
    // Completes once every operation started in the background has ended.
    QCoro::Task<> settle();

    QCoro::Task<> prepareSource();
    QCoro::Task<> loadPlatformSource(bool automatic, std::optional<QString> countryCode, QString requested);
    ResolvedVideoSource resolveSourceForPlayback(
        bool automatic, const std::optional<QString> &countryCode, const QString &requested) const;
    // A chip's platform may be chosen: its resolution without automatic order has a target.
    bool canSelectPlatform(const QString &platform) const;
    // Starts loading a chip's platform.
    void selectPlatform(const QString &platform);
    QCoro::Task<bool> handleDelete(WatchDeleteFlow::Confirm confirm);
    // The native player's controls: a relative seek within the video, and play/pause (from the start after the
    // end). Nothing before the player is ready.
    void seekNativeVideo(std::chrono::milliseconds offset);
    void toggleNativeVideoPlayback();
    // The address "open on the platform" hands to the browser: the active one when it is https, else none.
    std::optional<QUrl> externalTarget() const;
    // The web view may go there: https on a platform host, or its own page.
    bool allowsNavigation(const QUrl &url) const;

    const VideoWatchOpening &opening() const { return m_opening; }
    const VideoSourceResolver &resolver() const { return m_resolver; }
    const std::optional<QString> &countryCode() const { return m_countryCode; }
    const std::optional<QString> &activePlatform() const { return m_activePlatform; }
    const std::optional<QString> &activeUrl() const { return m_activeUrl; }
    const std::optional<QString> &platformNotice() const { return m_platformNotice; }
    const std::optional<QString> &playerError() const { return m_playerError; }
    const QStringList &debugEvents() const { return m_debugEvents; }
    bool isLoading() const { return m_isLoading; }
    bool isPlayerReady() const { return m_isPlayerReady; }
    bool isFallingBack() const { return m_isFallingBack; }
    bool isDeleting() const { return m_delete.isDeleting(); }
    bool canDelete() const { return m_delete.isAvailable(); }
    WebView *webController() const { return m_webController.get(); }
    const std::shared_ptr<VideoPlayer> &nativeController() const { return m_nativeController; }
    const std::optional<QString> &youtubeReferer() const { return m_youtubeReferer; }

    // Trail values: an address as scheme://host/..., "empty", "internal-stream" or "set".
    static QString describeUrl(const std::optional<QString> &url);

private:
    bool mounted() const { return *m_alive; }
    void changed();
    void launch(QCoro::Task<> task);
    void recordDebug(const QString &event, const std::vector<std::pair<QString, QString>> &values = {});
    void deriveYoutubeReferer();
    void resetForLoad(const QString &shownPlatform);
    QCoro::Task<> loadNative(quint64 generation, std::optional<QString> countryCode, QString platform,
        QString playbackUrl, QString targetUrl);
    void loadWeb(quint64 generation, const std::optional<QString> &countryCode, const QString &platform,
        const QString &playbackUrl, const QString &targetUrl);
    QCoro::Task<> preflight(QString playbackUrl, HttpHeaders headers);
    void onPageFinished(quint64 generation, const QString &platform, const QUrl &url);
    void onResourceError(
        quint64 generation, const QString &platform, int code, const QString &type, const QString &description);
    QCoro::Task<> inspectYoutubePage(quint64 generation);
    QCoro::Task<> maybeFallbackFromYouTubeIssue(std::optional<QString> countryCode, QString reason);
    bool isCurrent(quint64 generation) const { return generation == m_generation; }

    Dependencies m_deps;
    VideoWatchOpening m_opening;
    VideoSourceResolver m_resolver;
    WatchDeleteFlow m_delete;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::function<void()> m_onChanged;
    WatchSteps m_steps {QStringLiteral("VideoWatch")};

    std::optional<QString> m_countryCode;
    std::optional<QString> m_activePlatform;
    std::optional<QString> m_activeUrl;
    std::optional<QString> m_platformNotice;
    std::optional<QString> m_playerError;
    QStringList m_debugEvents;
    bool m_isLoading = true;
    bool m_isPlayerReady = false;
    bool m_isFallingBack = false;
    std::unique_ptr<WebView> m_webController;
    std::shared_ptr<VideoPlayer> m_nativeController;
    ClockTimer m_webTimeoutTimer;
    std::optional<qint64> m_pageStartedAtMicros;
    bool m_pageFinished = false;
    std::optional<QString> m_youtubeReferer;
    // Each load's number; handlers and waits of an older load change nothing.
    quint64 m_generation = 0;
};
