/*
 * Drives the reader screen's reading area through its real widgets, both as a scrolling list and
 * as turnable pages. A test first puts the values it needs into the store, then calls open(),
 * which writes the book, supplies the speaking engine and pushes the screen, so the screen loads
 * with those values in place. After that, widgets are looked up by object name and driven by
 * clicks, sent events or direct calls. Page turns run on the fake clock, so a turn is checked
 * after the clock is advanced and Qt's events are processed. Pages are named from 1 while the
 * state counts them from 0.
 */
#include "app/screens/reader/word_viewer_screen.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/reader/book_page_turn_view.h"
#include "app/widgets/reader/reader_book_area.h"
#include "app/widgets/reader/reader_reading_area.h"
#include "app/widgets/reader/reader_scroll_list.h"
#include "tests/app/screens/reader/reader_on_navigator.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_reading_place_services.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class ScriptSettings : public DisplaySettings {
public:
    // Read afresh by each useZaze() call, and changing it announces nothing here, so a test sets
    // it before opening the screen.
    bool zaze = false;
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return zaze; }
    bool isLoaded() const override { return true; }
};

// A read-aloud engine that is speaking (or not) as the test says.
class SpeakingReadAloud : public ReaderReadAloud {
public:
    // Edited in place by the test. The edit itself tells nobody, so the test calls listener
    // afterwards.
    ZelmoraTtsReaderState now;
    // A single slot: a later onChanged() replaces the earlier callback. It is empty until
    // something subscribes, and calling an empty std::function throws.
    std::function<void()> listener;
    Subscription onChanged(std::function<void()> changed) override
    {
        listener = std::move(changed);
        // The default Subscription knows nothing of this listener, so the callback stays set until
        // it is replaced or the engine dies.
        return {};
    }
    const ZelmoraTtsReaderState &state() const override { return now; }
    // Completes without touching now, so the phase stays what the test last set.
    QCoro::Task<> stop() override { co_return; }
    void dispose() override { }
};

// Builds a JSON array of count paragraph segments indexed from 0, each with a text of the given
// number of letters. The text needs no escaping, as it is a run of one plain letter; a count of 0
// gives "[]".
QByteArray paragraphs(int count, int characters)
{
    QByteArray book = "[";
    // The comma goes before each element but the first, because JSON allows none after the last.
    for (int i = 0; i < count; ++i)
        book += (i ? "," : "") + QByteArray(R"({"type":"paragraph","index":)") + QByteArray::number(i) + R"(,"text":")"
            + QByteArray(characters, 'a') + "\"}";
    return book + "]";
}

// The reader on a navigator, over a scratch book; page mode when the store says so.
class ReadingAreaTest : public testing::Test {
protected:
    // The book is written before the push, since the screen loads it from there. The factory
    // captures the fixture, which therefore has to outlive the pushed screen.
    WordViewerScreen *open(const QByteArray &document)
    {
        reader.writeBook(document);
        WordViewerState::Dependencies dependencies = reader.dependencies();
        dependencies.makeReadAloud = [this](QString) {
            auto engine = std::make_unique<SpeakingReadAloud>();
            // The raw pointer is taken before ownership leaves with the unique_ptr. It is good for
            // as long as that engine lives, and a later open() can overwrite it.
            readAloud = engine.get();
            return engine;
        };
        return reader.push(std::move(dependencies), bookmarksAsExpected);
    }

    // Number counts from 1, so the page at index 1 of the state is "book-page-2". The view is
    // asked for at each call, and null comes back both when there is no view and when that page is
    // not made, so callers check the result.
    static QWidget *shownPage(WordViewerScreen *screen, int number)
    {
        BookPageTurnView *view = screen->readingArea()->bookArea()->view();
        return view ? view->findChild<QWidget *>(u"book-page-%1"_s.arg(number)) : nullptr;
    }

    // The condition given to push() and waitUntilLoaded(). It compares emptiness alone, not what
    // the bookmarks hold.
    static bool bookmarksAsExpected(const WordViewerState &state)
    {
        return state.bookmarks().isEmpty() == bookmarksExpectedEmpty;
    }

    // Static so that the static predicate can read it. Unlike the fixture's other members it is
    // not made anew for each test, so a test that sets it to false has to set it back.
    static inline bool bookmarksExpectedEmpty = true;
    // Declared before reader, which is constructed with it; members are destroyed in reverse
    // order, so the settings outlive the reader.
    ScriptSettings settings;
    ReaderOnNavigator reader {settings, QSize(900, 900)};
    // This and the next three members are references into reader, so they must be declared after
    // it. The shared_ptr references add no owner.
    FakeClock &clock = reader.clock;
    Navigator &navigator = reader.navigator;
    std::shared_ptr<ScriptedKvStore> &store = reader.store;
    std::shared_ptr<FakeReadingPlaceServices> &services = reader.services;
    // Null until the factory set up in open() has run.
    SpeakingReadAloud *readAloud = nullptr;
};

} // namespace

