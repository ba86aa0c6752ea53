/*
 * Drives editing of single segments in the reader page through a real navigator, a fake clock and
 * one fake back end per test. A test opens the page for a user of some role, finds the editable
 * list on display, acts on it by synthetic input or direct calls, and reads the outcome from the
 * rows, the page's state or the snack bar. Effects that come through the event loop or the clock
 * need runPendingEvents or runTask first, so the checks stand after those steps.
 */
#include "app/controllers/articles/article_reader_texts.h"
#include "app/screens/articles/article_reader_screen.h"
#include "app/theme/display_settings.h"
#include "app/widgets/articles/editable_segments_list.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/reader/reader_segment_action_sheet.h"
#include "tests/support/fake_article_reader_sources.h"
#include "tests/support/fake_clock.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDialog>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace article_reader_inline_editing_test {
namespace {

using namespace fake_article_reader;

// Constant answers, loaded from the start, so the texts compared below do not depend on a stored
// preference.
class ReaderSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

// One segment for each case the tests need: a thumbnail, an unedited paragraph, a paragraph edited
// by user 9, and a divider without text. Each index equals the position in the array, so position
// 1 below means "бір" and position 2 means "екі".
const QString kContent = uR"({"segments":[
 {"type":"image [!THUMBNAIL]","index":0,"url":"https://x.kz/t.png"},
 {"type":"paragraph","index":1,"text":"бір"},
 {"type":"paragraph","index":2,"text":"екі","edited_text":"екі*","edited_by":"9"},
 {"type":"divider","index":3}]})"_s;

class ArticleReaderInlineEditingTest : public testing::Test {
protected:
    ArticleReaderInlineEditingTest()
    {
        // The clock and the settings go in before any page is built. The blank page added below
        // lies under the reader, so leaving the reader has a page to return to.
        SnackBarHost::setClock(&clock);
        DisplaySettings::provide(&navigator, &settings);
        navigator.addWidget(new QWidget);
        navigator.resize(420, 760);
        navigator.show();
    }
    ~ArticleReaderInlineEditingTest() override
    {
        // Each step jumps to the next waiting timer, so delayed answers end while the fixture's
        // members still live. The limit of 1000 keeps timers that renew themselves from looping
        // here for good.
        for (int step = 0; step < 1000 && clock.advanceToNextTimer(); ++step) { }
        // The host was given the address of a member clock through a static call. That member dies
        // after this body, so the program's clock has to be put back for later tests.
        SnackBarHost::setClock(&programClock());
    }

    // Returns the page after one fake second, when its load has had time to end. A second call in
    // the same test changes the user on the shared back end and pushes another page over the first
    // one.
    ArticleReaderScreen *open(const QString &role, const QString &id = u"5"_s)
    {
        // The user and the article must be in place before start(), because the load takes its
        // answers from this back end.
        backend->user = UserModel::fromJson(ordered_json {{"id", id.toStdString()}, {"role", role.toStdString()}});
        backend->remote = ArticleModel {.id = u"a1"_s, .title = u"Т"_s, .contentJson = kContent};
        auto *screen = new ArticleReaderScreen(clock, sourcesFor(clock, backend), {.articleId = u"a1"_s});
        navigator.push(screen);
        screen->start();
        runTask(clock, clock.delay(1s));
        return screen;
    }
    // Gives the list on display, or null when the page has none for this user. Ask again after
    // each change instead of keeping the pointer, since a rebuild can put a new list in place of
    // the old one.
    static EditableSegmentsList *list(ArticleReaderScreen *screen)
    {
        // The column being replaced lingers hidden until its deferred delete.
        for (auto *list : screen->findChildren<EditableSegmentsList *>(u"article-reader-segments"_s)) {
            if (list->isVisibleTo(screen))
                return list;
        }
        return nullptr;
    }
    // With no bar up this gives an empty string, so a missing message fails the comparison instead
    // of crashing the test.
    QString snack(ArticleReaderScreen *screen)
    {
        SnackBar *bar = SnackBarHost::of(screen)->current();
        return bar ? bar->content().message : QString();
    }

    FakeClock clock;
    ReaderSettings settings;
    Navigator navigator;
    std::shared_ptr<Backend> backend = std::make_shared<Backend>();
};

