/*
 * Drives the watch screen of one video, from finding the viewer's country to a playing native
 * player or a loaded web page. start launches prepareSource, which hands the platform to
 * loadPlatformSource; that resolves the address, resets the state and continues in loadNative or
 * loadWeb. Each load takes a new generation number, and later steps compare it so that an older
 * load cannot overwrite a newer one. The shared m_alive flag tells suspended coroutines and
 * callbacks that the controller was disposed. A YouTube page that loads but shows a refusal may
 * lead to a second load through maybeFallbackFromYouTubeIssue.
 */
#include "app/controllers/media/video_watch_controller.h"

#include "app/controllers/media/watch_layout_rules.h"
#include "app/controllers/media/watch_texts.h"
#include "app/platform/http/http_response.h"
#include "app/platform/players/media_player_error.h"
#include "app/platform/players/video_player.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/next_turn.h"
#include "app/utils/async/operation_cancelled.h"
#include "app/utils/errors/user_error.h"

#include <QDebug>
#include <exception>

namespace {

// Needs a non-null exception pointer, since rethrowing a null one is undefined. The text is the
// exception's own, meant for the trail.
QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

// What the error box says: the player's own words are English and technical, so a failure of the player reads
// as a Kazakh sentence; the trail keeps the original text.
QString shownFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const UserError &error) {
        return error.message();
    } catch (const MediaPlayerError &) {
        return WatchTexts::videoNotOpened;
    } catch (...) {
    }
    // Reached by failures that are neither a UserError nor a MediaPlayerError; they are shown in
    // their own words.
    return failureText(failure);
}

} // namespace

// The resolver and the delete flow read m_deps and m_opening, not the parameters, which are
// already moved from. Members are initialized in declaration order, so the class has to declare
// those two ahead of their readers.
VideoWatchController::VideoWatchController(Dependencies dependencies, VideoWatchOpening opening)
    : m_deps(std::move(dependencies))
    , m_opening(std::move(opening))
    , m_resolver(m_deps.hosts, VideoLinks {m_opening.youtubeUrl, m_opening.tencentUrl, m_opening.fallbackUrl})
    , m_delete(m_opening.canDelete, m_opening.onDelete)
{
}

VideoWatchController::~VideoWatchController()
{
    dispose();
}

void VideoWatchController::dispose()
{
    // Makes a second call harmless: the owner may dispose early and the destructor calls this
    // again.
    if (!*m_alive)
        return;
    *m_alive = false;
    // The flag is already down here, so callbacks that check it do nothing while the timer, player
    // and view are taken apart.
    m_webTimeoutTimer.cancel();
    // The member is emptied before the release starts, so seek and toggle find no player while the
    // old one closes. The release is asynchronous and runs as a launched task.
    if (std::shared_ptr<VideoPlayer> player = std::exchange(m_nativeController, nullptr))
        launch(player->dispose());
    m_webController.reset();
    if (m_deps.dispose)
        m_deps.dispose();
}

void VideoWatchController::changed()
{
    // Listeners hear nothing once the controller is no longer mounted, so late steps may call this
    // freely.
    if (mounted() && m_onChanged)
        m_onChanged();
}

void VideoWatchController::launch(QCoro::Task<> task)
{
    m_steps.launch(std::move(task));
}

QCoro::Task<> VideoWatchController::settle()
{
    return m_steps.settle();
}

void VideoWatchController::start()
{
    // This entry and the referer's reach the debug output, but the first load clears the trail, so
    // they do not stay in it.
    recordDebug(u"build=video-watch-webview-v3"_s);
    deriveYoutubeReferer();
    launch(prepareSource());
}

void VideoWatchController::deriveYoutubeReferer()
{
    const QString identifier = m_deps.bundleIdentifier.trimmed().toLower();
    if (identifier.isEmpty()) {
        recordDebug(u"youtube referer unavailable"_s, {{u"error"_s, u"no bundle identifier"_s}});
        return;
    }
    m_youtubeReferer = u"https://"_s + identifier;
    recordDebug(u"youtube"_s, {{u"referer"_s, *m_youtubeReferer}});
}

