/*
 * Drives the reader's search panel as a user would, with key presses and mouse clicks, over a
 * five-segment book written to a temporary directory. The fixture loads that book into a reader
 * state and puts the panel in a host widget. A typed text is searched asynchronously by the state,
 * and the panel shows the outcome once it is refreshed, so tests wait for the search, refresh, and
 * then read labels and rows. They cover hints, result labels, opening and closing, the
 * right-to-left script, sizes and the replace tools.
 */
#include "app/controllers/reader/word_viewer_state.h"
#include "app/services/reader/reader_zaze_memo.h"
#include "app/utils/text/number_isolation.h"
#include "app/theme/display_settings.h"
#include "app/widgets/reader/reader_search_panel.h"
#include "app/widgets/reader/reader_search_result_delegate.h"
#include "app/widgets/reader/reader_search_results_model.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_reading_place_services.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void clickAt(QWidget *widget, QPointF at)
{
    // The button is listed as held during the press and no longer during the release, as in a real
    // click. Both events are delivered directly, so their effects can be checked as soon as this
    // returns.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

class SearchPanelSettings : public DisplaySettings {
public:
    // Tests set this directly. Nothing announces the change, so the panel has to be refreshed
    // afterwards.
    bool zaze = false;
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return zaze; }
    bool isLoaded() const override { return true; }
};

// A reader state over a small book, its search panel inside a host that provides the display settings.
struct SearchPanelFixture {
    QTemporaryDir support;
    FakeClock clock;
    SearchPanelSettings settings;
    QWidget host;
    std::unique_ptr<WordViewerState> state;
    // Owned by the host, its parent widget.
    ReaderSearchPanel *panel = nullptr;

    SearchPanelFixture()
    {
        // Must match the directory that the bookDirectory callback below returns for the book id
        // b1.
        QDir().mkpath(support.path() + u"/books/b1/segments"_s);
        QFile file(support.path() + u"/books/b1/segments/book_segments.json"_s);
        file.open(QIODevice::WriteOnly);
        // The words are chosen so that the tests can count hits: "жол" is in segments 0 and 2,
        // "абай" in 0 and 1, "бұлт" in 3 and "тас" in 4. The spaced number in the last one is
        // there for the number isolation check.
        file.write(R"([{"type":"heading [!TITLE]","index":0,"text":"Абай жолы"},
            {"type":"paragraph","index":1,"text":"Абай ауылға қайтты."},
            {"type":"paragraph [!SUBHEADING]","index":2,"text":"Күзгі жол"},
            {"type":"paragraph","index":3,"text":"Тау басын бұлт басты."},
            {"type":"paragraph","index":4,"text":"Тас 1 234 567 жыл тұрды."}])");
        // Closing flushes the text to disk before the state reads it.
        file.close();
        const QString root = support.path();
        // Storage and services are fakes, the download callbacks finish at once without doing
        // anything, and there is no current owner.
        WordViewerState::Dependencies dependencies {.clock = clock,
            .store = std::make_shared<ScriptedKvStore>(),
            .services = std::make_shared<FakeReadingPlaceServices>(),
            .editing = nullptr,
            .content = {.bookDirectory
                = [root](QString id) -> QCoro::Task<std::optional<QString>> { co_return root + u"/books/"_s + id; },
                .downloadBook = [](BookModel) -> QCoro::Task<> { co_return; },
                .updateDownloadStatus = [](QString, bool) -> QCoro::Task<> { co_return; },
                .recordDownloaded = [](QString, QString) -> QCoro::Task<> { co_return; }},
            .loadOwnerId = {},
            .currentOwnerId = [] { return std::optional<QString>(); },
            .typography = {}};
        state = std::make_unique<WordViewerState>(BookModel {.id = u"b1"_s}, std::move(dependencies));
        // The direction callback reads the setting at each call, so a test that flips zaze changes
        // it for the state as well.
        state->setView({.changed = [] {},
            .showError = [](QString) {},
            .showNotice = [](QString) {},
            .canPop = [] { return true; },
            .pop = [] {},
            .rightToLeft = [this] { return settings.zaze; },
            .screenWidth = [] { return 400.0; }});
        // The content is loaded to the end before the panel exists, so the first key typed already
        // has a book to search.
        runTask(clock, state->loadBookContent());
        // Provided before the panel is made and first refreshed, so that it finds the settings on
        // its host.
        DisplaySettings::provide(&host, &settings);
        panel = new ReaderSearchPanel(*state, &host);
        panel->refresh();
        host.resize(420, 520);
        // A child widget counts as visible only once its parents are shown, and the tests ask for
        // visibility and for row positions.
        host.show();
    }

    // The name must belong to a label in the panel, since the result of the lookup is used
    // directly.
    QString text(const char *name) const { return panel->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    QAction *clearButton() const { return panel->findChild<QAction *>(u"reader-search-clear"_s); }
    ReaderSearchResultsModel *model() const
    {
        return static_cast<ReaderSearchResultsModel *>(panel->resultList()->model());
    }
    bool listShown() const
    {
        // Compares the current page of the stack, which holds either the list or the empty
        // message.
        return panel->findChild<QStackedWidget *>(u"reader-search-box"_s)->currentWidget() == panel->resultList();
    }
    // Typed key by key, as a user's edits.
    void type(const QString &text)
    {
        // The characters are added to what the field already holds, so a test that wants a new
        // query clears the field first. The key code can stay 0, because a line edit inserts the
        // text carried by the event.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(panel->queryField(), &press);
        }
        // The search runs on a worker; its results come with the next rebuild.
        runTask(clock, state->search().settled());
        panel->refresh();
    }
};

} // namespace

