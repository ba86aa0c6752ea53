/*
 * Runs the real BookshelfScreen over a fake clock, backend and HTTP client, and reads the result
 * back through widget object names. ShownShelf wires these together: a test pushes a whole book
 * list with deliver(), the screen rebuilds its rows, and the test then looks widgets up, clicks
 * them and steps the clock to let the started work go on. Nothing moves by itself, so a check made
 * before the needed clock step sees the earlier state. The backend's recorded calls and the list
 * of opened readers show what a click led to.
 */
#include "app/controllers/bookshelf/bookshelf_controller.h"
#include "app/screens/bookshelf/bookshelf_screen.h"
#include "app/services/books/book_cover_source.h"
#include "app/services/images/picture_source_loader.h"
#include "app/widgets/books/book_thumbnail.h"
#include "app/widgets/bookshelf/bookshelf_book_card.h"
#include "tests/support/fake_bookshelf_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace bookshelf_screen_test {
namespace {

// A cover cache with nothing in it.
class NoCovers final : public BookCoverSource {
public:
    // None of the three answers waits on the clock, so asking for a cover adds no clock step that
    // a test would have to allow for.
    QCoro::Task<bool> cacheCoverForBook(BookModel, bool) override { co_return false; }
    QCoro::Task<std::optional<QString>> localCoverPathForBook(QString) override { co_return std::nullopt; }
    QCoro::Task<HttpHeaders> coverRequestHeaders(QUrl) override { co_return HttpHeaders {}; }
};

// Later books in a test's list get a larger `daysAgo`, so list order and creation order agree,
// newest first. With `daysAgo` 1 the date becomes 31 December 2024 at 12:00 UTC; the fixed base
// keeps it independent of the day the test runs.
BookModel book(QString id, bool downloaded, int daysAgo = 0)
{
    BookModel model;
    model.id = std::move(id);
    model.title = u"Кітап "_s + model.id;
    model.createdAt = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC).addDays(-daysAgo).toString(Qt::ISODate);
    model.localCoverPath = u"/covers/"_s + model.id + u".jpg"_s;
    model.isDownloaded = downloaded;
    // A quarter read, so that a page count of 200 gives 50 pages and 25% in the status row test.
    model.readingProgress = downloaded ? 0.25 : 0;
    return model;
}

