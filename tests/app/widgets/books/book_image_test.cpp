/*
 * Checks how a BookImage gets its picture, sizes itself, fades in and reacts to a tap, without
 * real network, time or download service. Each test puts pictures in a temporary folder, or lists
 * them as served, then builds the view on the fixture's fakes. It calls settle() so that loading
 * can finish, and only then reads state, path, box or opacity. The folder ties the parts together:
 * the fake image files resolve every source name inside it, so a placed picture and a downloaded
 * one end at the same kind of path.
 */
#include "app/services/downloads/book_image_files.h"
#include "app/services/images/picture_source_loader.h"
#include "app/widgets/books/book_image.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A book's images folder: pictures already there, and downloads that write a picture or fail.
class FakeImageFiles : public BookImageFiles {
public:
    explicit FakeImageFiles(QString folder)
        : m_folder(std::move(folder))
    {
    }

    QCoro::Task<bool> isImageDownloaded(QString source) override
    {
        const bool present = QFileInfo::exists(getLocalImagePath(source));
        co_return present;
    }
    QString getLocalImagePath(const QString &source) override { return m_folder + u'/' + source; }
    QCoro::Task<QString> downloadImage(QString source) override
    {
        // Recorded before the check below, so a failed download is counted too; the missing
        // picture test relies on that to see exactly one attempt.
        downloads << source;
        // The exception stays in the task and is rethrown to whoever awaits it, which is how the
        // view learns of the failure.
        if (!served.contains(source))
            throw std::runtime_error("no address gave a picture");
        const QString path = getLocalImagePath(source);
        QImage picture(served.value(source), QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        picture.save(path, "PNG");
        co_return path;
    }

    // Source name to the size of the picture the download writes; a name not listed here fails.
    QHash<QString, QSize> served;
    QStringList downloads;

private:
    QString m_folder;
};

class BookImageTest : public testing::Test {
protected:
    BookImageTest()
        : files(folder.path())
        , loader(network, clock)
    {
    }

    // ASSERT_TRUE returns only from this helper, so after a failed save the test goes on, already
    // marked as failed.
    void place(const QString &name, QSize size)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(folder.filePath(name), "PNG"));
    }

    std::unique_ptr<BookImage> image(const QString &source, BookImageLayout layout, bool fullScreen = true)
    {
        return std::make_unique<BookImage>(source, files, layout, fullScreen, clock, nullptr, &loader);
    }

    // Finishes loading without moving time. Worker jobs, due timers and queued events can each
    // start one of the others, so a single pass is not enough and the round is repeated.
    void settle()
    {
        for (int round = 0; round < 20; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            clock.advance(std::chrono::microseconds(0));
            runPendingEvents();
        }
    }

    QTemporaryDir folder;
    FakeClock clock;
    FakeHttpClient network;
    FakeImageFiles files;
    PictureSourceLoader loader;
};

TEST_F(BookImageTest, APictureInTheFolderShowsWithoutAnyRequest)
{
    place(u"a.png"_s, {40, 30});
    const auto view = image(u"a.png"_s, {.maxWidth = 300});
    settle();
    EXPECT_EQ(view->loadingState(), BookImage::LoadingState::Loaded);
    EXPECT_EQ(view->localPath(), folder.filePath(u"a.png"_s));
    EXPECT_TRUE(files.downloads.isEmpty());
    EXPECT_TRUE(network.requests().empty());
}

TEST_F(BookImageTest, FitsTheSpaceTheReaderGives)
{
    // The box is the picture shrunk to the tighter limit and never enlarged. 1200x800 in 300x400
    // is scaled by 0.25 to 300x200, and 600x2000 by 0.2 to 120x400, while 100x50 already fits. An
    // explicit width and height replace the picture's own size.
    const struct {
        const char *name;
        QSize picture;
        BookImageLayout layout;
        QSizeF box;
    } rows[] = {
        {"wideScaledToTheWidth", {1200, 800}, {.maxWidth = 300, .maxHeight = 400}, {300, 200}},
        {"tallScaledToFortyPercentOfTheWindow", {600, 2000}, {.maxWidth = 300, .maxHeight = 400}, {120, 400}},
        {"smallKeepsItsSize", {100, 50}, {.maxWidth = 300, .maxHeight = 400}, {100, 50}},
        {"displaySizeIsExactlyTheBox", {100, 50}, {.maxWidth = 300, .width = 200, .height = 150}, {200, 150}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name) + u".png"_s;
        place(name, row.picture);
        const auto view = image(name, row.layout);
        settle();
        EXPECT_EQ(view->pictureBox(), row.box);
        // The view asks for 16 pixels more height than the box, so 300x200 gives a hint of
        // 300x216.
        EXPECT_EQ(view->sizeHint(), QSize(qCeil(row.box.width()), qCeil(row.box.height()) + 16));
    }
}

TEST_F(BookImageTest, APictureThatCannotBeHadLeavesNoGap)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *before = new QLabel(u"Бірінші абзац"_s);
    // Ownership is released because the layout makes the page the parent, and the page deletes its
    // children.
    auto view = image(u"missing.png"_s, {.maxWidth = 300}).release();
    auto *after = new QLabel(u"Екінші абзац"_s);
    column->addWidget(before);
    column->addWidget(view);
    column->addWidget(after);
    // Takes the spare height of the 400 pixel page, so it collects below the last label.
    column->addStretch();
    page.resize(300, 400);
    page.show();
    settle();
    EXPECT_EQ(view->loadingState(), BookImage::LoadingState::Error);
    EXPECT_EQ(files.downloads, QStringList {u"missing.png"_s});
    // Applies a pending relayout now, so the geometry read next is current.
    page.layout()->activate();
    // QRect::bottom() is the last row inside the rectangle, so one more means the labels touch.
    EXPECT_EQ(after->geometry().top(), before->geometry().bottom() + 1);
}

TEST_F(BookImageTest, FetchesAMissingPictureAndFadesItInOnce)
{
    files.served.insert(u"b.png"_s, {50, 20});
    const auto view = image(u"b.png"_s, {.maxWidth = 300});
    settle();
    ASSERT_EQ(view->loadingState(), BookImage::LoadingState::Loaded);
    // settle() leaves the clock where it is, so the fade has not finished yet.
    EXPECT_LT(view->opacity(), 1);
    clock.advance(std::chrono::milliseconds(350));
    settle();
    EXPECT_EQ(view->opacity(), 1);

    // A second picture in the same view shows without fading.
    files.served.insert(u"c.png"_s, {30, 20});
    view->setImageSource(u"c.png"_s);
    settle();
    EXPECT_EQ(view->localPath(), folder.filePath(u"c.png"_s));
    EXPECT_EQ(view->opacity(), 1);
}

TEST_F(BookImageTest, ATapOpensFullScreenOnlyWhenAllowed)
{
    place(u"a.png"_s, {40, 30});
    QStringList opened;
    // The opener is static and shared by every BookImage. It captures a local list by reference,
    // so it must be cleared before this test ends.
    BookImage::setFullScreenOpener([&opened](QWidget *, const QString &path) { opened << path; });
    for (const bool allowed : {false, true}) {
        const auto view = image(u"a.png"_s, {.maxWidth = 300}, allowed);
        settle();
        view->resize(view->sizeHint());
        QMouseEvent release(
            QEvent::MouseButtonRelease, QPointF(5, 10), QPointF(5, 10), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &release);
    }
    BookImage::setFullScreenOpener({});
    // One entry after two taps shows that the view built with full screen off ignored its tap.
    EXPECT_EQ(opened, QStringList {folder.filePath(u"a.png"_s)});
}

} // namespace