TEST(ReaderSearchPanel, TellsWhatToDoUntilSomethingIsTypedAndWhenNothingIsFound)
{
    SearchPanelFixture fixture;
    EXPECT_EQ(fixture.text("reader-search-title"), u"Кітаптан іздеу"_s);
    EXPECT_EQ(fixture.panel->queryField()->placeholderText(), u"Сөз немесе сөйлем іздеу"_s);
    EXPECT_EQ(fixture.text("reader-search-status"), u"Іздеу үшін сөз жазыңыз"_s);
    EXPECT_EQ(fixture.text("reader-search-empty"), u"Кітаптан іздеу дайын"_s);
    EXPECT_FALSE(fixture.clearButton()->isVisible());

    // Blanks count as no query: the hint stays and no result count is shown.
    fixture.type(u"   "_s);
    EXPECT_FALSE(fixture.clearButton()->isVisible()); // no clear button for blanks
    EXPECT_EQ(fixture.text("reader-search-status"), u"Іздеу үшін сөз жазыңыз"_s);

    // Without this the next query would start with the three blanks.
    fixture.panel->queryField()->clear();
    fixture.type(u"жоқсөз"_s);
    EXPECT_EQ(fixture.text("reader-search-status"), u"Нәтиже: 0"_s);
    EXPECT_EQ(fixture.text("reader-search-empty"), u"Ештеңе табылмады"_s);
    EXPECT_TRUE(fixture.clearButton()->isVisible());
    // With no hits the box keeps its message page instead of an empty list.
    EXPECT_FALSE(fixture.listShown());
}

