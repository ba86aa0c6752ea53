/*
 * Follows the article's video player from opening to disposal, with fake players that write each
 * step to a shared log. A test can hold a player's opening by name and release it later, which
 * allows the view to be given a new address or destroyed in between. Other tests cover a failed
 * opening, the loading box and the controls laid over the video.
 */
#include "app/theme/material_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/segments/article_video_player.h"
#include "tests/support/fake_video_player.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A press and a release at the same point make a tap. `sendEvent()` delivers both before it
// returns, so the result can be checked right after the call.
void tapVideo(QWidget *widget)
{
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

class ArticleVideoPlayerTest : public testing::Test {
protected:
    std::unique_ptr<ArticleVideoPlayer> player(const QString &name)
    {
        auto view = std::make_unique<ArticleVideoPlayer>(QUrl(u"https://cdn.zelmora.test/"_s + name),
            FakeVideoPlayer::factory(log, [this](const auto &made) { players << made; }), nullptr,
            [this](std::exception_ptr) { ++errors; });
        view->resize(400, view->heightForWidth(400));
        return view;
    }

    QString shownName(const ArticleVideoPlayer &view) const
    {
        // Gives an empty name until the view is initialised, so a player that is still opening is
        // not mistaken for the one on show.
        const auto *fake = dynamic_cast<const FakeVideoPlayer *>(view.controller());
        return view.isInitialized() && fake ? fake->name() : QString();
    }

    std::shared_ptr<FakeVideoPlayer::Log> log = std::make_shared<FakeVideoPlayer::Log>();
    QList<std::weak_ptr<FakeVideoPlayer>> players;
    int errors = 0;
};

TEST_F(ArticleVideoPlayerTest, ANewAddressDisposesTheFirstPlayerBeforeTheSecondStartsAndNeverShowsIt)
{
    // Opening starts in the constructor, so the holds must be set before the view is created.
    log->hold(u"a.mp4"_s);
    log->hold(u"b.mp4"_s);
    const auto view = player(u"a.mp4"_s);
    view->setUrl(QUrl(u"https://cdn.zelmora.test/b.mp4"_s));
    // The second player is made before the first is disposed, but it starts opening only after
    // that disposal.
    EXPECT_EQ(log->calls,
        QStringList(
            {u"make a.mp4"_s, u"initialize a.mp4"_s, u"make b.mp4"_s, u"dispose a.mp4"_s, u"initialize b.mp4"_s}));

    log->release(u"a.mp4"_s); // the first finishes opening after it was replaced
    EXPECT_FALSE(view->isInitialized());
    EXPECT_TRUE(view->findChild<BusyRing *>()->isVisibleTo(view.get()));
    log->release(u"b.mp4"_s);
    EXPECT_EQ(shownName(*view), u"b.mp4"_s);
    EXPECT_EQ(log->count(u"dispose a.mp4"_s), 1);
    EXPECT_TRUE(players[0].expired());
    EXPECT_EQ(errors, 0);
}

TEST_F(ArticleVideoPlayerTest, RemovalWhileOpeningReleasesThePlayer)
{
    log->hold(u"a.mp4"_s);
    auto view = player(u"a.mp4"_s);
    // Disposal must happen during destruction, without waiting for the opening. When the opening
    // finishes later it must neither dispose a second time nor start playback.
    view.reset();
    EXPECT_EQ(log->count(u"dispose a.mp4"_s), 1);
    log->release(u"a.mp4"_s);
    EXPECT_EQ(log->alive, 0);
    EXPECT_EQ(log->count(u"dispose a.mp4"_s), 1);
    EXPECT_EQ(log->count(u"play a.mp4"_s), 0);
}

TEST_F(ArticleVideoPlayerTest, AFailureKeepsTheLoadingBoxAndIsReportedOnce)
{
    log->failing << u"a.mp4"_s;
    const auto view = player(u"a.mp4"_s);
    runPendingEvents();
    EXPECT_FALSE(view->isInitialized());
    EXPECT_TRUE(view->findChild<BusyRing *>()->isVisibleTo(view.get()));
    // Without a video size the box falls back to 16:9, so a width of 1600 gives 1600 * 9 / 16 =
    // 900.
    EXPECT_EQ(view->heightForWidth(1600), 900); // the 16:9 loading box
    EXPECT_EQ(errors, 1);
}

TEST_F(ArticleVideoPlayerTest, TapsToggleTheOverlayAndTheButtonFollowsThePlayer)
{
    const auto view = player(u"a.mp4"_s);
    // Nothing is held in this test, so the fake has finished opening by the time the constructor
    // returns.
    ASSERT_TRUE(view->isInitialized());
    EXPECT_EQ(view->heightForWidth(400), 200); // the player's 2:1
    auto *toggle = view->findChild<QWidget *>(u"video-toggle"_s);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(view->showsControls());
    EXPECT_EQ(view->toggleIcon(), MaterialIcons::playCircleFilled);

    tapVideo(view.get());
    EXPECT_FALSE(view->showsControls());
    // The view itself is never shown, so `isVisible()` would be false in any case; `isVisibleTo()`
    // tells whether the button is hidden within the view.
    EXPECT_FALSE(toggle->isVisibleTo(view.get()));
    tapVideo(view.get());
    EXPECT_TRUE(view->showsControls());

    tapVideo(toggle);
    EXPECT_EQ(log->count(u"play a.mp4"_s), 1);
    EXPECT_EQ(view->toggleIcon(), MaterialIcons::pauseCircleFilled);
    EXPECT_TRUE(view->showsControls()); // the button's press is not a tap on the video
    tapVideo(view->findChild<QWidget *>(u"video-toggle"_s));
    EXPECT_EQ(log->count(u"pause a.mp4"_s), 1);
    EXPECT_EQ(view->toggleIcon(), MaterialIcons::playCircleFilled);

    tapVideo(view->findChild<QWidget *>(u"video-toggle"_s));
    // The end comes from the player and not from a tap, so the icon must return to play through
    // the player's own notification.
    players[0].lock()->finish();
    runPendingEvents();
    EXPECT_EQ(view->toggleIcon(), MaterialIcons::playCircleFilled); // play again once the video has ended
}

} // namespace
