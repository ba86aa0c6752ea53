#include "gallery_watch.h"

#include "app/models/media/media_progress_entry.h"
#include "app/platform/http/http_response.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/media/audio_watch_screen.h"
#include "app/screens/media/video_watch_screen.h"
#include "app/services/media/media_progress_service.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/completion_gate.h"
#include "offline_media.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

CompletionGate &neverOpens()
{
    static CompletionGate gate; // the loading pictures wait on it for ever
    return gate;
}

// The country is a parameter and not a capture, so it lives in the coroutine's own frame and is
// still there after a wait.
QCoro::Task<std::optional<QString>> galleryCountry(std::optional<QString> country, bool wait)
{
    if (wait)
        co_await neverOpens().wait();
    co_return country;
}

QCoro::Task<std::optional<QString>> galleryToken()
{
    co_return std::nullopt;
}

QCoro::Task<HttpHeaders> galleryHeaders(QUrl, std::optional<QString>)
{
    co_return HttpHeaders {};
}

// Answers any address with status 200 and a video type, without a request.
QCoro::Task<HttpResponse> galleryHead(QUrl, HttpHeaders)
{
    HttpResponse reply;
    reply.status = 200;
    reply.headers.set("Content-Type", "video/mp4");
    co_return reply;
}

// A platform page as a local page would show it: the player's frame drawn as a still.
class GalleryWebView : public WebView {
public:
    explicit GalleryWebView(Options options)
        : m_options(std::move(options))
    {
        m_page.setObjectName(u"gallery-web-page"_s);
        const QImage still = offlineMedia::landscape({640, 360}, QColor(0x8E, 0xC5, 0xE8), QColor(0x3D, 0x6B, 0x2E));
        m_page.setPixmap(QPixmap::fromImage(still));
        m_page.setScaledContents(true);
    }
    // Loading does nothing, so no page event comes by itself: video() has to call finish() or
    // fail().
    void loadHtml(const QString &, const QUrl &) override { }
    void loadRequest(const QUrl &) override { }
    void runJavaScript(const QString &, std::function<void(const QString &, bool)> done) override
    {
        // Answers before runJavaScript() returns, with a quoted string as a script's JSON result
        // would be.
        done(u"\"ok\""_s, true);
    }
    QWidget *widget() override { return &m_page; }
    void finish() { m_options.onPageFinished({}, true); }
    void fail(const QString &text) { m_options.onResourceError(-2, u"network"_s, text); }

private:
    Options m_options;
    QLabel m_page;
};

// Shared between video() and the web view factory. The pointer stays null when the screen opens no
// web view, and is replaced when it opens another; the view itself belongs to whoever called the
// factory.
struct GalleryPages {
    GalleryWebView *last = nullptr;
};

// Fills in what the controller asks of the outside world. `clock` has to outlive the screen, and
// `pages` is held by the factory, so it lasts as long as the dependencies do.
VideoWatchController::Dependencies videoDependencies(Clock &clock, std::optional<QString> country, bool wait,
    std::shared_ptr<GalleryPages> pages)
{
    VideoPlayerFactory stills = offlineMedia::stillVideoPlayers();
    return VideoWatchController::Dependencies {
        .clock = clock,
        .detectCountryCode = [country, wait] { return galleryCountry(country, wait); },
        .authToken = galleryToken,
        .isAppOrigin = [](const QUrl &) { return false; },
        .playbackHeaders = galleryHeaders,
        .head = galleryHead,
        .openNativePlayer = [stills](QUrl url, HttpHeaders) { return stills(url); },
        .webViews =
            [pages](WebView::Options options) {
                auto view = std::make_unique<GalleryWebView>(std::move(options));
                pages->last = view.get();
                return std::unique_ptr<WebView>(std::move(view));
            },
        .hosts = {u"https://zelmora.kz"_s, u"youtube.com"_s, u"youtu.be"_s, u"youtube-nocookie.com"_s, u"v.qq.com"_s,
            u"weixin.qq.com"_s, u"https://www.youtube.com/watch"_s, u"i.ytimg.com"_s},
        .bundleIdentifier = u"com.zelmora.app"_s,
        .dispose = {},
    };
}

