/*
 * Runs the bookshelf screenshot export against a fake scrolling list, a fake backend and a clock
 * moved by hand. The controller scrolls the list, captures it piece by piece and hands one PNG to
 * the backend, where the tests read back its size, pixels and name. Messages are collected from
 * the controller's signal. An export needs a book on the shelf, so the shared setup starts the
 * controller and adds one first.
 */
#include "app/controllers/bookshelf/bookshelf_controller.h"
#include "app/controllers/bookshelf/shelf_capture_target.h"
#include "tests/support/fake_bookshelf_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QColor>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace bookshelf_export_test {
namespace {

// A list of `content` logical pixels in a viewport of 200 x `viewport`; each capture is filled with a shade
// that names its offset, so the stitched picture shows where each one went.
struct FakeList : ShelfCaptureTarget {
    FakeList(double content, double viewport)
        : content(content)
        , viewport(viewport)
    {
    }
    bool isAttached() const override { return attached; }
    bool hasBoundary() const override { return true; }
    double offset() const override { return at; }
    // The furthest scroll position, 1000 - 400 = 600 for the long list below. Content shorter than
    // the viewport gives 0 rather than a negative offset.
    double maxOffset() const override { return std::max(0.0, content - viewport); }
    double viewportWidth() const override { return 200; }
    double viewportHeight() const override { return viewport; }
    double devicePixelRatio() const override { return ratio; }
    void jumpTo(double offset) override { at = offset; }
    QCoro::Task<> frameEnd() override { co_return; }
    QImage capture(double captureRatio) override
    {
        // The offset is recorded before onCapture runs, so a callback that ends the export still
        // leaves its capture on the list.
        captured.append(at);
        if (onCapture)
            onCapture();
        QImage frame(int(std::ceil(200 * captureRatio)), int(std::ceil(viewport * captureRatio)),
            QImage::Format_ARGB32_Premultiplied);
        // The first capture gets red 40, the second 80, the third 120. Six captures is the limit,
        // since a seventh would ask for 280, outside QColor's 0 to 255.
        frame.fill(QColor(int(captured.size()) * 40, 0, 0));
        return frame;
    }

    double content;
    double viewport;
    double ratio = 2;
    double at = 0;
    bool attached = true;
    QList<double> captured;
    std::function<void()> onCapture;
};

BookModel book(QString id)
{
    BookModel model;
    model.id = std::move(id);
    // Copied from the model, because id has already been moved from.
    model.title = model.id;
    model.localCoverPath = u"/c.jpg"_s;
    return model;
}

struct ExportShelf {
    ExportShelf()
        : backend(std::make_shared<FakeBookshelfBackend>(clock))
        , controller(clock, backend, BookshelfOpening {})
    {
        QObject::connect(&controller, &BookshelfController::message,
            [this](const BookshelfMessage &message) { messages.append(message.text); });
        controller.start();
        clock.advance(0ms);
        backend->books->add({book(u"a"_s)});
        clock.advance(0ms);
    }
    // The disposed controller's waits run out on the clock instead of staying parked.
    ~ExportShelf()
    {
        controller.dispose();
        clock.runOut();
    }
    FakeClock clock;
    std::shared_ptr<FakeBookshelfBackend> backend;
    BookshelfController controller;
    QStringList messages;
};

} // namespace

TEST(BookshelfExport, CapturesEachViewportAndSavesOnePictureOfTheContentHeight)
{
    ExportShelf shelf;
    auto list = std::make_shared<FakeList>(1000, 400);
    list->at = 130;
    runTask(shelf.clock, shelf.controller.saveBookshelfScreenshot(list));
    // The step is one viewport, cut short at the end: 0, 400, then 600 instead of 800. The last
    // two captures overlap by 200 logical pixels.
    EXPECT_EQ(list->captured, (QList<double> {0, 400, 600}));
    ASSERT_EQ(shelf.backend->savedPngs.size(), 1);
    const QImage saved = QImage::fromData(shelf.backend->savedPngs.at(0), "PNG");
    EXPECT_EQ(saved.size(), QSize(400, 2000));
    // The last capture ends the picture: its bottom row is the third frame's.
    EXPECT_EQ(saved.pixelColor(0, 1999).red(), 120);
    EXPECT_EQ(saved.pixelColor(0, 10).red(), 40);
    EXPECT_TRUE(shelf.backend->savedNames.at(0).startsWith(u"bookshelf_"_s));
    EXPECT_EQ(shelf.messages,
        QStringList({u"Кітап сөресінің скриншоты Downloads қалтасына сақталды\n/downloads/shelf.png"_s}));
    // The export moves the list, so the reader's position of 130 has to be put back.
    EXPECT_EQ(list->at, 130);
    EXPECT_FALSE(shelf.controller.isExporting());
}