// Reduces an address to scheme and host for the trail, leaving out its path and query. An address
// starting with a slash reads "internal-stream", and text without a usable scheme or host reads
// "set".
QString VideoWatchController::describeUrl(const std::optional<QString> &url)
{
    const QString text = url ? url->trimmed() : QString();
    if (text.isEmpty())
        return u"empty"_s;
    if (text.startsWith(u'/'))
        return u"internal-stream"_s;
    const QUrl parsed(text, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty())
        return u"set"_s;
    return parsed.scheme() + u"://"_s + parsed.host() + u"/..."_s;
}

void VideoWatchController::recordDebug(const QString &event, const std::vector<std::pair<QString, QString>> &values)
{
    QString message = event;
    for (const auto &[key, value] : values)
        message += u' ' + key + u'=' + value;
    const QString line = m_deps.clock.nowLocal().toString(u"HH:mm:ss"_s) + u' ' + message;
    qDebug().noquote() << "[VideoWatch]" << line;
    // The debug output above gets the line even after disposal; the trail does not.
    if (!mounted())
        return;
    m_debugEvents << line;
    // Keeps the newest kTrailLength lines by dropping the oldest.
    while (m_debugEvents.size() > kTrailLength)
        m_debugEvents.removeFirst();
}

ResolvedVideoSource VideoWatchController::resolveSourceForPlayback(
    bool automatic, const std::optional<QString> &countryCode, const QString &requested) const
{
    return m_resolver.resolve(automatic, countryCode, requested);
}

bool VideoWatchController::canSelectPlatform(const QString &platform) const
{
    // Asks for this one platform without the automatic order. It tests the target and not the
    // link, so a platform without a link of its own can be chosen when the video has a fallback.
    const ResolvedVideoSource source = resolveSourceForPlayback(false, m_countryCode, platform);
    return source.targetUrl && !source.targetUrl->trimmed().isEmpty();
}

void VideoWatchController::selectPlatform(const QString &platform)
{
    // Not awaited. The load raises the generation, so a load still under way for another platform
    // drops out at its next check.
    launch(loadPlatformSource(false, m_countryCode, platform));
}

QCoro::Task<bool> VideoWatchController::handleDelete(WatchDeleteFlow::Confirm confirm)
{
    const QString question = u'"' + m_opening.title + u"\" "_s + WatchTexts::deleteVideoQuestion;
    QCoro::Task<bool> deleting
        = m_delete.run(std::move(confirm), WatchTexts::deleteVideoTitle, question, m_alive, [this] { changed(); });
    const bool deleted = co_await std::move(deleting);
    co_return deleted;
}

void VideoWatchController::seekNativeVideo(std::chrono::milliseconds offset)
{
    // A video shown in the web view has no native player, so this call and the toggle below do
    // nothing for it.
    if (!m_nativeController)
        return;
    m_nativeController->seek(
        watchLayout::videoSeekTarget(m_nativeController->position(), offset, m_nativeController->duration()));
}

void VideoWatchController::toggleNativeVideoPlayback()
{
    if (!m_nativeController)
        return;
    VideoPlayer &player = *m_nativeController;
    const std::chrono::milliseconds length = player.duration();
    // Read before the rewind, because a seek may change what the player reports.
    const bool wasPlaying = player.isPlaying();
    // At the end, play has to begin again from zero: with 90 s of length and the position at 90 s,
    // the player goes to 0 and then plays. A length of zero is left out, since each position would
    // count as the end and each toggle would rewind.
    if (length > std::chrono::milliseconds(0) && player.position() >= length)
        player.seek(std::chrono::milliseconds(0));
    if (wasPlaying)
        player.pause();
    else
        player.play();
}

