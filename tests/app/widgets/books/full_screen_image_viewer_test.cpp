/*
 * Checks the full screen picture viewer: loading and fitting a picture, the error display, zooming
 * by wheel and button, closing by Escape, and opening over a window. Most tests get a viewer of
 * 800 by 600 from viewerOf(), which returns only after loading has ended, so the state is already
 * Shown or Error. Events are sent straight to the widgets, and the fake clock plays the
 * animations. The last test uses the static open() instead, where the window owns the viewer.
 */
#include "app/widgets/books/full_screen_image_viewer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FullScreenImageViewerTest : public testing::Test {
protected:
    std::unique_ptr<FullScreenImageViewer> viewerOf(const QString &path)
    {
        auto viewer = std::make_unique<FullScreenImageViewer>(path, clock);
        viewer->resize(800, 600);
        FullScreenImageViewer *shown = viewer.get();
        // The coroutine reads the captured pointer through the lambda object, which lives until
        // the end of this full expression. Calling the lambda in an earlier statement would leave
        // the suspended coroutine with a destroyed capture.
        runTask(clock, [shown]() -> QCoro::Task<> { co_await shown->loaded(); }());
        return viewer;
    }

    FakeClock clock;
    QTemporaryDir folder;
};

TEST_F(FullScreenImageViewerTest, ShowsThePictureFittedOrTheErrorColumn)
{
    const QString picturePath = folder.filePath(u"p.png"_s);
    QImage picture(400, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(picturePath));
    const auto shown = viewerOf(picturePath);
    EXPECT_EQ(shown->state(), FullScreenImageViewer::State::Shown);
    // 400x100 in 800x600 is limited by the width: the scale is 2, giving 800x200, and the 400
    // pixels of height left over put the top at 200.
    EXPECT_EQ(shown->fittedRect(), QRectF(0, 200, 800, 200));
    // The viewer itself is never shown, so isVisible() would be false either way; isVisibleTo()
    // tells whether the column would appear with it.
    EXPECT_FALSE(shown->findChild<QWidget *>(u"image-viewer-error"_s)->isVisibleTo(shown.get()));

    const QString brokenPath = folder.filePath(u"broken.png"_s);
    QFile broken(brokenPath);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    const auto failed = viewerOf(brokenPath);
    EXPECT_EQ(failed->state(), FullScreenImageViewer::State::Error);
    EXPECT_TRUE(failed->findChild<QWidget *>(u"image-viewer-error"_s)->isVisibleTo(failed.get()));
    // The bars stay usable.
    EXPECT_NE(failed->findChild<QWidget *>(u"image-viewer-close"_s), nullptr);
}

TEST_F(FullScreenImageViewerTest, ResetButtonEasesBackAndEscapeCloses)
{
    auto viewer = viewerOf(folder.filePath(u"missing.png"_s));
    // Zooming needs no loaded picture, so a missing file is enough here; the point is the centre
    // of the viewer.
    viewer->zoom().zoomBy(2, {400, 300});
    auto *reset = viewer->findChild<QWidget *>(u"image-viewer-reset"_s);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->toolTip(), u"Бастапқы өлшемге қайтару"_s);
    const QPointF at(5, 5);
    QMouseEvent release(QEvent::MouseButtonRelease, at, reset->mapToGlobal(at), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(reset, &release);
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(viewer->zoom().transform().isIdentity());

    int closed = 0;
    QObject::connect(viewer.get(), &FullScreenImageViewer::closed, [&closed] { ++closed; });
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, {});
    QCoreApplication::sendEvent(viewer.get(), &escape);
    EXPECT_EQ(closed, 1);
    // Must happen before the pending events run, or the unique_ptr would delete the viewer a
    // second time.
    viewer.release(); // deleted later by the viewer itself
    runPendingEvents();
}

TEST_F(FullScreenImageViewerTest, ControlWheelZoomsAndAPlainWheelDoesNot)
{
    const auto viewer = viewerOf(folder.filePath(u"missing.png"_s));
    // An angle delta of 120 is one notch of an ordinary wheel; the zooming event below sends two
    // notches with Control held.
    QWheelEvent plain({400, 300}, {400, 300}, {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewer.get(), &plain);
    EXPECT_TRUE(viewer->zoom().transform().isIdentity());
    QWheelEvent zooming(
        {400, 300}, {400, 300}, {}, {0, 240}, Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewer.get(), &zooming);
    EXPECT_GT(viewer->zoom().scale(), 1.3);
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_GT(viewer->zoom().scale(), 1.3); // past the snap distance, so it stays
}

} // namespace

namespace {

TEST(FullScreenImageViewerOpening, OpensOverTheWindowOfTheTappedPicture)
{
    FakeClock clock;
    QWidget window;
    // Lets show() do its layout work without putting a window on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(640, 480);
    window.show();
    auto *picture = new QWidget(&window);
    // Given a child widget, open() attaches the viewer to the window around it, which then deletes
    // it.
    FullScreenImageViewer *viewer = FullScreenImageViewer::open(picture, u"/nonexistent/p.png"_s, clock);
    EXPECT_EQ(viewer->parentWidget(), &window);
    EXPECT_EQ(viewer->geometry(), window.rect());
    window.resize(800, 600);
    EXPECT_EQ(viewer->geometry(), window.rect()); // follows the window
    runTask(clock, [viewer]() -> QCoro::Task<> { co_await viewer->loaded(); }());
    EXPECT_EQ(viewer->state(), FullScreenImageViewer::State::Error);
}

} // namespace