TEST_F(ReadingAreaTest, TheScrollListBuildsNearTheViewportAndKeepsRoomForTheReadAloudDock)
{
    WordViewerScreen *screen = open(paragraphs(400, 300));
    ReaderScrollList *list = screen->readingArea()->scrollList();
    EXPECT_EQ(list->count(), 400);
    EXPECT_GT(list->builtCount(), 0);
    // The bounds leave room for differences in layout while still ruling out a list that builds
    // all 400 items at the start.
    EXPECT_LT(list->builtCount(), 40);
    EXPECT_TRUE(list->builtItem(0));
    EXPECT_EQ(list->bottomSpace(), 30);
    EXPECT_LE(list->widget()->width(), 800); // the reading column

    // Going to the end must build item 399 and also drop item 0, so items far from the viewport
    // are not kept.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    EXPECT_TRUE(list->builtItem(399));
    EXPECT_FALSE(list->builtItem(0));

    // Phase and position are set before the listener is called, as the callback carries no
    // argument. The space is read straight afterwards, so the list has to react within that call:
    // from 30 without speech to 140 with it.
    readAloud->now.phase = ZelmoraTtsPlaybackPhase::playing;
    readAloud->now.activeSegmentPosition = 3;
    readAloud->listener();
    EXPECT_EQ(list->bottomSpace(), 140);
}

TEST_F(ReadingAreaTest, AOnePageBookHasNoCornerCueAndShowsAHundredPercent)
{
    // Stored before open(), so that the flag is there when the screen loads.
    store->setBool(u"book_page_turn_mode_b1"_s, true);
    WordViewerScreen *screen = open(paragraphs(1, 40));
    ASSERT_EQ(screen->state().place().bookPages().size(), 1);
    QWidget *page = shownPage(screen, 1);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->findChild<QWidget *>(u"book-page-corner-cue"_s));
    EXPECT_EQ(page->findChild<QLabel *>(u"book-page-percent"_s)->text(), u"100%"_s);
    EXPECT_EQ(page->findChild<QLabel *>(u"book-page-footer"_s)->text(), u"1 / 1"_s);
    // Progress is 0.0 although the label says 100%: the single page is both the first and the
    // last.
    EXPECT_EQ(screen->readingArea()->bookArea()->frameProgress(), 0.0);
    EXPECT_EQ(store->getInt(u"total_pages_b1"_s), 1);
}

TEST_F(ReadingAreaTest, ZazeMirrorsTheRibbonTheCueAndThePercentage)
{
    store->setBool(u"book_page_turn_mode_b1"_s, true);
    (void)store->setStringList(u"bookmarks_b1"_s, {uR"({"pageNumber":0,"scrollPosition":0.0,"title":"a"})"_s});
    // The bookmark stored above makes the list non-empty, so the predicate has to expect that. Its
    // pageNumber 0 is the page named "book-page-1", where the ribbon is looked for.
    bookmarksExpectedEmpty = false;
    // Horizontal centres of three page parts, in the page's own coordinates, with the page's width
    // to compare them against.
    struct Sides {
        int ribbon, cue, percent, width;
    };
    // Opens a screen in the given script, measures it and pops it, handing back plain numbers so
    // that no widget pointer outlives the screen.
    auto sidesIn = [this](bool zaze) {
        settings.zaze = zaze;
        WordViewerScreen *screen = open(paragraphs(60, 300));
        QWidget *page = shownPage(screen, 1);
        EXPECT_TRUE(page);
        // A lambda that returns a value cannot use ASSERT_TRUE, which returns void, so the failed
        // check is followed by a plain return of zeros.
        if (!page)
            return Sides {};
        const auto x = [page](const QString &name) {
            QWidget *child = page->findChild<QWidget *>(name);
            // mapTo() carries the centre up through the parents in between, so the parts may be
            // nested at different depths. A missing part gives -1.
            return child ? child->mapTo(page, QPoint(child->width() / 2, 0)).x() : -1;
        };
        const Sides sides {
            x(u"book-page-ribbon"_s), x(u"book-page-corner-cue"_s), x(u"book-page-percent"_s), page->width()};
        navigator.pop(screen);
        // Lets the work left by the pop run before the next screen is opened.
        clock.advance(0ms);
        return sides;
    };
    const Sides ltr = sidesIn(false);
    const Sides rtl = sidesIn(true);
    // Set back before the checks below, so that a later test starts with the default.
    bookmarksExpectedEmpty = true;
    for (const auto &[name, l, r] : {std::tuple {"ribbon", ltr.ribbon, rtl.ribbon},
             std::tuple {"cue", ltr.cue, rtl.cue}, std::tuple {"percent", ltr.percent, rtl.percent}}) {
        SCOPED_TRACE(name);
        EXPECT_GT(l, ltr.width / 2);
        // Left to right the part must lie in the right half; a missing part's -1 fails here as
        // well.
        EXPECT_GE(r, 0);
        // Right to left it must lie in the left half. A missing part's -1 would pass this check,
        // which is why the one above requires at least 0.
        EXPECT_LT(r, rtl.width / 2);
    }
}

