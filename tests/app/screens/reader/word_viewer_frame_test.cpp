/*
 * Exercises the reader's bar buttons, side panels, page dock and export buttons in a 420 × 640
 * window. A test writes a book, pushes a WordViewerScreen on the fixture's navigator, presses
 * widgets found by object name, then checks both those widgets and the state the screen holds.
 * Time comes from a fake clock, so tests run a task or advance the clock, and let Qt deliver its
 * events, before they look at results that take time. The key-value store links a test to saved
 * data: bookmarks are put in before the screen opens, and the chosen page mode is read back after
 * a click.
 */
#include "app/controllers/book_editing/book_export_controller.h"
#include "app/controllers/reader/reader_page_dock_model.h"
#include "app/screens/reader/word_viewer_screen.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/reader/reader_page_dock.h"
#include "app/widgets/reader/reader_search_panel.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/app/screens/reader/reader_on_navigator.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/fake_reading_place_services.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"
#include "tests/support/test_paths.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class FrameSettings : public DisplaySettings {
public:
    bool zaze = false;
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return zaze; }
    bool isLoaded() const override { return true; }
};

// Thirty paragraphs under two chapter titles: several pages in a 420 × 640 window.
QByteArray chapteredBook()
{
    QByteArray book = "[";
    for (int i = 0; i < 32; ++i) {
        // Items 0 and 16 become the two headings, so the contents panel has rows 0 and 1. The
        // number in a title is its item index: "Тарау 0" and "Тарау 16".
        const bool title = i == 0 || i == 16;
        const QByteArray type = title ? "heading [!TITLE]" : "paragraph";
        const QByteArray text
            = title ? "Тарау " + QByteArray::number(i) : QByteArray("Дала кең, жол ұзақ. ").repeated(12);
        book += (i ? "," : "") + QByteArray(R"({"type":")") + type + R"(","index":)" + QByteArray::number(i)
            + R"(,"text":")" + text + "\"}";
    }
    return book + "]";
}

// The reader pushed on a navigator over a scratch book, loaded and settled; widgets are found by object name.
class ReaderFrameTest : public testing::Test {
protected:
    WordViewerScreen *open(const QByteArray &document)
    {
        // The book has to be on disk before the push, because the pushed screen loads it.
        reader.writeBook(document);
        return reader.push(reader.dependencies());
    }

    template<typename T = QWidget>
    T *find(QWidget *screen, const QString &name)
    {
        return screen->findChild<T *>(name);
    }
    // A failed ASSERT here returns from this helper, not from the calling test, which then goes on
    // with its next line. Events are processed after the click so that the changes it posts are in
    // place when the caller checks them.
    void click(QWidget *screen, const QString &name)
    {
        auto *button = find<QToolButton>(screen, name);
        ASSERT_TRUE(button) << name.toStdString();
        button->click();
        QApplication::processEvents();
    }

    FrameSettings settings;
    // Takes settings, so it is declared after it; the references below bind to its members, so
    // they are declared after it in turn.
    ReaderOnNavigator reader {settings, QSize(420, 640)};
    FakeClock &clock = reader.clock;
    Navigator &navigator = reader.navigator;
    std::shared_ptr<ScriptedKvStore> &store = reader.store;
    std::shared_ptr<FakeReadingPlaceServices> &services = reader.services;
};

} // namespace

TEST_F(ReaderFrameTest, TheBarsButtonsOpenOnePanelAtATimeHungFromTheTopRight)
{
    WordViewerScreen *screen = open(R"([{"type":"paragraph","index":0,"text":"Сәлем"}])");
    click(screen, u"reader-contents"_s);
    QWidget *contents = find(screen, u"reader-contents-panel"_s);
    ASSERT_TRUE(contents && contents->isVisible());
    // QRect::right() is left + width - 1, hence the + 1. The edge lies at 404, 16 pixels in from
    // the window's 420, so a 300-pixel panel starts at x = 104.
    EXPECT_EQ(contents->geometry().right() + 1, 420 - 16);
    EXPECT_EQ(contents->geometry().top(), 108);
    EXPECT_EQ(contents->width(), 300);
    EXPECT_EQ(find<ZazeText>(screen, u"reader-contents-empty"_s)->sourceText(), u"Мазмұн жоқ"_s);
    EXPECT_EQ(find<QScrollArea>(screen, u"reader-contents-panel-box"_s)->height(), 80);

    click(screen, u"reader-bookmarks"_s);
    // The same pointer is asked again after the switch, so this relies on a closed panel being
    // hidden and not deleted.
    EXPECT_FALSE(contents->isVisible());
    QWidget *bookmarks = find(screen, u"reader-bookmarks-panel"_s);
    ASSERT_TRUE(bookmarks->isVisible());
    EXPECT_EQ(bookmarks->width(), 280);
    EXPECT_EQ(find<ZazeText>(screen, u"reader-bookmarks-empty"_s)->sourceText(), u"Бетбелгі жоқ"_s);
    click(screen, u"reader-bookmarks-panel-close"_s);
    EXPECT_FALSE(bookmarks->isVisible());

    // A second click on the same button closes the panel. Here the state's flag is checked, not
    // the widget.
    click(screen, u"reader-search"_s);
    EXPECT_TRUE(screen->state().panels().search);
    click(screen, u"reader-search"_s);
    EXPECT_FALSE(screen->state().panels().search);
}