// Gives the picture as PNG file bytes, the form a thumbnail takes in the opening. The buffer
// writes straight into `bytes`.
QByteArray stillBytes(QColor sky, QColor hill)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    offlineMedia::landscape({640, 360}, sky, hill).save(&buffer, "PNG");
    return bytes;
}

// Reports that nothing was deleted, so pressing the button in a gallery picture has no effect on
// data.
QCoro::Task<bool> galleryDelete()
{
    co_return false;
}

// An audio player that "plays" a fixed clip: a length, a position and the playing state, reported at once.
class GalleryAudioPlayer : public AudioPlayer {
public:
    QCoro::Task<> setAsset(QString) override { co_return; }
    QCoro::Task<std::optional<std::chrono::milliseconds>> setFilePath(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::chrono::milliseconds>> setUrl(QUrl) override
    {
        // The length goes out twice, to the listeners and as the result: 260 s, or 4 min 20 s.
        m_durations.add(std::optional<std::chrono::milliseconds>(260s));
        co_return std::optional<std::chrono::milliseconds>(260s);
    }
    QCoro::Task<> setVolume(double) override { co_return; }
    QCoro::Task<> play() override
    {
        m_playing = true;
        // Sends the length again for listeners that joined after setUrl(), then the playing state,
        // then a position of 65 s, a quarter of the clip.
        m_durations.add(std::optional<std::chrono::milliseconds>(260s));
        m_playingChanges.add(true);
        m_positions.add(65s);
        co_return;
    }
    QCoro::Task<> pause() override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    QCoro::Task<> seek(std::chrono::milliseconds) override { co_return; }
    QCoro::Task<> dispose() override { co_return; }
    ProcessingState processingState() const override { return ProcessingState::Ready; }
    // The same 65 s that play() reports, so asking and listening agree.
    std::chrono::milliseconds position() const override { return 65s; }
    // The state is Ready from the start and does not change, so there is nothing to listen to.
    Subscription onProcessingState(std::function<void(ProcessingState)>) override { return {}; }
    Subscription onError(std::function<void(const QString &)>) override { return {}; }
    Subscription onPosition(std::function<void(std::chrono::milliseconds)> listener) override
    {
        return m_positions.listen(std::move(listener));
    }
    bool playing() const override { return m_playing; }
    Subscription onPlaying(std::function<void(bool)> listener) override
    {
        return m_playingChanges.listen(std::move(listener));
    }
    Subscription onDuration(std::function<void(std::optional<std::chrono::milliseconds>)> listener) override
    {
        return m_durations.listen(std::move(listener));
    }

private:
    bool m_playing = false;
    BroadcastStream<std::chrono::milliseconds> m_positions;
    BroadcastStream<bool> m_playingChanges;
    BroadcastStream<std::optional<std::chrono::milliseconds>> m_durations;
};

// Decides the picture before the player is touched: Loading stops here, Refused throws as a denied
// stream would, and Playing goes on to the loader. The loader is taken by value so that it stays
// in the coroutine's frame.
QCoro::Task<> galleryProbe(galleryWatch::Audio state, std::function<QCoro::Task<>()> loader)
{
    if (state == galleryWatch::Audio::Loading)
        co_await neverOpens().wait();
    if (state == galleryWatch::Audio::Refused)
        throw MediaStreamAccessDeniedException(MediaStreamAccessIssue {MediaAccessKind::forbidden});
    co_await loader();
}

// No stored progress is found, so there is no earlier place to resume from.
QCoro::Task<std::optional<MediaProgressEntry>> noEntry(QString, QString)
{
    co_return std::nullopt;
}

QCoro::Task<> noSave(MediaProgressUpdate)
{
    co_return;
}

// Says the report went through, so the controller sees no failure although nothing was sent.
QCoro::Task<bool> noReport(QString, qint64)
{
    co_return true;
}

} // namespace

