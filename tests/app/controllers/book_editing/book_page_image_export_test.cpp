/*
 * Drives the saving of a reader page as a picture, from a fake surface to the file on disk, and
 * reads that file back. Surface paints pixels that carry their own row number, Fixture joins it to
 * a controller and records what the user is told, and linesOf turns the saved picture back into
 * row numbers. Controller and surface share one fake clock, so waiting for a frame takes only fake
 * time. Tests set up the surface before the export and read messages, offset and capture count
 * after it.
 */
#include "app/controllers/book_editing/book_export_controller.h"
#include "app/controllers/home/home_screenshot_surface.h"
#include "app/services/downloads/gallery_export_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/run_task.h"
#include "tests/support/test_paths.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace book_page_image_export_test {
namespace {

// Text of `content` logical pixels in a viewport; every logical pixel row of the text is painted with its own
// number (red and green bytes), so the stitched picture shows each band once and in order.
struct Surface : HomeScreenshotSurface {
    FakeClock *clock;
    double content = 2000;
    double viewport = 800;
    double width = 20;
    double ratio = 2;
    double offset = 0;
    int captures = 0;
    bool area = true;
    explicit Surface(FakeClock &c)
        : clock(&c)
    {
    }
    bool hasScrollPosition() const override { return true; }
    double scrollOffset() const override { return offset; }
    double maxScrollExtent() const override { return std::max(0.0, content - viewport); }
    double viewportExtent() const override { return viewport; }
    // Takes the offset as given, without holding it within maxScrollExtent, so what is left here
    // is exactly the last value asked for.
    void jumpTo(double to) override { offset = to; }
    double devicePixelRatio() const override { return ratio; }
    bool hasCaptureArea() const override { return area; }
    QByteArray capturePng(double scale) override
    {
        ++captures;
        const int rows = int(std::round(std::min(viewport, content) * scale));
        QImage shot(int(width * scale), rows, QImage::Format_RGB888);
        for (int y = 0; y < rows; ++y) {
            // Dividing by scale maps pixel rows back to logical ones: at offset 300 and scale 2,
            // pixel rows 0 and 1 both carry 300, stored as red 44 and green 1. PNG loses nothing,
            // so the numbers survive encoding.
            const int line = int(offset + y / scale);
            for (int x = 0; x < shot.width(); ++x)
                shot.setPixelColor(x, y, QColor(line % 256, line / 256, 0));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        shot.save(&buffer, "PNG");
        return bytes;
    }
    // Suspends for 16 ms of fake time, so an export waiting for a frame really stops and resumes.
    QCoro::Task<> frameEnd() override { co_await clock->delay(16ms); }
};

// Members are built in declaration order, so clock and dialogs have to stand before the controller
// that is given both. The message callback holds this and the surface holds the clock's address,
// so a Fixture must stay where it was built.
struct Fixture {
    Fixture()
        : pdf(testPaths::source(u"."_s))
        , gallery(clock)
        , controller({clock, pdf, gallery, dialogs, std::nullopt, {}, {}})
        , surface(clock)
    {
        controller.attach(BookExportController::Reader {
            .book = [] { return BookModel {.id = u"b"_s, .title = u"Кітап"_s}; },
            .segments = [] { return QList<Segment> {Segment(SegmentFields {.type = u"paragraph"_s, .text = u"a"_s})}; },
            .showMessage =
                [this](QString text, bool error) {
                    messages.append({text, error});
                },
        });
    }

    // The saved picture, read back from the path in the success message.
    QImage saved() const
    {
        // Without a success message the result is a null image of height 0, so a failed export
        // cannot pass as a picture.
        if (messages.isEmpty() || messages.last().second)
            return {};
        const QString text = messages.last().first;
        const QString path = text.section(u'\n', -1);
        return QImage(path);
    }

    FakeClock clock {1'700'000'000'000};
    BookPdfExportService pdf;
    GalleryExportService gallery;
    FakeFileDialogs dialogs;
    BookExportController controller;
    Surface surface;
    QList<std::pair<QString, bool>> messages;
};

// The logical row each canvas row shows.
QList<int> linesOf(const QImage &image)
{
    // One column is enough because a row has a single colour; red 44 and green 1 give back 44 +
    // 256 = 300.
    QList<int> lines;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(0, y);
        lines.append(c.red() + c.green() * 256);
    }
    return lines;
}

} // namespace