TEST(ReaderSearchPanel, EveryKeystrokeSearchesAndResultsAreLabelledByTheirKind)
{
    SearchPanelFixture fixture;
    fixture.type(u"ж"_s);
    EXPECT_TRUE(fixture.state->panels().search);
    // Continues the query from "ж" to "жол".
    fixture.type(u"ол"_s);
    EXPECT_EQ(fixture.state->search().query(), u"жол"_s);
    EXPECT_EQ(fixture.text("reader-search-status"), u"Нәтиже: 2"_s);
    ASSERT_TRUE(fixture.listShown());
    const QList<ReaderSearchResultsModel::Row> rows = fixture.model()->rows();
    ASSERT_EQ(rows.size(), 2);
    // The label follows the segment's type. The title heading gives "Тарау", and the paragraph
    // marked as a subheading gives "Бөлім" rather than a line number.
    EXPECT_EQ(rows[0].label, u"Тарау"_s);
    EXPECT_EQ(rows[1].label, u"Бөлім"_s);

    fixture.panel->queryField()->clear();
    fixture.type(u"бұлт"_s);
    ASSERT_EQ(fixture.model()->rows().size(), 1);
    // Plain paragraphs are labelled by position counted from one, so segment 3 becomes 4.
    EXPECT_EQ(fixture.model()->rows()[0].label, u"Жол 4"_s);
    EXPECT_EQ(fixture.model()->rows()[0].snippet, u"Тау басын бұлт басты."_s);
}

TEST(ReaderSearchPanel, OpeningAResultFramesItAndTheResultsOutliveClosing)
{
    SearchPanelFixture fixture;
    // Typed in lower case, yet it finds the capitalised "Абай" in segments 0 and 1.
    fixture.type(u"абай"_s);
    QListView *list = fixture.panel->resultList();
    ASSERT_EQ(fixture.model()->rowCount(), 2);
    // Row rectangles are in viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    clickAt(list->viewport(), list->visualRect(fixture.model()->index(1, 0)).center());
    EXPECT_EQ(fixture.state->searchHitPosition(), 1);
    EXPECT_TRUE(fixture.state->panels().search);
    EXPECT_FALSE(fixture.model()->rows()[0].selected);
    EXPECT_TRUE(fixture.model()->rows()[1].selected);

    QWidget *close = fixture.panel->findChild<QWidget *>(u"reader-search-close"_s);
    clickAt(close, QPointF(close->width() / 2.0, close->height() / 2.0));
    EXPECT_FALSE(fixture.state->panels().search);
    // Closing removes the frame from the page, but the query and its results stay for the next
    // opening.
    EXPECT_EQ(fixture.state->searchHitPosition(), std::nullopt);
    fixture.state->panels().open(ReaderPanels::Kind::Search);
    fixture.panel->refresh();
    EXPECT_EQ(fixture.model()->rowCount(), 2);
    EXPECT_EQ(fixture.panel->queryField()->text(), u"абай"_s);

    // Clearing empties the query and the results and leaves the panel open, back at its first
    // message.
    fixture.clearButton()->trigger();
    EXPECT_EQ(fixture.panel->queryField()->text(), QString());
    EXPECT_EQ(fixture.model()->rowCount(), 0);
    EXPECT_TRUE(fixture.state->panels().search);
    EXPECT_EQ(fixture.text("reader-search-empty"), u"Кітаптан іздеу дайын"_s);
}

TEST(ReaderSearchPanel, UnderZazeTheTextsAndPlainSnippetsAreShownInZaze)
{
    SearchPanelFixture fixture;
    fixture.settings.zaze = true;
    fixture.panel->refresh();
    EXPECT_EQ(fixture.panel->layoutDirection(), Qt::RightToLeft);
    EXPECT_NE(fixture.text("reader-search-title"), u"Кітаптан іздеу"_s);
    // The placeholder stays in Cyrillic while the title above is converted.
    EXPECT_EQ(fixture.panel->queryField()->placeholderText(), u"Сөз немесе сөйлем іздеу"_s);

    fixture.type(u"бұлт"_s); // found in the Cyrillic text: its snippet still shows in the script shown
    ASSERT_EQ(fixture.model()->rowCount(), 1);
    EXPECT_EQ(fixture.model()->rows()[0].snippet, ReaderZazeMemo::convertUncached(u"Тау басын бұлт басты."_s));

    // Its numbers are isolated, as in every right-to-left text.
    fixture.panel->queryField()->clear();
    fixture.type(u"тас"_s);
    ASSERT_EQ(fixture.model()->rowCount(), 1);
    const QString snippet = fixture.model()->rows()[0].snippet;
    // U+2066 opens a left-to-right isolate, which keeps the groups of 1 234 567 in order within
    // right-to-left text.
    EXPECT_TRUE(snippet.contains(QChar(0x2066))) << snippet.toStdString();
    // Isolating again changes nothing, so no number was left bare and none was wrapped twice.
    EXPECT_EQ(snippet, NumberIsolation::isolate(snippet));
}