TEST_F(ReaderFrameTest, TheSearchButtonOpensTheSearchPanelWhichKeepsItsResultsWhenReopened)
{
    WordViewerScreen *screen = open(chapteredBook());
    click(screen, u"reader-search"_s);
    auto *panel = find<ReaderSearchPanel>(screen, u"reader-search-panel"_s);
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->geometry().right() + 1, 420 - 16);
    EXPECT_EQ(panel->geometry().top(), 108);
    EXPECT_EQ(panel->width(), 340);
    // QLineEdit::setText emits textChanged but not textEdited, so the signal for a user's edit has
    // to be emitted by hand or no search would start.
    panel->queryField()->setText(u"тарау"_s);
    emit panel->queryField()->textEdited(u"тарау"_s); // as typing it would
    runTask(clock, screen->state().search().settled()); // the search runs on a worker
    // The word stands in the two titles and in none of the paragraphs. The query is in lower case
    // and the titles are not, so the count also shows that case is ignored.
    ASSERT_EQ(screen->state().search().results().size(), 2);

    click(screen, u"reader-search"_s);
    EXPECT_FALSE(panel->isVisible());
    click(screen, u"reader-search"_s);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(screen->state().search().results().size(), 2);
    // Another panel closes it; the results stay.
    click(screen, u"reader-contents"_s);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(screen->state().search().results().size(), 2);
}

TEST_F(ReaderFrameTest, AContentsRowMovesToItsHeadingAndABookmarkRowOpensIt)
{
    // Saved under the key of book b1 before the screen opens, so that the bookmarks can be loaded
    // from the store.
    store->setStringList(
        u"bookmarks_b1"_s, {uR"({"pageNumber":0,"scrollPosition":900.0,"title":"Белгі","note":"Ұзақ ескертпе"})"_s});
    WordViewerScreen *screen = open(chapteredBook());
    runTask(clock, screen->state().loadBookmarks());
    click(screen, u"reader-contents"_s);
    // Rows count from 0, so this is the heading at item 16, halfway down the book.
    auto *second = find<Pressable>(screen, u"reader-toc-row-1"_s);
    ASSERT_TRUE(second);
    EXPECT_EQ(find<QScrollArea>(screen, u"reader-contents-panel-box"_s)->height(), 92);
    second->press();
    // No time passes here, so the panel has to close without waiting out a delay.
    clock.advance(0ms);
    QApplication::processEvents();
    EXPECT_FALSE(screen->state().panels().contents); // not built yet: moved by estimate, closed at once

    click(screen, u"reader-bookmarks"_s);
    auto *row = find<Pressable>(screen, u"reader-bookmark-row-0"_s);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<ZazeText *>(u"reader-bookmark-note"_s)->sourceText(), u"Ұзақ ескертпе"_s);
    row->press();
    EXPECT_FALSE(screen->state().panels().bookmarks);
}

