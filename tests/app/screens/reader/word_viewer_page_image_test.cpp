/*
 * Saves the page image through the real export controller and checks the pixels of the PNG, once
 * in scroll mode and once in page mode. The fixture writes a book of thirty items, three of them
 * plain red, green and blue pictures, so that a picture can be found in the output by colour
 * alone. HOME and XDG_CONFIG_HOME point into the test's own folder meanwhile, and the saved file
 * is read back from Downloads there. A test opens the reader, lets it settle, measures where a
 * picture lies on screen, saves, and compares the positions at 1.5 image pixels to a logical one.
 */
#include "app/controllers/book_editing/book_export_controller.h"
#include "app/screens/reader/word_viewer_screen.h"
#include "app/services/book_editing/book_pdf_export_service.h"
#include "app/services/downloads/book_image_files.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/downloads/image_downloader.h"
#include "app/theme/display_settings.h"
#include "app/widgets/books/book_image.h"
#include "app/widgets/reader/reader_book_area.h"
#include "app/widgets/reader/reader_reading_area.h"
#include "app/widgets/reader/reader_scroll_list.h"
#include "tests/app/screens/reader/reader_on_navigator.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/folder_image_files.h"
#include "tests/support/run_task.h"
#include "tests/support/test_paths.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace word_viewer_page_image_test {
namespace {

class PlainSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

enum class Colour { Red, Green, Blue, Other };

// The limits leave room for small colour shifts but reject blends: red half mixed with white is
// about (255, 128, 128) and counts as Other, so a softened edge row is not part of a picture.
Colour colourOf(QRgb pixel)
{
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    if (r > 200 && g < 60 && b < 60)
        return Colour::Red;
    if (g > 150 && r < 60 && b < 60)
        return Colour::Green;
    if (b > 200 && r < 60 && g < 60)
        return Colour::Blue;
    return Colour::Other;
}

// The runs of one colour down the picture's middle column: first row and length.
QList<std::pair<int, int>> runsOf(const QImage &picture, Colour colour)
{
    QList<std::pair<int, int>> runs;
    const int x = picture.width() / 2;
    for (int y = 0; y < picture.height(); ++y) {
        if (colourOf(picture.pixel(x, y)) != colour)
            continue;
        // A row that directly follows the last run makes it longer; any gap starts a new one. Rows
        // 10, 11, 12 and 40 give {10, 3} and {40, 1}.
        if (!runs.isEmpty() && runs.last().first + runs.last().second == y)
            ++runs.last().second;
        else
            runs.append({y, 1});
    }
    return runs;
}

// The reader over a book of text with three coloured pictures, its page-image button wired to the real export,
// saving into a Downloads folder of the test's own.
class WordViewerPageImageTest : public testing::Test {
protected:
    // Item indexes of the pictures, in rising order because SetUp walks them with a single cursor.
    // The first is near the top, so that both tests find it on screen.
    static constexpr int kPictures[] = {1, 12, 21};

    void SetUp() override
    {
        // Kept for TearDown, which gtest runs even after a failed ASSERT, so that later tests in
        // the process don't inherit this folder.
        m_savedHome = qgetenv("HOME");
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        home = reader.support.path() + u"/home"_s;
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (reader.support.path() + u"/config"_s).toUtf8());