std::optional<QUrl> VideoWatchController::externalTarget() const
{
    // Uses the resolved target, not the rewritten watch page. It is unset during a load and when
    // the source has no link, so there is nothing to open outside then.
    const QString text = m_activeUrl ? m_activeUrl->trimmed() : QString();
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool VideoWatchController::allowsNavigation(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    // The view's own page is set as HTML: it arrives as a data address or a blank page.
    if (scheme == u"data"_s || url.toString() == u"about:blank"_s)
        return true;
    // Other navigation has to be https and lead to a platform host, so a link from the player to
    // another site is refused.
    return scheme == u"https"_s && !url.host().isEmpty() && m_resolver.isPlatformHost(url.host());
}

QCoro::Task<> VideoWatchController::prepareSource()
{
    // A copy of the flag, held by the coroutine itself: after a suspension the controller may be
    // gone, and reading m_alive through it would be invalid.
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QString> country;
    try {
        QCoro::Task<std::optional<QString>> detecting = m_deps.detectCountryCode();
        country = co_await std::move(detecting);
    } catch (const std::exception &error) {
        // A failed detection is not fatal; the country stays unknown and YouTube becomes the
        // primary platform.
        qDebug().noquote() << "[VideoWatch] country not detected:" << error.what();
    }
    if (!*alive)
        co_return;
    // The viewer may have picked a platform while the country was being detected. That pick is
    // then loaded again with the country known and without the automatic order, so detection does
    // not override it.
    const bool automatic = !m_activePlatform.has_value();
    const QString platform = m_activePlatform.value_or(VideoSourceResolver::primaryPlatformForViewer(country));
    QCoro::Task<> loading = loadPlatformSource(automatic, country, platform);
    co_await std::move(loading);
}

void VideoWatchController::resetForLoad(const QString &shownPlatform)
{
    // The old timer goes first, or it could report a timeout for a page that is being replaced.
    m_webTimeoutTimer.cancel();
    m_activePlatform = shownPlatform;
    m_activeUrl.reset();
    m_platformNotice.reset();
    m_playerError.reset();
    m_debugEvents.clear();
    m_isLoading = true;
    m_isPlayerReady = false;
    m_webController.reset();
    m_pageFinished = false;
    // The old player is detached at once and released in a launched task, so the new load does not
    // wait for it.
    if (std::shared_ptr<VideoPlayer> old = std::exchange(m_nativeController, nullptr))
        launch(old->dispose());
    changed();
}

QCoro::Task<> VideoWatchController::loadPlatformSource(
    bool automatic, std::optional<QString> countryCode, QString requested)
{
    // The country and the name are taken by value because the coroutine uses them after
    // suspending, when a caller's references may have ended.
    if (!mounted())
        co_return;
    const ResolvedVideoSource source = resolveSourceForPlayback(automatic, countryCode, requested);
    // The platform actually found, which in automatic mode may differ from the request. When none
    // was found, as for a direct request, the normalized request is shown.
    const QString shown = source.platform.value_or(VideoSourceResolver::normalizePlatformName(requested));
    const std::optional<QString> playback = m_resolver.playbackUrl(shown, source.url, source.targetUrl);
    // Raised before the reset, so from here on isCurrent fails for loads started earlier.
    const quint64 generation = ++m_generation;
    resetForLoad(shown);

    // A missing link is an ordinary outcome: it sets the notice, not the player error. It is
    // handled after the reset because the reset clears both the notice and the trail.
    if (!source.targetUrl || source.targetUrl->trimmed().isEmpty() || !playback || playback->trimmed().isEmpty()) {
        recordDebug(u"source unavailable"_s,
            {{u"requested"_s, VideoSourceResolver::normalizePlatformName(requested)},
                {u"resolved"_s, source.platform.value_or(VideoSourceResolver::direct)}});
        m_countryCode = countryCode;
        m_activePlatform = shown;
        m_platformNotice = WatchTexts::noLink;
        m_isLoading = false;
        changed();
        co_return;
    }
    const QString target = *source.targetUrl;
    try {
        if (shown == VideoSourceResolver::youtube) {
            // The link may be empty while the target holds the fallback, so the target stands in
            // for it.
            if (const std::optional<QString> id = m_resolver.extractYouTubeVideoId(source.url.value_or(target)))
                recordDebug(u"youtube desktop watch fallback"_s, {{u"videoId"_s, *id}});
        }
        // A first mark for the elapsed time; the web view moves it when its page starts.
        m_pageStartedAtMicros = m_deps.clock.steadyMicros();
        // The test runs on the playback address, not on the target. A YouTube link with an
        // identifier has become a watch page by now and goes to the web view, while a media file
        // is opened and awaited natively.
        if (m_resolver.looksLikeDirectMedia(*playback)) {
            QCoro::Task<> native = loadNative(generation, countryCode, shown, *playback, target);
            co_await std::move(native);
        } else {
            loadWeb(generation, countryCode, shown, *playback, target);
        }
    } catch (const OperationCancelled &) {
        // Cancellation passes on unchanged; the handler below would show it to the viewer as a
        // playback error.
        throw;
    } catch (...) {
        const QString error = failureText(std::current_exception());
        recordDebug(u"source load failed"_s,
            {{u"platform"_s, source.platform.value_or(VideoSourceResolver::direct)}, {u"error"_s, error}});
        // A superseded load leaves the newer one's state as it is. The current one keeps its
        // target, so externalTarget can still offer the address although the player failed.
        if (mounted() && isCurrent(generation)) {
            m_countryCode = countryCode;
            m_activePlatform = shown;
            m_activeUrl = target;
            m_playerError = shownFailureText(std::current_exception());
            m_isLoading = false;
            changed();
        }
    }
}

QCoro::Task<> VideoWatchController::loadNative(
    quint64 generation, std::optional<QString> countryCode, QString platform, QString playbackUrl, QString targetUrl)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QUrl url(playbackUrl);
    std::optional<QString> token;
    // The sign-in token is read for the app's own origin alone. For another host the headers are
    // built with an empty token, so the token is not handed to them.
    if (m_deps.isAppOrigin && m_deps.isAppOrigin(url)) {
        QCoro::Task<std::optional<QString>> reading = m_deps.authToken();
        token = co_await std::move(reading);
        if (!*alive)
            co_return;
    }
    QCoro::Task<HttpHeaders> building = m_deps.playbackHeaders(url, token);
    const HttpHeaders headers = co_await std::move(building);
    // Repeated after each wait from here on: the controller may have been disposed or another
    // platform chosen in the meantime.
    if (!*alive || !isCurrent(generation))
        co_return;
    // The outcome does not decide anything; it leaves a record that helps explain a failure of the
    // player.
    QCoro::Task<> checking = preflight(playbackUrl, headers);
    co_await std::move(checking);
    if (!*alive || !isCurrent(generation))
        co_return;
    recordDebug(u"native video init start"_s, {{u"platform"_s, platform}, {u"url"_s, describeUrl(playbackUrl)}});
    // Held in a local until it is initialized. Neither dispose nor resetForLoad can see it there,
    // so this coroutine has to release it when it turns out to be unwanted.
    std::shared_ptr<VideoPlayer> player = m_deps.openNativePlayer(url, headers);
    QCoro::Task<> initializing = player->initialize();
    co_await std::move(initializing);
    if (!*alive || !isCurrent(generation)) {
        // Gone or superseded while the player opened: it is released unseen.
        QCoro::Task<> releasing = player->dispose();
        co_await std::move(releasing);
        co_return;
    }
    player->play();
    m_countryCode = countryCode;
    m_activePlatform = platform;
    m_activeUrl = targetUrl;
    // Published once it is ready, so seek and toggle do not meet a half-opened player.
    m_nativeController = std::move(player);
    m_platformNotice.reset();
    m_isLoading = false;
    m_isPlayerReady = true;
    recordDebug(u"native video ready"_s, {{u"platform"_s, platform}, {u"url"_s, describeUrl(playbackUrl)}});
    changed();
}