TEST_F(ReaderFrameTest, TheCapsuleSwitchesToPagesAndTheDockFollowsTheSlider)
{
    WordViewerScreen *screen = open(chapteredBook());
    EXPECT_FALSE(find(screen, u"reader-page-dock"_s)->isVisible());
    click(screen, u"reader-mode-pages"_s);
    EXPECT_TRUE(screen->state().place().isBookPageTurnMode());
    // Comparing with an optional also fails when nothing was stored under the key, not just when
    // false was.
    EXPECT_EQ(store->getBool(u"book_page_turn_mode_b1"_s), std::optional<bool>(true));
    // Time moves in two steps with the event loop run between them, so that a delay started by
    // those events can still run out in the second step.
    clock.advance(50ms);
    QApplication::processEvents();
    clock.advance(50ms);
    const int pages = int(screen->state().place().bookPages().size());
    // The drag below goes to page 1, which needs at least two pages.
    ASSERT_GE(pages, 2);
    auto *dock = find<ReaderPageDock>(screen, u"reader-page-dock"_s);
    ASSERT_TRUE(dock->isVisible());
    // The expected text comes from the dock's own model, so this checks that the label follows the
    // model, not how it is worded. The nullopt stands for no drag in progress.
    EXPECT_EQ(find<ZazeText>(screen, u"reader-page-label"_s)->sourceText(),
        ReaderPageDockModel::of(pages, screen->state().place().currentBookPage(), std::nullopt)->label);
    EXPECT_FALSE(find<QToolButton>(screen, u"reader-page-previous"_s)->isEnabled());

    // A drag shows the page under the thumb; the current page stays until the release.
    auto *slider = find<QSlider>(screen, u"reader-page-slider"_s);
    // Marks the slider as held, so the value set next counts as a drag. Letting go below emits
    // sliderReleased, and the current page then goes from 0 to 1.
    slider->setSliderDown(true);
    slider->setValue(1);
    EXPECT_EQ(
        find<ZazeText>(screen, u"reader-page-label"_s)->sourceText(), ReaderPageDockModel::of(pages, 0, 1)->label);
    EXPECT_EQ(screen->state().place().currentBookPage(), 0);
    slider->setSliderDown(false);
    EXPECT_EQ(screen->state().place().currentBookPage(), 1);
    EXPECT_TRUE(find<QToolButton>(screen, u"reader-page-previous"_s)->isEnabled());

    click(screen, u"reader-mode-scroll"_s);
    EXPECT_FALSE(screen->state().place().isBookPageTurnMode());
    EXPECT_FALSE(dock->isVisible());
}

TEST_F(ReaderFrameTest, ThePdfButtonIsShownToAdministratorsAndOpensTheOptionsDialog)
{
    WordViewerScreen *guest = open(chapteredBook());
    // For a guest the export buttons exist but are hidden: find() has to return them, or the call
    // on the result would go through null.
    EXPECT_FALSE(find<QToolButton>(guest, u"reader-export-pdf"_s)->isVisible());
    EXPECT_FALSE(find<QToolButton>(guest, u"reader-export-docx"_s)->isVisible());
    EXPECT_TRUE(find<QToolButton>(guest, u"reader-save-page-image"_s)->isVisible());
    navigator.pop(guest);
    QApplication::processEvents();

    BookPdfExportService pdf(testPaths::source(u"."_s));
    GalleryExportService gallery(clock);
    FakeFileDialogs dialogs;
    UserModel admin;
    // This role is what brings out the two export buttons that the guest did not see.
    admin.roles = {u"admin"_s};
    WordViewerState::Dependencies dependencies = reader.dependencies();
    dependencies.editing = std::make_shared<BookExportController>(
        BookExportController::Dependencies {clock, pdf, gallery, dialogs, admin, {}, {}});
    // Pushed directly and not through open(), since the book written for the guest is still there
    // and the dependencies differ.
    WordViewerScreen *screen = reader.push(std::move(dependencies));
    auto *button = find<QToolButton>(screen, u"reader-export-pdf"_s);
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), u"Кітапты PDF етіп шығару"_s);
    auto *word = find<QToolButton>(screen, u"reader-export-docx"_s);
    ASSERT_TRUE(word);
    EXPECT_TRUE(word->isVisible());
    EXPECT_EQ(word->toolTip(), u"Кітапты Word етіп шығару"_s);
    button->click();
    QApplication::processEvents();
    // The dialog is a window of its own, so it is looked for among the top-level widgets. It has
    // to open without blocking: a nested exec() inside click() would keep the test from reaching
    // this line.
    QDialog *dialog = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"document-export-dialog"_s && widget->isVisible())
            dialog = qobject_cast<QDialog *>(widget);
    }
    ASSERT_TRUE(dialog);
    dialog->reject(); // cancelling starts no export
    QApplication::processEvents();
    EXPECT_FALSE(screen->state().editing().isExportingOrCapturing());
}
