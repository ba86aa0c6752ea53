/*
 * Checks how a watch screen picks a video source, opens it in a native player or a web view, and
 * recovers from errors, timeouts and refused deletions. The fixture hands the controller callbacks
 * and fakes that log what was opened, and a fake clock that the tests advance themselves, so no
 * real time or network is involved. Usually started() runs the opening until it settles; a test
 * then finishes or fails the current page by hand, moves the clock and reads the resulting state.
 * The source resolver and the layout rules are plain functions of their input and are tested
 * without the fixture.
 */
#include "app/controllers/media/video_watch_controller.h"
#include "app/controllers/media/watch_layout_rules.h"
#include "app/platform/http/http_response.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_video_player.h"
#include "tests/support/fake_web_view.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace video_watch_controller_test {
namespace {

const QString kYoutube = u"https://www.youtube.com/watch?v=yt1"_s;
const QString kTencentPage = u"https://v.qq.com/x/page/tc1.html"_s;
const QString kTencentStream = u"https://cdn.example.cn/tc1/index.m3u8"_s;
const QString kFallback = u"https://zelmora.kz/uploads/videos/x.mp4"_s;

// Filled by position, so the order has to follow the fields of Hosts: site base, YouTube hosts,
// Tencent hosts, watch page and thumbnail host.
VideoSourceResolver::Hosts hosts()
{
    return {u"https://zelmora.kz"_s, u"youtube.com"_s, u"youtu.be"_s, u"youtube-nocookie.com"_s, u"v.qq.com"_s,
        u"weixin.qq.com"_s, u"https://www.youtube.com/watch"_s, u"i.ytimg.com"_s};
}

// Takes its argument by value, which places a copy in the coroutine frame. The caller's temporary
// may be gone by the time the task is awaited.
QCoro::Task<std::optional<QString>> answerText(std::optional<QString> text)
{
    co_return text;
}

// Leaves Authorization out when no token is given. The tests use that to see whether the
// controller passed the token for a given address.
QCoro::Task<HttpHeaders> answerHeaders(QUrl, std::optional<QString> token)
{
    HttpHeaders headers;
    headers.set("User-Agent", "Zelmora/1.0 (Qt Video Player)");
    if (token)
        headers.set("Authorization", "Bearer " + token->toUtf8());
    co_return headers;
}

// The type and length here reappear in the preflight line of the debug trail.
QCoro::Task<HttpResponse> answerHead(QUrl, HttpHeaders)
{
    HttpResponse reply;
    reply.status = 200;
    reply.headers.set("Content-Type", "video/mp4");
    reply.headers.set("Content-Length", "1234");
    co_return reply;
}

QCoro::Task<bool> answerBool(bool value)
{
    co_return value;
}

class VideoWatchControllerTest : public testing::Test {
protected:
    // Builds the controller without starting it, for tests that load a platform themselves or
    // never need a player. The designated initialisers have to keep the order in which
    // Dependencies declares its fields.
    std::unique_ptr<VideoWatchController> make(VideoWatchOpening opening, std::optional<QString> country)
    {
        VideoWatchController::Dependencies deps {
            .clock = clock,
            .detectCountryCode = [country] { return answerText(country); },
            .authToken = [] { return answerText(u"tok"_s); },
            .isAppOrigin = [](const QUrl &url) { return url.host() == u"zelmora.kz"_s; },
            .playbackHeaders = answerHeaders,
            .head = answerHead,
            .openNativePlayer =
                [this](QUrl url, HttpHeaders headers) {
                    nativeHeaders = headers;
                    nativeUrls << url.toString();
                    return players(url);
                },
            .webViews = FakeWebView::factory(web),
            .hosts = hosts(),
            .bundleIdentifier = u"com.zelmora.app"_s,
            .dispose = {},
        };
        return std::make_unique<VideoWatchController>(std::move(deps), std::move(opening));
    }