// The shelf on screen over the fake services, with the readers it opened recorded.
struct ShownShelf {
    // The initializers follow the member order below: the backend and the loader take the clock,
    // and the screen takes both clock and backend, so each must exist before the next is built.
    ShownShelf()
        : backend(std::make_shared<FakeBookshelfBackend>(clock))
        , loader(network, clock, [](const QString &) { return QString(); })
        , screen(BookshelfOpening {}, clock, backend)
    {
        // The screen gets plain pointers here. Both targets are declared before `screen`, so they
        // are destroyed after it.
        screen.setCoverServices({&covers, &loader});
        // A plain lambda rather than a coroutine: the id is recorded during the call itself, and
        // the task handed back keeps the reader open for one second of fake time.
        screen.setReaderOpener([this](QWidget *, BookModel opened) -> QCoro::Task<> {
            // Copied before the wait: the closure may go while the reader is open.
            readers.append(opened.id);
            return clock.delay(1s);
        });
        // Qt treats the widget as shown, so it is laid out and gets its events, but no window
        // appears on the desktop.
        screen.setAttribute(Qt::WA_DontShowOnScreen);
        // The size is part of the tests: it decides how many rows are near the viewport, whether
        // twelve books overflow it, and that x = 300 falls inside a card.
        screen.resize(480, 700);
        screen.show();
        clock.advance(0ms);
    }
    // Ends what a test leaves under way (a download, an open reader): the disposed controller's waits run out on
    // the clock and find it gone.
    ~ShownShelf()
    {
        screen.controller().dispose();
        clock.runOut();
    }
    // Hands over the whole shelf, not an addition to it: after a, b, c, a delivery of a, c is
    // expected to take b's row away.
    void deliver(const QList<BookModel> &books)
    {
        backend->books->add(books);
        // Lets the screen receive the list before the layout rounds below. Those rounds send
        // layout requests only, so other posted events, such as deferred deletes, are not forced
        // by them.
        clock.advance(0ms);
        // Lay the new cards out, as the next frame would.
        for (int round = 0; round < 3; ++round)
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // Searches the whole widget tree and gives null when nothing has that name. Several tests rely
    // on the null as proof that a row or button was not built, so a renamed object would make such
    // a check pass for the wrong reason.
    template<typename T>
    T *find(const QString &name) const
    {
        return screen.findChild<T *>(name);
    }

    // Declared first because the backend, loader and screen are all given this clock; being
    // destroyed last, it outlives them.
    FakeClock clock;
    std::shared_ptr<FakeBookshelfBackend> backend;
    FakeHttpClient network;
    NoCovers covers;
    PictureSourceLoader loader;
    BookshelfScreen screen;
    QStringList readers;
};

// Delivers a left click straight to `widget`, in its own coordinates. sendEvent does no hit
// testing, so a child lying under the point is not chosen instead, and both handlers have run by
// the time this returns.
void clickAt(QWidget *widget, QPoint at)
{
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // For a release, the held buttons are those left after the event, hence NoButton here while
    // the press carries LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

} // namespace

// The same button pointer is read after both deliveries, so the screen has to update the button in
// place; replacing it would leave `bulk` dangling.
TEST(BookshelfScreenView, BulkButtonClearsAllOnlyWhenEveryBookIsDownloaded)
{
    ShownShelf shelf;
    shelf.deliver({book(u"a"_s, true), book(u"b"_s, true, 1)});
    auto *bulk = shelf.find<QPushButton>(u"bookshelf-bulk-button"_s);
    ASSERT_NE(bulk, nullptr);
    EXPECT_TRUE(bulk->property("clearsAll").toBool());
    EXPECT_EQ(bulk->text(), u"Барлық кітаптаы тазалау"_s);
    EXPECT_TRUE(bulk->isEnabled());
    // One book that is not downloaded is enough to turn the button from clearing to downloading.
    shelf.deliver({book(u"a"_s, true), book(u"b"_s, false, 1)});
    EXPECT_FALSE(bulk->property("clearsAll").toBool());
    EXPECT_EQ(bulk->text(), u"Барлық кітапты жүктеу"_s);
}

TEST(BookshelfScreenView, OnlyADownloadedCardOpensTheReader)
{
    ShownShelf shelf;
    shelf.deliver({book(u"a"_s, true), book(u"b"_s, false, 1)});
    auto *closed = shelf.find<QWidget>(u"bookshelf-card-b"_s);
    auto *open = shelf.find<QWidget>(u"bookshelf-card-a"_s);
    ASSERT_NE(closed, nullptr);
    ASSERT_NE(open, nullptr);
    // The closed card goes first, while `readers` is still empty, so a wrongly opened reader
    // cannot be confused with the one opened below.
    clickAt(closed, QPoint(300, 20));
    shelf.clock.advance(0ms);
    EXPECT_TRUE(shelf.readers.isEmpty());
    clickAt(open, QPoint(300, 20));
    // Longer than the reader's one second, so the whole opening has ended before the checks.
    shelf.clock.advance(2s);
    EXPECT_EQ(shelf.readers, QStringList({u"a"_s}));
    EXPECT_EQ(shelf.backend->opened, QStringList({u"a"_s}));
    // The not-downloaded card starts its download only through "Түсіру".
    auto *download = closed->findChild<QToolButton *>(u"bookshelf-card-download"_s);
    ASSERT_NE(download, nullptr);
    download->click();
    shelf.clock.advance(0ms);
    EXPECT_EQ(shelf.backend->downloads, QStringList({u"b"_s}));
}

TEST(BookshelfScreenView, StatusRowsFollowTheBookState)
{
    ShownShelf shelf;
    // Set before the delivery, so the answers are in place when the cards are built. Both books
    // are listed, which leaves the download state as the difference between them.
    shelf.backend->noContentIds = {u"empty"_s, u"a"_s};
    shelf.backend->pageCounts.insert(u"a"_s, 200);
    shelf.deliver({book(u"a"_s, true), book(u"empty"_s, false, 1)});
    auto *downloaded = shelf.find<QWidget>(u"bookshelf-card-a"_s);
    // Downloaded and listed without content: the reading progress wins.
    EXPECT_EQ(downloaded->findChild<QWidget *>(u"bookshelf-card-no-content"_s), nullptr);
    auto *pages = downloaded->findChild<QLabel *>(u"bookshelf-card-pages"_s);
    ASSERT_NE(pages, nullptr);
    // 0.25 of 200 pages is 50; the percent label below comes from the same progress.
    EXPECT_EQ(pages->text(), u"Оқылғаны: 50 / 200 бет"_s);
    EXPECT_EQ(downloaded->findChild<QLabel *>(u"bookshelf-card-percent"_s)->text(), u"25%"_s);
    auto *empty = shelf.find<QWidget>(u"bookshelf-card-empty"_s);
    EXPECT_NE(empty->findChild<QWidget *>(u"bookshelf-card-no-content"_s), nullptr);
    // A book without content gets the note in place of the download button, not beside it.
    EXPECT_EQ(empty->findChild<QWidget *>(u"bookshelf-card-download"_s), nullptr);
}

TEST(BookshelfScreenView, EmptyAndSlowViewsOfferTheReportWhereTheShelfIsOffline)
{
    {
        SCOPED_TRACE("offlineEmpty");
        ShownShelf shelf;
        // Queued before the clock moves, so the refresh that ends within the next second can take
        // it.
        shelf.backend->previewAnswers.push_back(RefreshResult {true, false, nullptr});
        shelf.clock.advance(1s);
        auto *message = shelf.find<QLabel>(u"bookshelf-empty-message"_s);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), u"Оффлайн. Бұрын жүктелген дерек жоқ."_s);
        auto *report = shelf.find<QPushButton>(u"bookshelf-report"_s);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->text(), u"Қате туралы хабарлау"_s); // in the page's script, as the message above
        report->click();
        shelf.clock.advance(0ms);
        ASSERT_EQ(shelf.backend->reports.size(), 1);
        // The report carries the view it was sent from, which tells reports of the empty shelf
        // apart.
        EXPECT_EQ(shelf.backend->reports.at(0).options.additionalInfo["source"], "bookshelf_empty");
    }
    {
        SCOPED_TRACE("slowHint");
        ShownShelf shelf;
        // Far beyond the nine seconds advanced below, so the refresh is still unanswered when the
        // hint is looked for.
        shelf.backend->refreshDelay = 60s;
        shelf.clock.advance(9s);
        EXPECT_NE(shelf.find<QLabel>(u"bookshelf-slow-network"_s), nullptr);
        EXPECT_EQ(shelf.find<QPushButton>(u"bookshelf-report"_s), nullptr);
        // The view is rebuilt while its own button's click is delivered.
        const int before = shelf.backend->previewCalls;
        // One click must start exactly one more preview call, and the hint must be gone without
        // any time passing.
        shelf.find<QPushButton>(u"bookshelf-reload"_s)->click();
        shelf.clock.advance(0ms);
        EXPECT_EQ(shelf.backend->previewCalls, before + 1);
        EXPECT_FALSE(shelf.find<QLabel>(u"bookshelf-slow-network"_s));
    }
}