QCoro::Task<> VideoWatchController::preflight(QString playbackUrl, HttpHeaders headers)
{
    // Asks for headers of media on the site's own host, and only when a head function was
    // supplied.
    if (!m_resolver.isAppHostedMediaUrl(playbackUrl) || !m_deps.head)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        QCoro::Task<HttpResponse> asking = m_deps.head(QUrl(playbackUrl), std::move(headers));
        const HttpResponse reply = co_await std::move(asking);
        if (!*alive)
            co_return;
        const auto header = [&reply](const QByteArray &name) {
            const std::optional<QByteArray> value = reply.headers.value(name);
            return value ? QString::fromUtf8(*value) : u"unknown"_s;
        };
        // A status such as 404 is recorded and playback goes on; the player reports its own
        // failure.
        recordDebug(u"native preflight"_s,
            {{u"status"_s, QString::number(reply.status)}, {u"type"_s, header("Content-Type")},
                {u"length"_s, header("Content-Length")}});
    } catch (const OperationCancelled &) {
        throw;
    } catch (const std::exception &error) {
        // A failed check is swallowed after being recorded, so it does not stop a video the player
        // might still open.
        if (*alive)
            recordDebug(u"native preflight failed"_s, {{u"error"_s, QString::fromUtf8(error.what())}});
    }
}

