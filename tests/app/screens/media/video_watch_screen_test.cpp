/*
 * Drives a VideoWatchScreen through the widgets a person would see. The fixture's show() builds
 * the controller's dependencies from canned coroutines, a fake web view log and a replaceable
 * player factory, starts the screen, and by default runs the fake clock until the controller
 * settles. The tests then find widgets by object name, click them, and check the surface mode, the
 * texts or the recorded addresses. The test of leaving during an opening swaps in a real Qt
 * player, so it turns the event loop against real time instead of the fake clock.
 */
#include "app/platform/files/url_opener.h"
#include "app/platform/players/qt_video_player.h"
#include "app/screens/media/video_watch_screen.h"
#include "app/widgets/media/video_watch_surface.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_video_player.h"
#include "tests/support/fake_web_view.h"
#include "tests/support/one_second_video.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace video_watch_screen_test {
namespace {

// The canned answers finish without suspending, so no fake time has to pass for them.
QCoro::Task<std::optional<QString>> answerCountry()
{
    co_return u"KZ"_s;
}

QCoro::Task<std::optional<QString>> answerNoToken()
{
    co_return std::nullopt;
}

QCoro::Task<HttpHeaders> answerNoHeaders(QUrl, std::optional<QString>)
{
    co_return HttpHeaders {};
}

QCoro::Task<HttpResponse> answerOk(QUrl, HttpHeaders)
{
    HttpResponse reply;
    reply.status = 200;
    co_return reply;
}

// Keeps the addresses in the order they were asked for and reports success, so a click on an open
// button starts no browser and can be compared with a plain list.
struct RecordingOpener : UrlOpener {
    QList<QUrl> opened;
    bool open(const QUrl &address) override
    {
        opened << address;
        return true;
    }
};

class VideoWatchScreenTest : public testing::Test {
protected:
    // With settle false this returns while the opening is still under way, which the leaving test
    // depends on. The returned reference lasts until the next show() or a reset of the screen.
    VideoWatchScreen &show(VideoWatchOpening opening, bool settle = true)
    {
        // The native player lambda reads the players member when it is called, so a test that
        // assigns its own factory before show() gets that one. The request headers are dropped on
        // the way.
        VideoWatchController::Dependencies deps {
            .clock = clock,
            .detectCountryCode = answerCountry,
            .authToken = answerNoToken,
            .isAppOrigin = [](const QUrl &) { return false; },
            .playbackHeaders = answerNoHeaders,
            .head = answerOk,
            .openNativePlayer = [this](QUrl url, HttpHeaders) { return players(url); },
            .webViews = FakeWebView::factory(web),
            .hosts = {u"https://zelmora.kz"_s, u"youtube.com"_s, u"youtu.be"_s, u"youtube-nocookie.com"_s,
                u"v.qq.com"_s, u"weixin.qq.com"_s, u"https://www.youtube.com/watch"_s, u"i.ytimg.com"_s},
            .bundleIdentifier = u"com.zelmora.app"_s,
            .dispose = {},
        };
        VideoWatchScreen::Openers openers;
        openers.urlOpener = &opener;
        screen = std::make_unique<VideoWatchScreen>(std::move(deps), std::move(opening), std::move(openers));
        screen->start();
        if (settle)
            runTask(clock, screen->controller().settle());
        return *screen;
    }

    // The widget of the details now shown (replaced ones wait hidden for their deletion).
    template<typename T>
    T *find(const QString &name) const
    {
        // isVisibleTo() asks whether the widget would show if the screen did, so this works
        // although the screen itself is not shown by these tests.
        for (T *widget : screen->findChildren<T *>(name)) {
            if (widget->isVisibleTo(screen.get()))
                return widget;
        }
        // Null covers both a name that does not exist and one that is only on hidden widgets, so
        // EXPECT_FALSE(find(...)) means "not offered to the viewer".
        return nullptr;
    }