TEST(BookshelfScreenView, ExportCapturesTheShownListAndReturnsItsOffset)
{
    ShownShelf shelf;
    QList<BookModel> books;
    for (int i = 0; i < 12; ++i)
        books.append(book(u"b"_s + QString::number(i), false, i));
    shelf.deliver(books);
    QScrollBar *bar = shelf.screen.list()->verticalScrollBar();
    // Without overflow the scroll bar would clamp the offset below to 0 and the test would prove
    // nothing about restoring it.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(37);
    // A scroll bar's maximum is the content height minus the viewport height, so adding the
    // viewport back gives the full list. With a maximum of 900 and a viewport of 600, the picture
    // must cover 1500.
    const int content = bar->maximum() + shelf.screen.list()->viewport()->height();
    runTask(shelf.clock, shelf.screen.saveBookshelfScreenshot());
    ASSERT_EQ(shelf.backend->savedPngs.size(), 1);
    const QImage saved = QImage::fromData(shelf.backend->savedPngs.at(0), "PNG");
    // The expected scale is the screen's pixel ratio held between 1 and 3, and the height is
    // rounded up: 1001 at a ratio of 1.5 gives 1501.5, so 1502 pixels.
    const double ratio = std::clamp(shelf.screen.list()->devicePixelRatioF(), 1.0, 3.0);
    EXPECT_EQ(saved.height(), int(std::ceil(content * ratio)));
    // 37 is neither end of the range, so a capture that leaves the list at the top or bottom is
    // noticed.
    EXPECT_EQ(bar->value(), 37);
    EXPECT_TRUE(shelf.find<QToolButton>(u"bookshelf-export"_s)->isEnabled());
}