void VideoWatchController::loadWeb(quint64 generation, const std::optional<QString> &countryCode,
    const QString &platform, const QString &playbackUrl, const QString &targetUrl)
{
    recordDebug(u"webview controller create start"_s, {{u"platform"_s, platform}});
    WebView::Options options;
    // The callbacks hold their own copy of the flag and test it before touching the controller,
    // since the view may call them late. Those that change the result also carry the generation,
    // so an event of a replaced page does not alter the new one.
    const std::shared_ptr<bool> alive = m_alive;
    options.allowNavigation = [this, alive, platform](const QUrl &url) {
        if (!*alive)
            return false;
        recordDebug(u"webview navigate"_s, {{u"platform"_s, platform}, {u"url"_s, describeUrl(url.toString())}});
        return allowsNavigation(url);
    };
    options.onPageStarted = [this, alive, platform](const QUrl &url) {
        if (!*alive)
            return;
        m_pageStartedAtMicros = m_deps.clock.steadyMicros();
        recordDebug(u"webview pageStarted"_s, {{u"platform"_s, platform}, {u"url"_s, describeUrl(url.toString())}});
    };
    options.onPageFinished = [this, alive, generation, platform](const QUrl &url, bool) {
        if (*alive)
            onPageFinished(generation, platform, url);
    };
    options.onResourceError
        = [this, alive, generation, platform](int code, const QString &type, const QString &description) {
              if (*alive)
                  onResourceError(generation, platform, code, type, description);
          };
    std::unique_ptr<WebView> view = m_deps.webViews(std::move(options));
    recordDebug(u"webview controller created"_s, {{u"platform"_s, platform}});
    recordDebug(u"webview background skipped"_s, {{u"platform"_s, platform}});
    recordDebug(u"webview delegate configured"_s, {{u"platform"_s, platform}});
    m_countryCode = countryCode;
    m_activePlatform = platform;
    m_activeUrl = targetUrl;
    // Bound, with its state set, before the page is requested, so a callback arriving during the
    // load finds the view in place. Loading is then over, but the player is not ready until the
    // page finishes.
    m_webController = std::move(view);
    m_platformNotice.reset();
    m_isLoading = false;
    m_isPlayerReady = false;
    recordDebug(u"webview controller bound"_s, {{u"platform"_s, platform}});
    changed();

    // Armed before the request, so a load that throws or finishes early has a timer to cancel. The
    // timeout sets a message and leaves the view alone; a page that finishes later clears the
    // message and becomes ready.
    m_webTimeoutTimer = m_deps.clock.singleShot(kWebTimeout, [this, alive, generation, platform, playbackUrl] {
        if (!*alive || !isCurrent(generation) || m_pageFinished)
            return;
        recordDebug(u"webview timeout"_s, {{u"platform"_s, platform}, {u"url"_s, describeUrl(playbackUrl)}});
        m_playerError = WatchTexts::webTimeout;
        changed();
    });

    const bool isYoutube = platform == VideoSourceResolver::youtube;
    const QString kind = isYoutube ? u"webview loadRequest"_s : u"webview loadHtml"_s;
    recordDebug(kind, {{u"platform"_s, platform}, {u"url"_s, describeUrl(playbackUrl)}});
    try {
        // YouTube opens as a page of its own. The other platforms are framed in our HTML, with the
        // site's origin as its base address.
        if (isYoutube)
            m_webController->loadRequest(QUrl(playbackUrl));
        else
            m_webController->loadHtml(
                videoWatchPage::embeddedPlayerHtml(playbackUrl, m_opening.title), QUrl(m_deps.hosts.siteOrigin));
        // Dispatched does not mean loaded; success or failure arrives through the page callbacks.
        recordDebug(kind + u" dispatched"_s, {{u"platform"_s, platform}});
    } catch (const std::exception &error) {
        // Cancelled so that the timeout message does not later replace the actual error.
        m_webTimeoutTimer.cancel();
        recordDebug(
            u"webview load failed"_s, {{u"platform"_s, platform}, {u"error"_s, QString::fromUtf8(error.what())}});
        m_playerError = QString::fromUtf8(error.what());
        m_isPlayerReady = false;
        changed();
    }
}