    FakeClock clock;
    std::shared_ptr<FakeVideoPlayer::Log> playerLog = std::make_shared<FakeVideoPlayer::Log>();
    VideoPlayerFactory players = FakeVideoPlayer::factory(playerLog);
    std::shared_ptr<FakeWebView::Log> web = std::make_shared<FakeWebView::Log>();
    RecordingOpener opener;
    // Declared last so that it is destroyed first: the screen still holds the opener's address and
    // uses the clock and logs above.
    std::unique_ptr<VideoWatchScreen> screen;
};

TEST_F(VideoWatchScreenTest, TheAdministratorsViewShowsChipsTrailAndOpensThePlatform)
{
    VideoWatchOpening opening;
    opening.title = u"Абай жолы"_s;
    opening.youtubeUrl = u"https://www.youtube.com/watch?v=yt1"_s;
    opening.fallbackUrl = u"https://zelmora.kz/uploads/videos/x.mp4"_s;
    opening.badges = {u"Видео"_s, u"YouTube"_s};
    opening.allowPlatformOverride = true;
    show(opening);
    EXPECT_EQ(screen->surface()->mode(), VideoWatchSurface::Mode::Web);
    web->current->finish(QUrl(*opening.youtubeUrl));
    auto *youtube = find<QPushButton>(u"video-watch-chip-youtube"_s);
    auto *tencent = find<QPushButton>(u"video-watch-chip-tencent"_s);
    ASSERT_TRUE(youtube && tencent);
    EXPECT_TRUE(youtube->isChecked());
    EXPECT_TRUE(tencent->isEnabled()); // the direct file stands in for a missing Tencent link
    QStringList badges;
    for (const QLabel *badge : screen->findChildren<QLabel *>(u"video-watch-badge"_s)) {
        // Badges of replaced details are still children of the screen, so without this check an
        // old one could join the list.
        if (badge->isVisibleTo(screen.get()))
            badges << badge->text();
    }
    EXPECT_EQ(badges, QStringList {u"Видео"_s}); // the active platform's own label is not repeated
    ASSERT_TRUE(find<QLabel>(u"video-watch-trail"_s));
    find<QPushButton>(u"video-watch-open-platform"_s)->click();
    EXPECT_EQ(opener.opened, QList<QUrl> {QUrl(*opening.youtubeUrl)});

    tencent->click(); // the fallback file plays natively under the Tencent chip
    runTask(clock, screen->controller().settle());
    EXPECT_EQ(screen->surface()->mode(), VideoWatchSurface::Mode::Native);
    // Looked up again, because the switch may have replaced the details that the earlier tencent
    // pointer belonged to.
    EXPECT_TRUE(find<QPushButton>(u"video-watch-chip-tencent"_s)->isChecked());
}

TEST_F(VideoWatchScreenTest, AViewerSeesNoAdministratorControlsAndANoticeWithoutLinks)
{
    VideoWatchOpening opening;
    opening.title = u"Абай жолы"_s;
    opening.articleTitle = u"Мақала"_s; // without an id: no card
    show(opening);
    EXPECT_EQ(screen->surface()->mode(), VideoWatchSurface::Mode::Idle);
    EXPECT_FALSE(find<QPushButton>(u"video-watch-chip-youtube"_s));
    EXPECT_FALSE(find<QLabel>(u"video-watch-trail"_s));
    EXPECT_FALSE(find<QWidget>(u"video-watch-article"_s));
    ASSERT_TRUE(find<QLabel>(u"video-watch-notice"_s));
    EXPECT_EQ(find<QLabel>(u"video-watch-notice"_s)->text(), u"Бұл арнаның сілтемесі әлі дайын емес."_s);
}

// The back button pressed while the back end's video still opens in a real player: the page and its controller go,
// the opening ends, and the player goes after it without reading the gone page.
TEST_F(VideoWatchScreenTest, LeavingThePageWhileItsVideoOpensLetsThePlayerGoQuietly)
{
    if (!hasFfmpegProgram())
        GTEST_SKIP() << "the ffmpeg program is not installed";
    QTemporaryDir folder;
    const QString path = folder.filePath(u"summary.mp4"_s);
    ASSERT_TRUE(writeOneSecondVideo(path));
    // Both flags are shared and captured by value, since the player's deleter may run after the
    // code that made it has gone.
    auto opened = std::make_shared<int>(0);
    auto gone = std::make_shared<bool>(false);
    // The requested address is ignored and the one-second local file opens instead, so the test
    // needs no network.
    players = [path, opened, gone](const QUrl &) -> std::shared_ptr<VideoPlayer> {
        ++*opened;
        // The flag is set after delete returns, so seeing it true means the player's destructor
        // has run to its end.
        return std::shared_ptr<VideoPlayer>(new QtVideoPlayer(QUrl::fromLocalFile(path)), [gone](VideoPlayer *player) {
            delete player;
            *gone = true;
        });
    };
    // A real player reports through the event loop in real time, so advancing the fake clock would
    // not help. Each pass handles events for up to 20 ms, for 20 s in all, and the condition is
    // read once more at the end so that a late success still counts.
    const auto waitFor = [](const std::function<bool()> &done) {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    VideoWatchOpening opening;
    opening.title = u"Абай жолы"_s;
    opening.fallbackUrl = u"https://zelmora.kz/uploads/videos/x.mp4"_s;
    show(opening, false);
    ASSERT_TRUE(waitFor([opened] { return *opened == 1; })) << "the native player was asked for";
    // Confirms that the player is not ready yet; otherwise the reset below would not catch the
    // opening half way.
    EXPECT_FALSE(screen->controller().isPlayerReady());
    screen.reset(); // the back button
    EXPECT_TRUE(waitFor([gone] { return *gone; })) << "the player went once its opening ended";
}

} // namespace
} // namespace video_watch_screen_test