// Row numbers count positions in the whole document, not the rows drawn: the thumbnail at 0 has no
// row, yet the divider is still found at 3.
TEST_F(ArticleReaderInlineEditingTest, EditorsGetTheEditableListWithoutTheThumbnail)
{
    ArticleReaderScreen *screen = open(u"editor"_s);
    EditableSegmentsList *rows = list(screen);
    ASSERT_TRUE(rows);
    EXPECT_FALSE(rows->row(0)); // the thumbnail
    ASSERT_TRUE(rows->row(1));
    ASSERT_TRUE(rows->row(3));
    // Someone else's edit is not marked for an editor.
    EXPECT_FALSE(rows->row(2)->property("edited").toBool());

    // The id stays 5 and only the role changes, so the missing list is due to the role alone.
    ArticleReaderScreen *reader = open(u"user"_s);
    EXPECT_FALSE(list(reader));
}

// The edit belongs to user 9 and the administrator is user 1, so the mark cannot come from having
// made the edit. The unedited paragraph at 1 shows that the mark is not simply put on each row.
TEST_F(ArticleReaderInlineEditingTest, AdministratorsSeeEveryEditMarked)
{
    ArticleReaderScreen *screen = open(u"admin"_s, u"1"_s);
    ASSERT_TRUE(list(screen));
    EXPECT_TRUE(list(screen)->row(2)->property("edited").toBool());
    EXPECT_FALSE(list(screen)->row(1)->property("edited").toBool());
}

TEST_F(ArticleReaderInlineEditingTest, DoubleTapOpensTheFieldAndSavingWritesTheEdit)
{
    ArticleReaderScreen *screen = open(u"editor"_s);
    QWidget *row = list(screen)->row(1);
    ASSERT_TRUE(row);
    // The event goes straight to the row, in the row's own coordinates, so no press and release
    // have to come first.
    QMouseEvent twice(
        QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &twice);
    runPendingEvents();
    ASSERT_TRUE(list(screen)->field());
    EXPECT_EQ(list(screen)->field()->toPlainText(), u"бір"_s);

    // Spaces only: the message, the field stays, the document is unchanged.
    list(screen)->field()->setPlainText(u"   "_s);
    list(screen)->findChild<QPushButton *>(u"inline-segment-save"_s)->click();
    runPendingEvents();
    EXPECT_EQ(snack(screen), ArticleReaderTexts::emptySegmentText);
    ASSERT_TRUE(list(screen)->field());
    EXPECT_FALSE(screen->state().hasPendingChanges());

    list(screen)->field()->setPlainText(u"жаңа мәтін"_s);
    list(screen)->findChild<QPushButton *>(u"inline-segment-save"_s)->click();
    runPendingEvents();
    EXPECT_FALSE(list(screen)->field());
    EXPECT_TRUE(screen->state().hasPendingChanges());
    // Saving keeps the original beside the edit: text is still "бір", while edited_text takes the
    // new words and edited_by the id of the signed-in user, 5. The thumbnail still counts among
    // the raw segments, so the paragraph is at 1 here too.
    const ordered_json raw = screen->state().document()->rawSegments()[1];
    EXPECT_EQ(raw["text"], "бір");
    EXPECT_EQ(raw["edited_text"], "жаңа мәтін");
    EXPECT_EQ(raw["edited_by"], "5");
    EXPECT_TRUE(list(screen)->row(1)->property("edited").toBool()); // the editor's own edit
}

TEST_F(ArticleReaderInlineEditingTest, TheActionSheetOffersEditOnlyForText)
{
    ArticleReaderScreen *screen = open(u"editor"_s);
    // Opens the sheet, notes its buttons' object names and closes it, so the next call does not
    // find the earlier sheet. If no sheet opens the list is empty; the two positive checks on the
    // divider keep its missing Edit from passing for that reason.
    const auto itemsFor = [&](qsizetype position) {
        screen->showSegmentActions(screen->state().segments()[position], position);
        runPendingEvents();
        QStringList names;
        auto *sheet = screen->window()->findChild<DraggableBottomSheet *>(u"article-segment-actions"_s);
        if (!sheet)
            return names;
        for (const QPushButton *button : sheet->findChildren<QPushButton *>())
            names << button->objectName();
        sheet->dismiss();
        runPendingEvents();
        return names;
    };
    using A = ReaderSegmentActions::Action;
    EXPECT_TRUE(itemsFor(1).contains(ReaderSegmentActionSheet::objectNameFor(A::Edit)));
    const QStringList divider = itemsFor(3);
    EXPECT_FALSE(divider.contains(ReaderSegmentActionSheet::objectNameFor(A::Edit)));
    EXPECT_TRUE(divider.contains(ReaderSegmentActionSheet::objectNameFor(A::Underline)));
    EXPECT_TRUE(divider.contains(ReaderSegmentActionSheet::objectNameFor(A::Delete)));
}