TEST(BookPageImageExport, TheRatioIsClamped)
{
    for (const auto &[device, ratio] : {std::pair {1.0, 1.5}, {2.0, 2.0}, {4.0, 3.0}})
        EXPECT_EQ(BookExportController::pageImageRatio(device), ratio) << device;
}

TEST(BookPageImageExport, ScrollModeStitchesEachBandOnceAndRestoresTheOffset)
{
    // Heights are at ratio 2. Capped: 4000 pixels are 2000 logical rows, taken as 800 + 800 + 400.
    // From 300 of 2000, 1700 rows remain: 800 + 800 + 100. At 1200 the offset is already the
    // furthest, 2000 - 800, so one viewport is left.
    const struct {
        const char *name;
        double content;
        double start;
        int height; // pixels
        int captures;
        bool capped;
    } rows[] = {
        {"long book, capped", 10'800, 0, 4000, 3, true},
        {"from the middle", 2000, 300, 2 * 1700, 3, false},
        {"at the very end", 2000, 1200, 1600, 1, false},
        {"fits the screen", 500, 0, 1000, 1, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.surface.content = row.content;
        f.surface.viewport = std::min(800.0, row.content);
        f.surface.offset = row.start;
        runTask(f.clock, f.controller.saveWordPageScreenshot(f.surface, false, Qt::white));
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_FALSE(f.messages.first().second) << f.messages.first().first.toStdString();
        const QString expected = row.capped ? u"Ағымдағы экраннан бастап алғашқы 4000px скриншот"_s
                                            : u"Ағымдағы экраннан бастап %1px скриншот"_s.arg(row.height);
        EXPECT_TRUE(f.messages.first().first.startsWith(expected)) << f.messages.first().first.toStdString();
        EXPECT_EQ(f.surface.captures, row.captures);
        EXPECT_EQ(f.surface.offset, row.start);
        EXPECT_FALSE(f.controller.isSavingPageImage());
        const QImage image = f.saved();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.height(), row.height);
        const QList<int> lines = linesOf(image);
        for (int y = 0; y < lines.size(); ++y) {
            // Pixel row 1600 of the first case must show logical row 800, the start of the second
            // band; a repeated or skipped band breaks the sequence there. ASSERT stops at the
            // first wrong row instead of listing thousands.
            ASSERT_EQ(lines[y], int(row.start + y / 2.0)) << "row " << y;
        }
    }
}

TEST(BookPageImageExport, PageModeSavesTheBoundaryAtTheRatio)
{
    Fixture f;
    // Ratio 1 is raised to the lower limit of 1.5, hence 600 x 1.5 = 900 pixel rows below.
    f.surface.ratio = 1;
    f.surface.content = 600;
    f.surface.viewport = 600;
    runTask(f.clock, f.controller.saveWordPageScreenshot(f.surface, true, Qt::white));
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages.first().first.startsWith(u"Ағымдағы кітап беті Downloads қалтасына сақталды"_s))
        << f.messages.first().first.toStdString();
    EXPECT_EQ(f.saved().height(), 900);
    EXPECT_TRUE(QFileInfo(f.messages.first().first.section(u'\n', -1)).fileName().startsWith(u"word_page_"_s));
}

TEST(BookPageImageExport, FailuresAndBusyExports)
{
    {
        Fixture f;
        f.surface.area = false;
        runTask(f.clock, f.controller.saveWordPageScreenshot(f.surface, true, Qt::white));
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_EQ(f.messages.first(), std::pair(u"Сақтау қатесі: Скриншот аймағы табылмады"_s, true));
        EXPECT_FALSE(f.controller.isSavingPageImage());
    }
    {
        Fixture f;
        f.surface.viewport = 0;
        runTask(f.clock, f.controller.saveWordPageScreenshot(f.surface, false, Qt::white));
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_EQ(f.messages.first(), std::pair(u"Сақтау қатесі: Экран өлшемін оқу мүмкін болмады"_s, true));
    }
    {
        // While a PDF export runs the button does nothing.
        Fixture f;
        // The task starts at once and suspends inside the export, so the controller is busy before
        // runTask is called. It is run to its end last, while the fixture it works on still
        // exists.
        QCoro::Task<> pdf = f.controller.exportBookToPdf({});
        ASSERT_TRUE(f.controller.isAnyExportInProgress());
        runTask(f.clock, f.controller.saveWordPageScreenshot(f.surface, false, Qt::white));
        EXPECT_EQ(f.surface.captures, 0);
        EXPECT_FALSE(f.controller.isSavingPageImage());
        runTask(f.clock, std::move(pdf));
    }
}

} // namespace book_page_image_export_test