TEST_F(ReadingAreaTest, TheSheetCopiesTheTextAndUnderlines)
{
    WordViewerScreen *screen = open(R"([{"type":"paragraph","index":0,"text":" Сәлем, дала "}])");
    screen->readingArea()->showSegmentActions(0);
    // The sheet is searched for from the navigator's window, not from the screen.
    auto *copy = navigator.window()->findChild<QPushButton *>(u"segment-action-copy"_s);
    ASSERT_TRUE(copy);
    copy->click();
    // The segment's text has a space at both ends and the copied text has none, so copying trims
    // it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Сәлем, дала"_s);
    const SnackBar *told = SnackBarHost::of(&navigator)->current();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->content().message, u"Мәтін көшірілді"_s);
    EXPECT_EQ(told->content().duration, std::chrono::milliseconds(2000));

    screen->readingArea()->showSegmentActions(0);
    auto *underline = navigator.window()->findChild<QPushButton *>(u"segment-action-underline"_s);
    ASSERT_TRUE(underline);
    // Comparing the end alone leaves room for other text before the label.
    EXPECT_EQ(underline->text().endsWith(u"Астын сызу"_s), true);
    underline->click();
    // The click may return before the underline has reached the state, so the segment is read
    // after this wait.
    reader.waitUntilLoaded(screen->state(), bookmarksAsExpected);
    EXPECT_TRUE(screen->state().segments()[0].isUnderlined());
}

TEST_F(ReadingAreaTest, PagesAreMadeOnlyAroundTheCurrentOneAndATurnMovesThem)
{
    store->setBool(u"book_page_turn_mode_b1"_s, true);
    WordViewerScreen *screen = open(paragraphs(120, 400));
    const int count = int(screen->state().place().bookPages().size());
    ASSERT_GT(count, 10);
    BookPageTurnView *view = screen->readingArea()->bookArea()->view();
    ASSERT_TRUE(view);
    // Lists the names of the pages now made under the view. The sort is by text, which gives
    // number order for one-digit pages; "book-page-10" would come before "book-page-2".
    const auto made = [view] {
        QStringList names;
        // Direct children alone, because parts inside a page, such as "book-page-footer", share
        // the prefix and would be counted as pages.
        for (const QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->objectName().startsWith(u"book-page-"_s))
                names.append(child->objectName());
        }
        names.sort();
        return names;
    };
    // The first page has no page before it, so it and the next are made.
    EXPECT_EQ(made(), (QStringList {u"book-page-1"_s, u"book-page-2"_s}));

    EXPECT_TRUE(screen->state().pageTurnController().nextPage());
    clock.advance(1s); // the curl runs on the reader's clock
    QApplication::processEvents();
    // Index 1 is "book-page-2", so its two neighbours, 1 and 3, are expected beside it.
    EXPECT_EQ(screen->state().place().currentBookPage(), 1);
    view = screen->readingArea()->bookArea()->view();
    EXPECT_EQ(made(), (QStringList {u"book-page-1"_s, u"book-page-2"_s, u"book-page-3"_s}));
    EXPECT_EQ(shownPage(screen, 2)->findChild<QLabel *>(u"book-page-footer"_s)->text(), u"2 / %1"_s.arg(count));
}

TEST_F(ReadingAreaTest, AnUnderlineMakesAgainOnlyItsPageAndATurnKeepsThePagesNearby)
{
    store->setBool(u"book_page_turn_mode_b1"_s, true);
    WordViewerScreen *screen = open(paragraphs(120, 400));
    // A copy, so it still describes the pages as they were before the underline. Each inner list
    // holds segment positions.
    const QList<QList<int>> pages = screen->state().place().bookPages();
    ASSERT_GT(pages.size(), 3);
    // QPointer turns null when its widget is deleted, so a page that was kept can be told from one
    // made again.
    QPointer<QWidget> first = shownPage(screen, 1);
    QPointer<QWidget> second = shownPage(screen, 2);
    ASSERT_TRUE(first && second);

    // Through the sheet, on the page beside the shown one.
    const int position = pages[1].first();
    screen->readingArea()->showSegmentActions(position);
    auto *underline = navigator.window()->findChild<QPushButton *>(u"segment-action-underline"_s);
    ASSERT_TRUE(underline);
    underline->click();
    reader.waitUntilLoaded(screen->state(), bookmarksAsExpected);
    // Lets Qt deliver posted events, such as deferred deletions, before the pages are compared.
    QApplication::processEvents();
    ASSERT_TRUE(screen->state().segments()[position].isUnderlined());
    EXPECT_EQ(shownPage(screen, 1), first.data());
    // Null here means the old second page is gone, not merely hidden behind a new one.
    EXPECT_FALSE(second);
    QPointer<QWidget> remade = shownPage(screen, 2);
    ASSERT_TRUE(remade);
    EXPECT_TRUE(remade->findChild<QWidget *>(u"reader-segment-%1"_s.arg(position)));

    EXPECT_TRUE(screen->state().pageTurnController().nextPage());
    clock.advance(1s);
    QApplication::processEvents();
    ASSERT_EQ(screen->state().place().currentBookPage(), 1);
    // Same widgets as before the turn: pages 1 and 2 are reused and page 3 joins them.
    EXPECT_EQ(shownPage(screen, 1), first.data());
    EXPECT_EQ(shownPage(screen, 2), remade.data());
    EXPECT_TRUE(shownPage(screen, 3));
}