// Segment 1 is deleted while segment 2 is being edited. The first pass cancels and the second
// accepts, so four segments must become three; two would mean that cancelling had deleted one as
// well. The edited index moves from 2 to 1.
TEST_F(ArticleReaderInlineEditingTest, DeletingAsksFirstAndTheOpenFieldFollowsItsSegment)
{
    ArticleReaderScreen *screen = open(u"editor"_s);
    screen->startEditingSegment(2);
    runPendingEvents();
    for (const char *button : {"confirm-cancel", "confirm-accept"}) {
        SCOPED_TRACE(button);
        // The task stops at the dialog and waits for an answer. The button has to be clicked
        // before runTask, which would otherwise wait for a task that cannot end.
        QCoro::Task<> deleting = screen->deleteSegment(1);
        runPendingEvents();
        auto *dialog = screen->window()->findChild<QDialog *>(u"confirm-dialog"_s);
        ASSERT_TRUE(dialog);
        dialog->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        runTask(clock, std::move(deleting));
        runPendingEvents();
    }
    EXPECT_EQ(screen->state().segments().size(), 3);
    EXPECT_EQ(screen->inlineEditing().editingIndex(), 1); // still on "екі", one place up
    ASSERT_TRUE(list(screen) && list(screen)->field());
    EXPECT_EQ(list(screen)->field()->toPlainText(), u"екі*"_s);
}

TEST_F(ArticleReaderInlineEditingTest, TheBackArrowAndTheEdgeSwipeLeaveThroughTheExitRules)
{
    QStringList snapshots;
    // Notes the reason and ends at once, so recording does not hold up the exit.
    const auto recorder = [&snapshots](QString reason) -> QCoro::Task<> {
        snapshots << reason;
        co_return;
    };
    // A reader leaves at once by the back arrow.
    ArticleReaderScreen *reader = open(u"user"_s);
    reader->setSnapshotRecorder(recorder);
    auto *back = reader->findChild<QWidget *>(u"article-reader-back"_s);
    ASSERT_TRUE(back);
    // The question itself sets off the exit snapshot, which is why it is asked just once before
    // the reasons are compared.
    EXPECT_TRUE(reader->allowsBack());
    runPendingEvents();
    EXPECT_EQ(snapshots, QStringList {u"article_reader_pop_scope"_s});

    // An editor with edits swipes from the right edge: asked, and leaving without saving sends nothing.
    snapshots.clear();
    ArticleReaderScreen *screen = open(u"editor"_s);
    screen->setSnapshotRecorder(recorder);
    int asked = 0;
    // Takes the place of the exit question and answers Discard. The count shows that one swipe
    // asks once.
    screen->setExitAsker([&asked]() -> QCoro::Task<PendingExitAction> {
        ++asked;
        co_return PendingExitAction::Discard;
    });
    int sends = 0;
    // A call here would mean that the edit was sent, so the count has to stay 0 after Discard.
    screen->setContentUpdater([&sends](ArticleContentUpdate) -> QCoro::Task<std::optional<ArticleModel>> {
        ++sends;
        co_return std::nullopt;
    });
    screen->startEditingSegment(1);
    runPendingEvents();
    ASSERT_TRUE(list(screen) && list(screen)->field());
    list(screen)->field()->setPlainText(u"өзгерді"_s);
    screen->saveEditingSegment();
    runPendingEvents();
    ASSERT_TRUE(screen->state().hasPendingChanges());
    // Leaving may delete the page, so the raw pointer must not be used after the swipe. The guard
    // turns null in that case, and the last check accepts either a deleted or a popped page.
    QPointer<ArticleReaderScreen> guarded = screen;
    QWindow *window = screen->window()->windowHandle();
    ASSERT_TRUE(window);
    // The press lands 10 pixels inside the right edge and the release 100 further left and 20
    // lower. On a page 420 wide that is from x 410 to x 310, a mostly level drag.
    const QPointF from = screen->mapTo(screen->window(), QPointF(screen->width() - 10, 300));
    const QPointF to = from + QPointF(-100, 20);
    QMouseEvent press(QEvent::MouseButtonPress, from, from, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Sent to the native window rather than to a widget, so Qt itself finds the widget under the
    // point, as with a real mouse.
    QCoreApplication::sendEvent(window, &press);
    // Without this step press and release would share one instant on the fake clock. With it the
    // drag runs at 200 pixels a second.
    clock.advance(500ms);
    QMouseEvent release(QEvent::MouseButtonRelease, to, to, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    runTask(clock, clock.delay(100ms));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(snapshots, QStringList {u"article_reader_swipe_back_discard"_s});
    EXPECT_TRUE(!guarded || Navigator::isPopped(guarded));
}

} // namespace
} // namespace article_reader_inline_editing_test