TEST(ReaderSearchPanel, WidthFollowsTheScreenWithinItsBoundsAndSnippetsStopAtFourLines)
{
    // The width is capped at 340, or 380 with the replace tools, and does not go below 220.
    // Between these it leaves 32 of the screen free: 300 gives 268, while 200 would give 168 and
    // is raised to 220.
    const struct {
        const char *name;
        double screen;
        bool replaceTools;
        int width;
    } rows[] = {{"wide", 1200, false, 340}, {"narrow", 300, false, 268}, {"tiny", 200, false, 220},
        {"withReplaceTools", 1200, true, 380}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReaderSearchPanel::panelWidth(row.screen, row.replaceTools), row.width);
    }

    QFont font;
    // A size in pixels keeps the wrapping independent of the screen's resolution.
    font.setPixelSize(13);
    // These 1200 letters have no spaces, so lines have to break inside the word, and the fourth
    // must end in an ellipsis because text is left over.
    const QStringList lines = ReaderSearchResultDelegate::snippetLines(QString(60, u'а').repeated(20), font, 200);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.last().endsWith(u'…'));
    EXPECT_EQ(ReaderSearchResultDelegate::snippetLines(u"қысқа"_s, font, 200), QStringList {u"қысқа"_s});
}

TEST(ReaderSearchPanel, EditorsGetAReplaceFieldAndAReplaceActionOnEachResult)
{
    SearchPanelFixture fixture;
    bool editor = false;
    QStringList replaceTexts;
    QList<int> replaced;
    // The callbacks tell whether the reader may edit, receive the replacement text, and receive
    // the result to replace. The flag is captured by reference, so changing it takes effect at the
    // next refresh.
    fixture.panel->setReplaceTools({[&editor] { return editor; },
        [&replaceTexts](QString text) { replaceTexts.append(text); },
        [&replaced](BookSearchResult hit) { replaced.append(hit.segmentPosition); }});
    fixture.type(u"абай"_s);
    EXPECT_FALSE(fixture.panel->replaceField()->isVisible()); // readers see no replace tools
    EXPECT_FALSE(fixture.model()->rows()[0].replace);

    editor = true;
    fixture.panel->refresh();
    ASSERT_TRUE(fixture.panel->replaceField()->isVisible());
    // Text set by code is reported just like typed text, and exactly once.
    fixture.panel->replaceField()->setText(u"Абай"_s);
    EXPECT_EQ(replaceTexts, QStringList {u"Абай"_s});
    QListView *list = fixture.panel->resultList();
    // Measured after the refresh that brings in the replace action, so the rectangle fits the row
    // as it is now shown.
    const QRect row = list->visualRect(fixture.model()->index(1, 0));
    ASSERT_TRUE(fixture.model()->rows()[1].replace);
    clickAt(list->viewport(), ReaderSearchResultDelegate::replaceRect(row, false).center());
    EXPECT_EQ(replaced, QList<int> {1});
    EXPECT_EQ(fixture.state->searchHitPosition(), std::nullopt); // the action does not open the result
    // A point near the lower left corner of the same row, away from the action, so this click
    // opens the result and replaces nothing.
    clickAt(list->viewport(), QPointF(row.left() + 20, row.bottom() - 6));
    EXPECT_EQ(fixture.state->searchHitPosition(), 1);
    EXPECT_EQ(replaced.size(), 1);
}