void VideoWatchController::onPageFinished(quint64 generation, const QString &platform, const QUrl &url)
{
    // A page of an older load must not stop the timer of the current one; it is still recorded
    // below before the method returns.
    if (isCurrent(generation)) {
        m_pageFinished = true;
        m_webTimeoutTimer.cancel();
    }
    // Microseconds to whole milliseconds: a start at 2000000 and a finish at 3450000 give 1450.
    const QString elapsed = m_pageStartedAtMicros
        ? QString::number((m_deps.clock.steadyMicros() - *m_pageStartedAtMicros) / 1000)
        : u"unknown"_s;
    recordDebug(u"webview pageFinished"_s,
        {{u"platform"_s, platform}, {u"elapsedMs"_s, elapsed}, {u"url"_s, describeUrl(url.toString())}});
    if (!isCurrent(generation))
        return;
    // Clears what an earlier event left, such as the timeout message of a slow page.
    m_playerError.reset();
    m_isPlayerReady = true;
    changed();
    // A finished YouTube page may still hold a refusal in place of the video, which brings no load
    // error, so its text is inspected. This is left out while a fallback is under way, so that one
    // does not start another.
    if (platform == VideoSourceResolver::youtube && !m_isFallingBack && m_webController) {
        const std::shared_ptr<bool> alive = m_alive;
        m_webController->runJavaScript(
            videoWatchPage::inspectionScript(), [this, alive, generation](const QString &value, bool ok) {
                if (!*alive || !isCurrent(generation) || m_isFallingBack)
                    return;
                // A script that fails proves nothing about the video, so the page stays as it is.
                if (!ok) {
                    recordDebug(u"youtube watch inspect failed"_s, {{u"error"_s, u"script failed"_s}});
                    return;
                }
                const QString verdict = videoWatchPage::normalizeVerdict(value);
                if (verdict.isEmpty() || verdict == u"ok"_s)
                    return;
                recordDebug(u"youtube watch unavailable"_s, {{u"verdict"_s, verdict}});
                // The fallback replaces the view whose callback this is: it starts on the next turn.
                runOnNextTurn([this, alive, generation, verdict] {
                    // Checked again because the controller may be disposed or another load started
                    // before the next turn comes.
                    if (*alive && isCurrent(generation))
                        launch(maybeFallbackFromYouTubeIssue(m_countryCode, verdict));
                });
            });
    }
}