        QByteArray book = "[";
        const Qt::GlobalColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0, picture = 0; i < 30; ++i) {
            book += i ? "," : "";
            // The bound is tested first: after the third picture the cursor is 3, one past the end
            // of kPictures.
            if (picture < 3 && i == kPictures[picture]) {
                const QString url = u"https://x.kz/media/p%1.png"_s.arg(i);
                book += R"({"type":"image","index":)" + QByteArray::number(i) + R"(,"url":")" + url.toUtf8() + "\"}";
                QImage image(240, 60, QImage::Format_RGB32);
                // One increment moves both the colour and the next index to wait for: item 1 is
                // red, 12 green and 21 blue.
                image.fill(colours[picture++]);
                QDir().mkpath(reader.support.path() + u"/books/b1/images"_s);
                // The file gets the name that ImageDownloader derives from the url, so the reader
                // can match the picture on disk to the book's item.
                image.save(
                    reader.support.path() + u"/books/b1/images/"_s + ImageDownloader::localImageName(url), "PNG");
            } else {
                book += R"({"type":"paragraph","index":)" + QByteArray::number(i) + R"(,"text":")"
                    + QByteArray("Дала кең, жол ұзақ, ел көшіп барады. ").repeated(3) + "\"}";
            }
        }
        reader.writeBook(book + "]");
    }
    void TearDown() override
    {
        qputenv("HOME", m_savedHome);
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    WordViewerScreen *open()
    {
        WordViewerState::Dependencies dependencies = reader.dependencies();
        // The folder the reader passes is served straight from disk; the first argument isn't
        // needed for that.
        dependencies.makeImageFiles = [](QString, QString dir) -> std::shared_ptr<BookImageFiles> {
            return std::make_shared<FolderImageFiles>(dir);
        };
        // The fixture keeps a share of the controller so that savePageImage can ask it when the
        // save is done. No user is given, since saving a page image doesn't call for the
        // administrator's role.
        exports = std::make_shared<BookExportController>(BookExportController::Dependencies {
            reader.clock, pdf, gallery, dialogs, std::nullopt, QString(), reader.support.path() + u"/support"_s});
        dependencies.editing = exports;
        WordViewerScreen *screen = reader.push(std::move(dependencies));
        settle();
        return screen;
    }

    // Pictures decoded and faded in, layouts done.
    void settle()
    {
        // Five rounds of 400 ms make two seconds of fake time. Events run after each round, so
        // what they start gets its time in the next.
        for (int i = 0; i < 5; ++i) {
            runTask(reader.clock, reader.clock.delay(400ms));
            QApplication::processEvents();
        }
    }

    QImage savePageImage(WordViewerScreen *screen)
    {
        auto *button = screen->findChild<QToolButton *>(u"reader-save-page-image"_s);
        // ASSERT needs a function returning void, so a missing button is reported by EXPECT and
        // then handled by the check below.
        EXPECT_TRUE(button && button->isEnabled());
        if (!button)
            return {};
        button->click();
        // At most 4000 steps of 5 ms, 20 seconds of fake time, so a save that never ends fails the
        // check below instead of hanging the test.
        for (int i = 0; i < 4000 && exports->isSavingPageImage(); ++i)
            runTask(reader.clock, reader.clock.delay(5ms));
        EXPECT_FALSE(exports->isSavingPageImage());
        const QStringList saved = QDir(home + u"/Downloads"_s).entryList({u"word_page_*.png"_s}, QDir::Files);
        // Each test saves once into a fresh home, so a second file would mean a double save. With
        // no file the result is a null image, which the callers assert against.
        EXPECT_EQ(saved.size(), 1);
        return saved.isEmpty() ? QImage() : QImage(home + u"/Downloads/"_s + saved.first());
    }

    // What the reader's screen uses goes before it, so that the screen goes first.
    PlainSettings settings;
    FakeFileDialogs dialogs;
    // The gallery is built before the reader and so can't use the reader's clock; it gets one of
    // its own.
    FakeClock galleryClock;
    BookPdfExportService pdf {testPaths::source(u"."_s)};
    GalleryExportService gallery {galleryClock};
    std::shared_ptr<BookExportController> exports;
    ReaderOnNavigator reader {settings, QSize(420, 640)};
    QString home;

private:
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
};

} // namespace