namespace galleryWatch {

QWidget *video(Video state, QWidget *page)
{
    // Static because the returned screen goes on using the clock after this call.
    static SystemClock clock;
    auto pages = std::make_shared<GalleryPages>();
    VideoWatchOpening opening;
    opening.title = u"Абай жолы: романның қысқаша баяны"_s;
    opening.subtitle = u"Видео кітапбаян · Әдебиет · 12 мин"_s;
    opening.introduction = u"Мұхтар Әуезовтің роман-эпопеясы туралы қысқа бейне талдау."_s;
    opening.badges = {u"Видео"_s, u"Кітапбаян"_s, u"YouTube"_s};
    opening.thumbnailBytes = stillBytes(QColor(0xE8, 0x9F, 0x5C), QColor(0x6B, 0x7B, 0x3A));
    opening.articleId = u"article-1"_s;
    opening.articleTitle = u"Абай жолы туралы"_s;
    opening.articleSummary = u"Романның кейіпкерлері мен тарихи негізі туралы мақала."_s;
    std::optional<QString> country = u"KZ"_s;
    // The addresses steer the screen: a YouTube address leads to the web view, a file address
    // alone to the native player, and Notice has neither. Administrator has both, with the right
    // to switch and to delete.
    switch (state) {
    case Video::Loading:
        opening.youtubeUrl = u"https://www.youtube.com/watch?v=abc"_s;
        break;
    case Video::Native:
        opening.fallbackUrl = u"https://zelmora.kz/uploads/videos/steppe.mp4"_s;
        break;
    case Video::WebPage:
    case Video::Error:
        opening.youtubeUrl = u"https://www.youtube.com/watch?v=abc"_s;
        break;
    case Video::Notice:
        break;
    case Video::Administrator:
        opening.youtubeUrl = u"https://www.youtube.com/watch?v=abc"_s;
        opening.fallbackUrl = u"https://zelmora.kz/uploads/videos/steppe.mp4"_s;
        opening.allowPlatformOverride = true;
        opening.canDelete = true;
        opening.onDelete = galleryDelete;
        break;
    }
    auto *screen = new VideoWatchScreen(
        videoDependencies(clock, country, state == Video::Loading, pages), opening, {}, page);
    screen->start();
    // The web view is made by coroutines that start() sets going, so events are processed before
    // pages->last is read; Native and Notice are not asked for one.
    QApplication::processEvents();
    if (pages->last && (state == Video::WebPage || state == Video::Administrator))
        pages->last->finish();
    if (pages->last && state == Video::Error)
        pages->last->fail(u"net::ERR_CONNECTION_REFUSED"_s);
    // Lets the screen take in the page's result before the picture is taken.
    QApplication::processEvents();
    return screen;
}

QWidget *audio(Audio state, QWidget *page)
{
    AudioWatchController::Dependencies deps {
        .authToken = galleryToken,
        .isAppOrigin = [](const QUrl &) { return false; },
        .migrateLegacyAppUrl = [](QString url) { return url; },
        .playbackHeaders = galleryHeaders,
        .probeLoad = [state](QUrl, HttpHeaders, std::function<QCoro::Task<>()> loader) {
            return galleryProbe(state, std::move(loader));
        },
        .streamAddress = [](QUrl url, HttpHeaders) { return std::optional<QUrl>(url); },
        .loadEntry = noEntry,
        .saveProgress = noSave,
        .reportCompletion = noReport,
        .dispose = {},
    };
    AudioWatchOpening opening;
    opening.mediaId = u"audio-1"_s;
    opening.title = u"Қан мен тер: аудио кітапбаян"_s;
    opening.audioUrl = u"https://zelmora.kz/uploads/media/qan-men-ter.mp3"_s;
    opening.subtitle = u"Аудио кітапбаян · 4 мин"_s;
    opening.introduction = u"Әбдіжәміл Нұрпейісовтің трилогиясы туралы қысқа әңгіме."_s;
    opening.badges = {u"Аудио"_s, u"Кітапбаян"_s, u"Әдебиет"_s, u"Роман"_s, u"Тарих"_s};
    // The delete button belongs to the Playing picture alone.
    opening.canDelete = state == Audio::Playing;
    opening.onDelete = galleryDelete;
    auto *screen = new AudioWatchScreen(std::move(deps), std::make_unique<GalleryAudioPlayer>(), opening, {}, page);
    screen->start();
    QApplication::processEvents();
    // A second round for work that the first one queued.
    QApplication::processEvents();
    return screen;
}

} // namespace galleryWatch