TEST(BookshelfScreenView, CardsAndCoversAreMadeForTheRowsNearTheViewport)
{
    ShownShelf shelf;
    QList<BookModel> books;
    for (int i = 0; i < 60; ++i)
        books.append(book(u"b"_s + QString::number(i), false, i));
    shelf.deliver(books);
    // Both lambdas search the tree anew at each call, so the counts follow the scrolling.
    const auto cards = [&shelf] { return shelf.screen.findChildren<BookshelfBookCard *>().size(); };
    const auto thumbs = [&shelf] { return shelf.screen.findChildren<BookThumbnail *>().size(); };
    EXPECT_TRUE(shelf.find<QWidget>(u"bookshelf-card-b0"_s));
    EXPECT_GT(cards(), 2);
    // Far fewer than the 60 books: rows away from the viewport have no card yet.
    EXPECT_LT(cards(), 20);
    EXPECT_EQ(thumbs(), cards()); // a cover is asked for only by a built card
    EXPECT_FALSE(shelf.find<QWidget>(u"bookshelf-card-b59"_s));

    QScrollBar *bar = shelf.screen.list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // No clock step comes before this check, so the last cards must be built while the scroll bar
    // reports its new value.
    EXPECT_TRUE(shelf.find<QWidget>(u"bookshelf-card-b59"_s));
    // Cards from the top may still be kept, so the limit is looser than before, but it stays well
    // under 60.
    EXPECT_LT(cards(), 40);
}

// Runs `work` once, when the watched widget is hidden.
class OnHide final : public QObject {
public:
    OnHide(QWidget *watched, std::function<void()> work)
        : m_work(std::move(work))
    {
        watched->installEventFilter(this);
    }
    // Runs inside the delivery of the hide event, so `work` executes in the middle of whatever hid
    // the widget. Returning false lets the event go on to the widget.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The member is emptied before the call, so a second hide, even one caused by `work`
        // itself, finds nothing to run.
        if (event->type() == QEvent::Hide && m_work)
            std::exchange(m_work, nullptr)();
        return false;
    }

private:
    std::function<void()> m_work;
};

TEST(BookshelfScreenView, AListThatChangesWhileRowsAreRetiredEndsOnTheNewest)
{
    // Retiring a row can run other work at once (a focus move scrolling the list, a new card's page count read
    // from memory), and that work may find the list changed again.
    ShownShelf shelf;
    shelf.deliver({book(u"a"_s, true), book(u"b"_s, true, 1), book(u"c"_s, true, 2)});
    QWidget *retiring = shelf.find<QWidget>(u"bookshelf-row-b"_s);
    ASSERT_NE(retiring, nullptr);
    // When b's row is hidden, a, d arrives and is handled in full while the update to a, c is
    // still under way. Once that inner update returns, the outer one holds an outdated list.
    OnHide newer(retiring, [&shelf] {
        shelf.backend->books->add({book(u"a"_s, true), book(u"d"_s, true, 3)});
        shelf.clock.advance(0ms);
    });
    // The outer update must not bring c back or drop d, so the rows that remain are a and d.
    shelf.deliver({book(u"a"_s, true), book(u"c"_s, true, 2)});
    EXPECT_TRUE(shelf.find<QWidget>(u"bookshelf-row-a"_s));
    EXPECT_TRUE(shelf.find<QWidget>(u"bookshelf-row-d"_s));
    EXPECT_TRUE(shelf.find<QWidget>(u"bookshelf-card-d"_s));
    EXPECT_FALSE(shelf.find<QWidget>(u"bookshelf-row-b"_s));
    EXPECT_FALSE(shelf.find<QWidget>(u"bookshelf-row-c"_s));
}

} // namespace bookshelf_screen_test