void VideoWatchController::onResourceError(
    quint64 generation, const QString &platform, int code, const QString &type, const QString &description)
{
    const QString lower = description.trimmed().toLower();
    const QString shownType = type.isEmpty() ? u"unknown"_s : type;
    // Codes and texts treated as harmless are recorded without showing an error. The description
    // is compared in lower case, so "Load Cancelled" matches. The timer keeps running, so a page
    // that never finishes still ends in the timeout message.
    if (code == -999 || code == -3 || lower.contains(u"cancelled"_s) || lower.contains(u"canceled"_s)
        || lower.contains(u"unsupported url"_s)) {
        recordDebug(u"webview ignored error"_s,
            {{u"platform"_s, platform}, {u"code"_s, QString::number(code)}, {u"type"_s, shownType}});
        return;
    }
    // The error is the answer the timer was waiting for; left running, it would replace the
    // description with the timeout message.
    if (isCurrent(generation))
        m_webTimeoutTimer.cancel();
    recordDebug(u"webview error"_s,
        {{u"platform"_s, platform}, {u"code"_s, QString::number(code)}, {u"type"_s, shownType},
            {u"description"_s, description}});
    if (!isCurrent(generation))
        return;
    m_playerError = description;
    m_isPlayerReady = false;
    changed();
}

QCoro::Task<> VideoWatchController::maybeFallbackFromYouTubeIssue(std::optional<QString> countryCode, QString reason)
{
    // Where the viewer may choose the platform, the screen explains the refusal and leaves the
    // choice to them.
    if (m_opening.allowPlatformOverride) {
        recordDebug(u"youtube fallback skipped override-ui"_s, {{u"reason"_s, reason}});
        m_playerError = WatchTexts::youtubeOverrideRestricted;
        changed();
        co_return;
    }
    // The stored country fills in for a missing one. Outside China, or with the country unknown,
    // the refusal is explained and no other copy is loaded.
    const std::optional<QString> country = countryCode ? countryCode : m_countryCode;
    if (!VideoSourceResolver::isChinaIp(country)) {
        recordDebug(u"youtube fallback skipped public-video"_s,
            {{u"reason"_s, reason}, {u"country"_s, country.value_or(u"unknown"_s)}});
        m_playerError = WatchTexts::youtubePublicRestricted;
        changed();
        co_return;
    }
    if (m_isFallingBack)
        co_return;
    // The links are tested in their normalized form, as resolve will see them, so a blank link
    // does not start a load without a source.
    const bool hasTencent = m_resolver.normalizeAssetUrl(m_opening.tencentUrl).has_value();
    const bool hasFallback = m_resolver.normalizeAssetUrl(m_opening.fallbackUrl).has_value();
    if (!hasTencent && !hasFallback) {
        recordDebug(u"youtube fallback unavailable"_s, {{u"reason"_s, reason}});
        m_playerError = WatchTexts::youtubeRefused;
        changed();
        co_return;
    }
    // Tencent comes before the fallback: with both links it is chosen, and with the fallback alone
    // the choice is direct.
    const QString choice = hasTencent ? VideoSourceResolver::tencent : VideoSourceResolver::direct;
    // Raised for the whole load, so a second refusal in that time does not begin another fallback.
    m_isFallingBack = true;
    recordDebug(u"youtube fallback start"_s, {{u"reason"_s, reason}, {u"target"_s, choice}});
    const std::shared_ptr<bool> alive = m_alive;
    try {
        QCoro::Task<> loading = loadPlatformSource(false, country, choice);
        co_await std::move(loading);
    } catch (...) {
        // The flag has to come down when the load is cancelled too, or later YouTube pages would
        // no longer be inspected. It is touched only while the controller lives.
        if (*alive)
            m_isFallingBack = false;
        throw;
    }
    if (*alive)
        m_isFallingBack = false;
}