TEST(BookshelfExport, AShortListIsOneCaptureAndADoubleTapRunsOneExport)
{
    ExportShelf shelf;
    auto list = std::make_shared<FakeList>(300, 400);
    QCoro::Task<> first = shelf.controller.saveBookshelfScreenshot(list);
    // The first export is held unfinished here, so the second call meets it in progress and has to
    // return without capturing or saving.
    shelf.clock.advance(0ms);
    EXPECT_TRUE(shelf.controller.isExporting());
    runTask(shelf.clock, shelf.controller.saveBookshelfScreenshot(list));
    runTask(shelf.clock, std::move(first));
    EXPECT_EQ(list->captured, QList<double> {0});
    ASSERT_EQ(shelf.backend->savedPngs.size(), 1);
    // The height is the viewport's 400 x 2, not the content's 300 x 2: a short list is saved as
    // one whole frame.
    EXPECT_EQ(QImage::fromData(shelf.backend->savedPngs.at(0), "PNG").height(), 800);
}

TEST(BookshelfExport, FailuresAreToldAndTheListComesBack)
{
    // Each row breaks one condition and leaves the others good, so the expected message can be put
    // down to that condition.
    const struct {
        const char *name;
        double viewport;
        bool attached;
        bool permission;
        bool saves;
        QString message;
    } rows[] = {
        {"noViewportHeight", 0, true, true, true, u"Сақтау қатесі: Скриншот алу сәтсіз"_s},
        {"listNotAttached", 400, false, true, true, u"Сақтау қатесі: Кітап тізімі дайын емес"_s},
        {"permissionRefused", 400, true, false, true, u"Галереяға сақтауға рұқсат берілмеді"_s},
        {"saveFailed", 400, true, true, false, u"Сақтау қатесі: Downloads қалтасына сақтау сәтсіз: disk full"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ExportShelf shelf;
        shelf.backend->permission = row.permission;
        shelf.backend->saveSucceeds = row.saves;
        shelf.backend->saveError = u"disk full"_s;
        auto list = std::make_shared<FakeList>(900, row.viewport);
        list->attached = row.attached;
        list->at = 50;
        runTask(shelf.clock, shelf.controller.saveBookshelfScreenshot(list));
        EXPECT_EQ(shelf.messages, QStringList({row.message}));
        EXPECT_FALSE(shelf.controller.isExporting());
        if (row.attached) {
            EXPECT_EQ(list->at, 50);
        }
    }
}

TEST(BookshelfExport, AnEmptyShelfHasNothingToSave)
{
    FakeClock clock;
    auto backend = std::make_shared<FakeBookshelfBackend>(clock);
    // The controller is neither started nor given a book. The list itself has 900 pixels to show,
    // so the refusal comes from the missing books and not from an empty list.
    BookshelfController controller(clock, backend, BookshelfOpening {});
    QStringList messages;
    QObject::connect(&controller, &BookshelfController::message,
        [&](const BookshelfMessage &message) { messages.append(message.text); });
    runTask(clock, controller.saveBookshelfScreenshot(std::make_shared<FakeList>(900, 400)));
    EXPECT_EQ(messages, QStringList({u"Сақтауға кітап табылмады"_s}));
    EXPECT_TRUE(backend->savedPngs.isEmpty());
}

TEST(BookshelfExport, ClosingTheShelfWhileThePictureIsEncodedSavesNothing)
{
    FakeClock clock;
    auto backend = std::make_shared<FakeBookshelfBackend>(clock);
    auto controller = std::make_unique<BookshelfController>(clock, backend, BookshelfOpening {});
    controller->start();
    clock.advance(0ms);
    backend->books->add({book(u"a"_s)});
    clock.advance(0ms);
    auto list = std::make_shared<FakeList>(300, 400);
    // The only capture is the last: the shelf closes as the picture goes to be encoded.
    list->onCapture = [&controller] {
        // This destroys the controller from inside a call made by its own export, so the coroutine
        // has to finish without touching it. The list must stay within one viewport here: a second
        // capture would call dispose through the emptied pointer.
        controller->dispose();
        controller.reset();
    };
    QCoro::Task<> running = controller->saveBookshelfScreenshot(list);
    runTask(clock, std::move(running));
    // Runs out any leftover waits, so a delayed save would show up before the check.
    clock.runOut();
    EXPECT_EQ(list->captured, QList<double> {0});
    EXPECT_TRUE(backend->savedPngs.isEmpty());
}

} // namespace bookshelf_export_test