    // Returns once the opening has settled, meaning a source is chosen and its player or page has
    // been opened. A web page is still unfinished then; the test ends it through web->current.
    std::unique_ptr<VideoWatchController> started(VideoWatchOpening opening, std::optional<QString> country)
    {
        auto controller = make(std::move(opening), std::move(country));
        controller->start();
        runTask(clock, controller->settle());
        return controller;
    }

    // A missing link is passed as an empty optional. The title is fixed because the page markup
    // and the delete question are checked against it.
    static VideoWatchOpening links(std::optional<QString> youtube, std::optional<QString> tencent,
        std::optional<QString> fallback)
    {
        VideoWatchOpening opening;
        opening.title = u"Абай жолы"_s;
        opening.youtubeUrl = std::move(youtube);
        opening.tencentUrl = std::move(tencent);
        opening.fallbackUrl = std::move(fallback);
        return opening;
    }

    // Looks only at the lines the trail still holds. It keeps a limited number, so an early line
    // can be gone after a longer session.
    bool trailHas(const VideoWatchController &controller, const QString &text) const
    {
        for (const QString &line : controller.debugEvents()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    // Time moves only when a test runs a delay on it, which makes the timeout checks exact and
    // immediate.
    FakeClock clock;
    std::shared_ptr<FakeVideoPlayer::Log> playerLog = std::make_shared<FakeVideoPlayer::Log>();
    // Declared after playerLog because its initialiser uses that pointer; members are initialised
    // in declaration order.
    VideoPlayerFactory players = FakeVideoPlayer::factory(playerLog);
    // Shared by all web views of a test. Its current entry is the view made last, so after a
    // platform switch it refers to the new page.
    std::shared_ptr<FakeWebView::Log> web = std::make_shared<FakeWebView::Log>();
    HttpHeaders nativeHeaders;
    QStringList nativeUrls;
};

// In automatic mode the country decides: CN takes Tencent, other countries take YouTube, and a
// missing YouTube link leads to the direct file, not to Tencent. In manual mode the requested name
// decides, ignoring case and surrounding spaces.
TEST(VideoSourceResolverTest, PicksTheCopyForTheViewersCountry)
{
    const struct {
        const char *name;
        VideoLinks links;
        bool automatic;
        std::optional<QString> country;
        QString requested;
        std::optional<QString> platform;
        std::optional<QString> target;
    } rows[] = {
        {"chinaPrefersTencent", {kYoutube, kTencentPage, kFallback}, true, u"CN"_s, u"Tencent"_s, u"Tencent"_s,
            kTencentPage},
        {"othersPreferYoutube", {kYoutube, kTencentPage, kFallback}, true, u"KZ"_s, u"YouTube"_s, u"YouTube"_s,
            kYoutube},
        {"noYoutubeFallsToDirect", {{}, kTencentPage, kFallback}, true, u"KZ"_s, u"YouTube"_s, u"direct"_s,
            kFallback},
        {"tencentWithoutLinkTargetsFallback", {kYoutube, {}, kFallback}, false, u"KZ"_s, u" tencent "_s,
            u"Tencent"_s, kFallback},
        {"manualYoutubeWithoutLink", {{}, kTencentPage, {}}, false, u"KZ"_s, u"YouTube"_s, {}, {}},
        {"relativeFallbackJoinsTheSite", {{}, {}, u"/uploads/videos/x.mp4"_s}, false, {}, u"direct"_s, {},
            kFallback},
        {"noLinks", {}, true, u"KZ"_s, u"YouTube"_s, {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const VideoSourceResolver resolver(hosts(), row.links);
        const ResolvedVideoSource source = resolver.resolve(row.automatic, row.country, row.requested);
        EXPECT_EQ(source.platform, row.platform);
        EXPECT_EQ(source.targetUrl, row.target);
    }
}

// The id is taken from the v parameter, the short link's path or the shorts path, and the rest is
// dropped: "youtu.be/abc123?t=4" becomes the watch page of abc123 without the start time. An
// address with no id is returned unchanged.
TEST(VideoSourceResolverTest, PlatformLinksBecomeTheWatchPageOfTheirId)
{
    const VideoSourceResolver resolver(hosts(), {});
    const struct {
        const char *name;
        QString link;
        QString playback;
    } rows[] = {
        {"query", kYoutube, u"https://www.youtube.com/watch?v=yt1&app=desktop&persist_app=1"_s},
        {"shortLink", u"https://youtu.be/abc123?t=4"_s,
            u"https://www.youtube.com/watch?v=abc123&app=desktop&persist_app=1"_s},
        {"shorts", u"https://www.youtube.com/shorts/sh9"_s,
            u"https://www.youtube.com/watch?v=sh9&app=desktop&persist_app=1"_s},
        {"noId", u"https://www.youtube.com/channel/c1"_s, u"https://www.youtube.com/channel/c1"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(resolver.playbackUrl(u"YouTube"_s, row.link, row.link), row.playback);
    }
    EXPECT_EQ(resolver.youtubeThumbnailUrl(u"https://www.youtube.com/watch?v=abc"_s),
        u"https://i.ytimg.com/vi/abc/hqdefault.jpg"_s);
    EXPECT_EQ(resolver.youtubeThumbnailUrl(u"https://www.youtube.com/channel/c1"_s), std::nullopt);
    // The stream ends in index.m3u8 and counts as media; the Tencent page ends in .html and needs
    // a web view.
    EXPECT_TRUE(resolver.looksLikeDirectMedia(kTencentStream));
    EXPECT_FALSE(resolver.looksLikeDirectMedia(kTencentPage));
}

// The form of the Tencent link decides the player: a stream opens natively and a page is embedded
// in generated HTML. The web view count is checked before the second controller is started, since
// both share one log.
TEST_F(VideoWatchControllerTest, ChinaPlaysTencentNativelyOrInItsPlayerPage)
{
    auto native = started(links(kYoutube, kTencentStream, kFallback), u"CN"_s);
    EXPECT_EQ(native->activePlatform(), u"Tencent"_s);
    ASSERT_TRUE(native->nativeController());
    EXPECT_TRUE(native->isPlayerReady());
    EXPECT_EQ(playerLog->count(u"play index.m3u8"_s), 1);
    EXPECT_FALSE(nativeHeaders.contains("Authorization")); // not the back end's stream: no token
    EXPECT_EQ(web->made, 0);

    auto page = started(links(kYoutube, kTencentPage, kFallback), u"CN"_s);
    ASSERT_TRUE(page->webController());
    // The HTML is loaded with the site as its base address, and the Tencent page is set as the
    // embedded source inside it.
    EXPECT_EQ(web->calls.last(), u"loadHtml https://zelmora.kz"_s);
    EXPECT_TRUE(web->lastHtml.contains(u"src=\"https://v.qq.com/x/page/tc1.html\""_s));
    EXPECT_TRUE(web->lastHtml.contains(u"title=\"Абай жолы\""_s));
    // Opening the page is not enough; readiness waits for it to finish.
    EXPECT_FALSE(page->isPlayerReady());
}

// The spinner is already gone when the page is requested, but the player becomes ready only on
// finish.
TEST_F(VideoWatchControllerTest, OtherCountriesGetTheWatchPageUntilItFinishes)
{
    auto controller = started(links(kYoutube, kTencentPage, kFallback), u"KZ"_s);
    EXPECT_EQ(controller->activePlatform(), u"YouTube"_s);
    EXPECT_EQ(web->calls, QStringList {u"loadRequest https://www.youtube.com/watch?v=yt1&app=desktop&persist_app=1"_s});
    EXPECT_FALSE(controller->isLoading());
    web->current->finish(QUrl(kYoutube));
    EXPECT_TRUE(controller->isPlayerReady());
    EXPECT_EQ(web->calls.last(), u"script"_s); // the page is inspected
    // Goes well past the timeout, which the test of an endless page places between 14 and 16
    // seconds, so a timer left running would show up as an error.
    runTask(clock, clock.delay(20s));
    EXPECT_EQ(controller->playerError(), std::nullopt); // finished in time: no timeout
    // The trail keeps the last six lines only.
    EXPECT_EQ(controller->debugEvents().size(), VideoWatchController::kTrailLength);
    EXPECT_TRUE(controller->debugEvents().first().contains(u"webview background skipped platform=YouTube"_s));
    EXPECT_TRUE(controller->debugEvents().last().contains(u"webview pageFinished platform=YouTube"_s));
}

// The relative fallback is joined to the site address, which makes it the app's own origin and
// therefore earns the bearer token.
TEST_F(VideoWatchControllerTest, TheBackEndsFilePlaysNativelyWithItsHeadersAfterThePreflight)
{
    auto controller = started(links({}, {}, u"/uploads/videos/x.mp4"_s), u"KZ"_s);
    ASSERT_TRUE(controller->nativeController());
    EXPECT_EQ(nativeUrls, QStringList {kFallback});
    EXPECT_EQ(nativeHeaders.value("Authorization"), "Bearer tok");
    EXPECT_EQ(controller->activePlatform(), u"direct"_s);
    EXPECT_EQ(controller->activeUrl(), kFallback);
    EXPECT_TRUE(trailHas(*controller, u"native preflight status=200 type=video/mp4 length=1234"_s));
    // Addresses in the trail are cut after the host, so the path does not appear in it.
    EXPECT_TRUE(trailHas(*controller, u"native video ready platform=direct url=https://zelmora.kz/..."_s));
}

// Outside China the request is for YouTube. Without that link the resolver turns to the direct
// file, and as that is missing too, the controller shows a notice and opens neither kind of
// player.
TEST_F(VideoWatchControllerTest, NoLinkGivesTheNoticeAndNoPlayer)
{
    auto controller = started(links({}, {}, {}), u"KZ"_s);
    EXPECT_EQ(controller->platformNotice(), u"Бұл арнаның сілтемесі әлі дайын емес."_s);
    EXPECT_FALSE(controller->isLoading());
    EXPECT_FALSE(controller->nativeController());
    EXPECT_FALSE(controller->webController());
    EXPECT_TRUE(trailHas(*controller, u"source unavailable requested=YouTube resolved=direct"_s));
}

// The page text read by the script decides. For a viewer in China it triggers a switch to Tencent;
// elsewhere the YouTube platform stays and an error suggests opening the video outside the app,
// even though a Tencent link is present.
TEST_F(VideoWatchControllerTest, AnUnavailableYoutubePageFallsBackOnlyInChina)
{
    // Set before the page finishes, because finishing is what starts the inspection.
    web->pageText = u"Video unavailable\nThis video is not available"_s;
    auto china = make(links(kYoutube, kTencentPage, kFallback), u"CN"_s);
    // Loads YouTube as a manual choice. The automatic opening for CN would have taken Tencent at
    // once, leaving no page to fall back from.
    runTask(clock, china->loadPlatformSource(false, u"CN"_s, u"YouTube"_s));
    web->current->finish(QUrl(kYoutube));
    // A zero delay gives the pending inspection a turn without moving the clock; settle() then
    // waits for the switch it set off.
    runTask(clock, clock.delay(0ms));
    runTask(clock, china->settle());
    EXPECT_EQ(china->activePlatform(), u"Tencent"_s);
    EXPECT_EQ(web->made, 2);
    EXPECT_FALSE(china->isFallingBack());
    web->current->finish(QUrl(kTencentPage)); // a Tencent page is not inspected: no second switch
    runTask(clock, clock.delay(0ms));
    EXPECT_EQ(web->made, 2);
    // Still the single script call from the YouTube page, so finishing the Tencent page did not
    // start another inspection or a loop of fallbacks.
    EXPECT_EQ(web->calls.count(u"script"_s), 1);

    auto kazakhstan = started(links(kYoutube, kTencentPage, kFallback), u"KZ"_s);
    // The current view now belongs to the second controller, as it was made last.
    web->current->finish(QUrl(kYoutube));
    runTask(clock, clock.delay(0ms));
    runTask(clock, kazakhstan->settle());
    EXPECT_EQ(kazakhstan->activePlatform(), u"YouTube"_s);
    EXPECT_EQ(kazakhstan->playerError(),
        u"YouTube бұл видеоны ішкі player-де шектеді. YouTube-тың өзінде ашып көріңіз."_s);
}

// The two delays bracket the timeout: nothing after 14 s, an error after 16 s. A cancelled
// navigation reported before that leaves no error and does not stop the timer.
TEST_F(VideoWatchControllerTest, APageThatNeverEndsTimesOutAndIgnoredErrorsChangeNothing)
{
    auto controller = started(links(kYoutube, {}, {}), u"KZ"_s);
    web->current->fail(-3, u"network"_s, u"Navigation cancelled"_s);
    EXPECT_EQ(controller->playerError(), std::nullopt);
    runTask(clock, clock.delay(14s));
    EXPECT_EQ(controller->playerError(), std::nullopt);
    runTask(clock, clock.delay(2s));
    EXPECT_EQ(controller->playerError(), u"WebView player timeout"_s);
    EXPECT_TRUE(trailHas(*controller, u"webview timeout platform=YouTube url=https://www.youtube.com/..."_s));
    // A genuine load failure is still taken after the timeout and replaces its message.
    web->current->fail(-105, u"network"_s, u"Host not found"_s);
    EXPECT_EQ(controller->playerError(), u"Host not found"_s);
}

// The first page is 10 s into its wait when the platform changes. The new page then fails, and 20
// more seconds take the clock past the limit of both pages, so a surviving timer would overwrite
// "gone" with the timeout text.
TEST_F(VideoWatchControllerTest, AnotherPlatformReplacesThePageAndItsTimer)
{
    auto controller = started(links(kYoutube, kTencentPage, {}), u"KZ"_s);
    runTask(clock, clock.delay(10s));
    runTask(clock, controller->loadPlatformSource(false, u"KZ"_s, u"Tencent"_s));
    EXPECT_EQ(web->made, 2);
    EXPECT_EQ(controller->activePlatform(), u"Tencent"_s);
    web->current->fail(-105, u"network"_s, u"gone"_s);
    EXPECT_EQ(controller->playerError(), u"gone"_s);
    runTask(clock, clock.delay(20s)); // the first page's timer went with it
    EXPECT_EQ(controller->playerError(), u"gone"_s);
}

// Navigation is limited to https on the platform hosts and their subdomains, with about:blank as
// the exception. Tencent is allowed although this opening has only a YouTube link. A host that
// merely begins with "youtube.com" is refused, because the match is made at its end.
TEST_F(VideoWatchControllerTest, TheWebViewGoesOnlyToThePlatformsOverHttps)
{
    auto controller = started(links(kYoutube, {}, {}), u"KZ"_s);
    const struct {
        const char *url;
        bool allowed;
    } rows[] = {{"https://www.youtube.com/watch?v=yt1", true}, {"https://consent.youtube.com/m", true},
        {"https://v.qq.com/x/page/a.html", true}, {"file:///etc", false}, {"http://www.youtube.com/watch", false},
        {"https://youtube.com.evil.example/", false}, {"javascript:alert(1)", false}, {"about:blank", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(web->current->navigate(QUrl(QString::fromLatin1(row.url))), row.allowed);
    }
}

TEST_F(VideoWatchControllerTest, NativeControlsSeekWithinTheVideoAndRestartAtTheEnd)
{
    // Set before the player is opened; the upper seek limit comes from this length.
    playerLog->duration = 60s;
    auto controller = started(links({}, {}, kFallback), u"KZ"_s);
    // The cast holds because the fixture's factory makes only FakeVideoPlayer objects.
    auto *player = static_cast<FakeVideoPlayer *>(controller->nativeController().get());
    player->setPosition(4s);
    // 4 s minus 10 s would be -6 s and is held at 0. Likewise 55 s plus 10 s stops at 60 s, the
    // end of the video.
    controller->seekNativeVideo(-10s);
    EXPECT_EQ(player->position(), 0ms);
    player->setPosition(55s);
    controller->seekNativeVideo(10s);
    EXPECT_EQ(player->position(), 60s);
    player->pause();
    // The position is still at the end, so the toggle has to seek to 0 before it plays. The last
    // two log entries check that order.
    controller->toggleNativeVideoPlayback();
    EXPECT_EQ(playerLog->calls.mid(playerLog->calls.size() - 2), (QStringList {u"seek x.mp4 0"_s, u"play x.mp4"_s}));
}

// Covers both refusals: the user says no, and the callback is never called; the user says yes but
// the deletion itself reports false. Both return false, and the second must also clear the
// deleting flag. The controller is not started, as no player is involved.
TEST_F(VideoWatchControllerTest, DeletionAsksFirstAndKeepsTheScreenWhenRefused)
{
    int deletions = 0;
    VideoWatchOpening opening = links(kYoutube, {}, {});
    opening.canDelete = true;
    opening.onDelete = [&deletions] {
        ++deletions;
        return answerBool(false);
    };
    auto controller = make(std::move(opening), u"KZ"_s);
    QStringList asked;
    // Builds a confirmation callback with a fixed reply. The reply is captured by value because
    // the parameter ends with this call, while the list of questions is shared by reference.
    const auto answer = [&asked](bool yes) {
        return [&asked, yes](QString title, QString question) {
            asked << title + u": "_s + question;
            return answerBool(yes);
        };
    };
    EXPECT_FALSE(runTask(clock, controller->handleDelete(answer(false))));
    EXPECT_EQ(deletions, 0);
    EXPECT_FALSE(runTask(clock, controller->handleDelete(answer(true))));
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(controller->isDeleting());
    EXPECT_EQ(asked.last(), u"Видеоны өшіру: \"Абай жолы\" видеосын өшіреміз бе?"_s);
}

TEST(WatchLayoutRulesTest, TimesBadgesAndTexts)
{
    using watchLayout::formatAudioDuration;
    using watchLayout::formatVideoDuration;
    // The video form pads every field to two digits; the audio form leaves the first one unpadded,
    // as in "0:59" and "1:00:00". Hours appear only from one hour on, and negative times show as
    // zero.
    EXPECT_EQ(formatVideoDuration(59min + 59s), u"59:59"_s);
    EXPECT_EQ(formatVideoDuration(1h), u"01:00:00"_s);
    EXPECT_EQ(formatVideoDuration(-5s), u"00:00"_s);
    EXPECT_EQ(formatAudioDuration(59s), u"0:59"_s);
    EXPECT_EQ(formatAudioDuration(1h), u"1:00:00"_s);
    EXPECT_EQ(formatAudioDuration(-1s), u"0:00"_s);
    // The badge of the platform being watched is left out.
    EXPECT_EQ(watchLayout::visibleVideoBadges({u"Видео"_s, u"YouTube"_s, u"Tencent"_s}, u"YouTube"_s),
        (QStringList {u"Видео"_s, u"Tencent"_s}));
    // With no platform known, the country CN selects the Tencent text and the raw error is not
    // shown. For a direct file the raw error is shown, trimmed.
    EXPECT_EQ(watchLayout::platformErrorMessage(std::nullopt, u"CN"_s, u"x"_s),
        u"Tencent арнасы қазір ішкі player-де ашылмады. Төмендегі батырмамен платформаның өзінде ашып көріңіз."_s);
    EXPECT_EQ(watchLayout::platformErrorMessage(u"direct"_s, u"KZ"_s, u" codec "_s), u"codec"_s);
    // Without a known length there is nothing to seek to. Half of 601 s is 300.5 s, which is
    // rounded up to 301.
    EXPECT_EQ(watchLayout::audioSeekTarget(0ms, 0.5), std::nullopt);
    EXPECT_EQ(watchLayout::audioSeekTarget(601s, 0.5), std::chrono::seconds(301));
}

} // namespace
} // namespace video_watch_controller_test