TEST_F(WordViewerPageImageTest, ScrollModeStitchesTheReadersTextFromThePlaceShownEachLineOnce)
{
    WordViewerScreen *screen = open();
    ReaderScrollList *list = screen->readingArea()->scrollList();
    const ReaderSegmentCaptureKeys &keys = screen->readingArea()->captureKeys();
    // The reader is a little down the book, the first picture on screen.
    list->verticalScrollBar()->setValue(150);
    settle();
    // Read back after settling, as layout may have moved the list. It must be above 0, or an image
    // taken from the top of the book would pass as well.
    const int start = list->verticalScrollBar()->value();
    ASSERT_GT(start, 0);
    const QList<int> onScreen = screen->readingArea()->visibleSegmentPositions();
    ASSERT_TRUE(onScreen.contains(kPictures[0]));
    const ReaderSegmentCaptureKeys::Key *first = keys.find(kPictures[0]);
    ASSERT_TRUE(first && first->view());
    // Where the picture's red starts on screen now, in logical pixels from the viewport's top.
    const QImage drawn = first->view()->grab().toImage();
    // Rows of the grabbed image are device pixels, hence the division by its ratio below. With the
    // view at y = 40, red from row 10 and a ratio of 2, the red starts at 40 + 5 = 45 on screen.
    const QList<std::pair<int, int>> inView = runsOf(drawn, Colour::Red);
    ASSERT_EQ(inView.size(), 1);
    const double redOnScreen
        = first->view()->mapTo(list->viewport(), QPoint(0, 0)).y() + inView[0].first / drawn.devicePixelRatio();
    // The picture's top edge must not lie above the viewport, or the image would begin partway
    // through it.
    ASSERT_GE(redOnScreen, 0);

    const QImage picture = savePageImage(screen);
    ASSERT_FALSE(picture.isNull());
    const double ratio = 1.5; // a device ratio of 1, raised to the least
    EXPECT_EQ(picture.width(), int(std::ceil(list->viewport()->width() * ratio)));
    EXPECT_EQ(list->verticalScrollBar()->value(), start); // the reader is back where it was
    // Taller than one viewport, so the image holds more than a single screenful.
    EXPECT_GT(picture.height(), list->viewport()->height() * ratio);

    // Each picture of the book taken is in the image once and whole; the first where the reader showed it.
    const Colour colours[] = {Colour::Red, Colour::Green, Colour::Blue};
    int whole = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QList<std::pair<int, int>> runs = runsOf(picture, colours[i]);
        // A picture taken twice, or split by a seam, would show as two runs of its colour.
        ASSERT_LE(runs.size(), 1);
        if (runs.isEmpty() || runs[0].first + runs[0].second >= picture.height())
            continue; // below the part taken, or cut by its end
        ++whole;
        // The picture is 60 logical pixels high, so 90 rows are expected, with 2 to spare for
        // rounding at the edges.
        EXPECT_NEAR(runs[0].second, 60 * ratio, 2);
        if (i == 0) {
            EXPECT_NEAR(runs[0].first, redOnScreen * ratio, 2);
        }
    }
    // Pictures missing or cut are skipped above, so without this the loop could pass having
    // checked nothing.
    EXPECT_GE(whole, 2);
}

TEST_F(WordViewerPageImageTest, PageModeTakesThePageShownWithItsPicture)
{
    WordViewerScreen *screen = open();
    screen->state().setBookPageTurnMode(true);
    settle();
    ASSERT_TRUE(screen->state().place().isBookPageTurnMode());
    QWidget *page = screen->readingArea()->bookArea()->book();
    ASSERT_TRUE(page);
    // The page shown holds the first picture, drawn where its key says.
    ASSERT_TRUE(screen->readingArea()->visibleSegmentPositions().contains(kPictures[0]));
    const ReaderSegmentCaptureKeys::Key *key = screen->readingArea()->captureKeys().find(kPictures[0]);
    ASSERT_TRUE(key);
    // In the page widget's logical coordinates, the same ones the saved image is scaled from: a
    // centre at (200, 100) is looked up at pixel (300, 150).
    const QRect where = key->rectIn(page);
    ASSERT_FALSE(where.isEmpty());

    const QImage picture = savePageImage(screen);
    ASSERT_FALSE(picture.isNull());
    const double ratio = 1.5;
    // Exactly one page, with fractions rounded up: a width of 401 would give 601.5 and so 602
    // pixels.
    EXPECT_EQ(picture.size(), QSize(int(std::ceil(page->width() * ratio)), int(std::ceil(page->height() * ratio))));
    EXPECT_EQ(colourOf(picture.pixel(where.center() * ratio)), Colour::Red);
}

} // namespace word_viewer_page_image_test