TEST_F(ReadingAreaTest, InPageModeTheMenuOpensTheSheetAndTheWheelScrollsAnOverfullPage)
{
    store->setBool(u"book_page_turn_mode_b1"_s, true);
    // One heavy paragraph alone on its page, more than the page holds.
    WordViewerScreen *screen = open(paragraphs(2, 9000));
    BookPageTurnView *view = screen->readingArea()->bookArea()->view();
    ASSERT_TRUE(view);
    QWidget *layer = view->findChild<QWidget *>(u"bookPageTurnLayer"_s);
    QWidget *page = shownPage(screen, 1);
    ASSERT_TRUE(layer && page);
    QWidget *paragraph = page->findChild<QWidget *>(u"reader-segment-0"_s);
    ASSERT_TRUE(paragraph);
    // A point 40 pixels below the paragraph's top, in the view's coordinates. The events below
    // give it to the layer as a local position, which holds while the layer starts at the view's
    // origin.
    const QPoint onParagraph = paragraph->mapTo(view, QPoint(paragraph->width() / 2, 40));
    // A missing sheet and a hidden one both count as not shown.
    const auto sheetShown = [this] {
        auto *sheet = navigator.window()->findChild<QWidget *>(u"segment-actions"_s);
        return sheet && sheet->isVisible();
    };

    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, onParagraph, layer->mapToGlobal(onParagraph));
    QApplication::sendEvent(layer, &rightClick);
    EXPECT_TRUE(sheetShown());
    // Removes the first sheet, so that the next check cannot pass because of it.
    for (auto *sheet : navigator.window()->findChildren<QWidget *>(u"segment-actions"_s))
        delete sheet;

    const QPoint middle(view->width() / 2, view->height() / 2);
    // The keyboard's menu event carries the middle of the view rather than a pointer position, and
    // goes to the view itself instead of the layer.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, middle, view->mapToGlobal(middle));
    QApplication::sendEvent(view, &menuKey);
    EXPECT_TRUE(sheetShown());

    auto *body = page->findChild<QScrollArea *>(u"book-page-body"_s);
    ASSERT_TRUE(body);
    // Without something to scroll, the wheel check below would prove nothing.
    ASSERT_GT(body->verticalScrollBar()->maximum(), 0);
    // The pixel delta is empty and the angle delta is -120, one notch of an ordinary wheel turned
    // down, so the bar should rise from 0.
    QWheelEvent wheel(onParagraph, layer->mapToGlobal(QPointF(onParagraph)), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(layer, &wheel);
    EXPECT_GT(body->verticalScrollBar()->value(), 0);
}

TEST_F(ReadingAreaTest, PageKeysReachTheReaderOnlyWhenItHasTheFocus)
{
    store->setBool(u"book_page_turn_mode_b1"_s, true);
    WordViewerScreen *screen = open(paragraphs(120, 400));
    // There must be a page to turn to, or staying on page 0 would prove nothing.
    ASSERT_GT(screen->state().place().bookPages().size(), 2);
    // sendEvent() hands the key to the given widget whatever has the focus, and Qt offers an
    // unaccepted key to that widget's parents. The clock moves a second in both uses, so a turn,
    // had one begun, would show.
    const auto press = [this](QWidget *to) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(to, &key);
        clock.advance(1s);
        QApplication::processEvents();
    };
    // A non-modal layer over the reader, as the settings are, holding the focus.
    auto *overlay = new QWidget(navigator.window());
    overlay->setFocusPolicy(Qt::StrongFocus);
    overlay->show();
    press(overlay);
    EXPECT_EQ(screen->state().place().currentBookPage(), 0);
    delete overlay;
    press(screen);
    EXPECT_EQ(screen->state().place().currentBookPage(), 1);
}
