/*
 * Opens BookmarkDialog over a test window, fills in its fields, presses its buttons and checks
 * what reaches the store, the callback and the snack bar. ReaderWindow holds that surrounding
 * state and supplies the store through a task whose delay a test can set. Loading and saving run
 * on its FakeClock, so a press is followed by an advance before the results are read. Between the
 * two a test can look at the dialog, or delete it, while a save is still waiting.
 */
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/progress/bookmark_dialog.h"
#include "tests/support/fake_clock.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const BookModel kBook {.id = u"abai-joly"_s, .title = u"Абай жолы"_s};
// The key is "bookmarks_" followed by the id of kBook, so the two must change together.
const QString kStoredKey = u"bookmarks_abai-joly"_s;
// Its scroll position of 40.5 tells it apart from bookmarks made here, which get 120.0.
const QString kEarlier = uR"({"pageNumber":0,"scrollPosition":40.5,"title":"Кіріспе","note":null})"_s;

// Presses and releases the left button at the middle of the widget, delivered at once. A null
// widget ends this function with a failure, but the calling test goes on.
void tap(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    // The released button is named as the cause but is no longer among the held ones, hence the
    // empty set.
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// The reader's window the dialog opens over, with the store it saves to.
struct ReaderWindow {
    // Declared before the window, so it outlives the window and the dialogs that are its children.
    FakeClock clock;
    QWidget window;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    // How long the process's store takes to be chosen.
    std::chrono::milliseconds storeTakes = 0ms;
    // One entry for each call of the dialog's callback, holding the whole list it passed. The size
    // therefore counts the saves that were reported.
    QList<QList<BookmarkModel>> saved;

    ReaderWindow()
    {
        SnackBarHost::setClock(&clock);
        window.resize(480, 640);
    }
    ~ReaderWindow() { SnackBarHost::setClock(&programClock()); }

    // The reader is a parameter because a coroutine copies its parameters into its frame. Captures
    // of a lambda coroutine would stay in the lambda, which may be gone before the delay ends.
    static QCoro::Task<std::shared_ptr<KvStore>> chosenStore(ReaderWindow *reader)
    {
        co_await reader->clock.delay(reader->storeTakes);
        co_return std::shared_ptr<KvStore>(reader->store);
    }

    BookmarkDialog *open()
    {
        // The window is the parent and owns the dialog, so a test need not delete it.
        auto *dialog = new BookmarkDialog(
            kBook, 120.0, [this](const QList<BookmarkModel> &bookmarks) { saved.append(bookmarks); },
            [this] { return chosenStore(this); }, &window);
        dialog->show();
        // Lets work that is already due run. With storeTakes at 0 the store is chosen here; with 1
        // s the dialog is returned while it is still waiting.
        clock.advance(0ms);
        return dialog;
    }
    static QLineEdit *titleField(BookmarkDialog *dialog)
    {
        return dialog->findChild<QLineEdit *>(u"bookmarkTitleField"_s);
    }
    static QPlainTextEdit *noteField(BookmarkDialog *dialog)
    {
        return dialog->findChild<QPlainTextEdit *>(u"bookmarkNoteField"_s);
    }
    static void press(BookmarkDialog *dialog, const QString &button) { tap(dialog->findChild<QWidget *>(button)); }

    // A key that was never written reads as an empty list.
    QStringList stored() const { return store->getStringList(kStoredKey).value_or(QStringList {}); }
    QString snack()
    {
        const SnackBar *bar = SnackBarHost::of(&window)->current();
        return bar != nullptr ? bar->content().message : QString();
    }
};

} // namespace

TEST(BookmarkDialog, OpensWithTheBooksDefaultTitle)
{
    ReaderWindow reader;
    BookmarkDialog *dialog = reader.open();
    EXPECT_EQ(ReaderWindow::titleField(dialog)->text(), u"Абай жолы - Бетбелгі"_s);
    EXPECT_EQ(ReaderWindow::noteField(dialog)->toPlainText(), QString());
}

TEST(BookmarkDialog, SavesTheTitleAsTypedOrTheDefaultAndAnEmptyNoteAsNull)
{
    // An empty title is replaced by the default, but three spaces are kept as typed. An empty note
    // is stored as null and not as "".
    const struct {
        const char *name;
        QString title;
        QString note;
        QString stored;
    } rows[] = {
        {"cleared title, no note", u""_s, u""_s,
            uR"({"pageNumber":0,"scrollPosition":120.0,"title":"Абай жолы - Бетбелгі","note":null})"_s},
        {"spaces and a note", u"   "_s, u"Абайдың жастық шағы"_s,
            uR"({"pageNumber":0,"scrollPosition":120.0,"title":"   ","note":"Абайдың жастық шағы"})"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ReaderWindow reader;
        // A guarded pointer, so the test can tell whether the dialog still exists after the save
        // before it reads the result.
        QPointer<BookmarkDialog> dialog = reader.open();
        ReaderWindow::titleField(dialog)->setText(row.title);
        ReaderWindow::noteField(dialog)->setPlainText(row.note);

        ReaderWindow::press(dialog, u"bookmarkSaveButton"_s);
        // The save runs in steps on the clock, and this gives it its turn without any time
        // passing.
        reader.clock.advance(0ms);

        EXPECT_EQ(reader.stored(), QStringList {row.stored});
        ASSERT_EQ(reader.saved.size(), 1);
        EXPECT_EQ(reader.saved[0].size(), 1);
        ASSERT_FALSE(dialog.isNull());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(reader.snack(), u"Бетбелгі қосылды"_s);
        EXPECT_EQ(SnackBarHost::of(&reader.window)->current()->content().duration, 4000ms);
    }
}

TEST(BookmarkDialog, ASecondBookmarkIsStoredAfterTheFirst)
{
    ReaderWindow reader;
    BookmarkDialog *first = reader.open();
    ReaderWindow::titleField(first)->setText(u"Бірінші"_s);
    ReaderWindow::press(first, u"bookmarkSaveButton"_s);
    // open() also advances the clock by 0 ms, so anything the first save still has due gets its
    // turn here, before the second press.
    BookmarkDialog *second = reader.open();
    ReaderWindow::titleField(second)->setText(u"Екінші"_s);
    ReaderWindow::press(second, u"bookmarkSaveButton"_s);
    reader.clock.advance(0ms);

    ASSERT_EQ(reader.saved.size(), 2);
    // The second dialog's callback must pass both bookmarks, oldest first, and not just its own.
    ASSERT_EQ(reader.saved[1].size(), 2);
    EXPECT_EQ(reader.saved[1][0].title, u"Бірінші"_s);
    EXPECT_EQ(reader.saved[1][1].title, u"Екінші"_s);
    EXPECT_EQ(reader.stored().size(), 2);
}

TEST(BookmarkDialog, CancelStoresNothing)
{
    ReaderWindow reader;
    BookmarkDialog *dialog = reader.open();
    ReaderWindow::press(dialog, u"bookmarkCancelButton"_s);
    reader.clock.advance(0ms);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Checks the number of writes and not just the content, so writing an unchanged list would
    // fail as well.
    EXPECT_EQ(reader.store->writes, 0);
    EXPECT_TRUE(reader.saved.isEmpty());
    EXPECT_EQ(reader.snack(), QString());
}

// Fixed fault: the list is written whole from the dialog's copy, which could have been empty or missing elements.
TEST(BookmarkDialog, ASaveBeforeTheListIsReadKeepsEveryEarlierElement)
{
    ReaderWindow reader;
    // The last three elements are not usable bookmarks: a bare number, text that is not JSON, and
    // a title of the wrong type. They must survive the save all the same.
    const QStringList earlier {kEarlier, u"42"_s, u"not json"_s, uR"({"title":5})"_s};
    runTask(reader.clock, reader.store->setStringList(kStoredKey, earlier));
    // Has to be set before open(), which starts the wait for the store.
    reader.storeTakes = 1s;
    BookmarkDialog *dialog = reader.open();
    ReaderWindow::press(dialog, u"bookmarkSaveButton"_s);
    EXPECT_EQ(reader.stored(), earlier); // nothing written before the list has been read

    // Well past the 1 second the store takes, so both the load and the waiting save can finish.
    reader.clock.advance(3s);

    // The store ends with five elements, the four old ones unchanged and in order. The callback
    // gets two, as the unusable ones are left out of its list.
    QStringList expected = earlier;
    expected.append(uR"({"pageNumber":0,"scrollPosition":120.0,"title":"Абай жолы - Бетбелгі","note":null})"_s);
    EXPECT_EQ(reader.stored(), expected);
    ASSERT_EQ(reader.saved.size(), 1);
    ASSERT_EQ(reader.saved[0].size(), 2);
    EXPECT_EQ(reader.saved[0][0].title, u"Кіріспе"_s);
    EXPECT_EQ(reader.saved[0][0].scrollPosition, 40.5);
}

TEST(BookmarkDialog, ARefusedSaveLeavesTheDialogOpenAndTheNextPressStoresOnce)
{
    ReaderWindow reader;
    BookmarkDialog *dialog = reader.open();
    // Refused after the dialog has opened, so it is the save that fails and not the loading.
    reader.store->refuseWrites = true;
    ReaderWindow::press(dialog, u"bookmarkSaveButton"_s);
    reader.clock.advance(0ms);

    EXPECT_TRUE(dialog->isVisible());
    // The saving state must be cleared or the next press would be ignored, and the refused
    // bookmark must leave the list or that press would store two.
    EXPECT_FALSE(dialog->isSaving());
    EXPECT_TRUE(dialog->bookmarks().isEmpty());
    EXPECT_TRUE(reader.saved.isEmpty());
    EXPECT_EQ(reader.snack(), QString());

    reader.store->refuseWrites = false;
    ReaderWindow::press(dialog, u"bookmarkSaveButton"_s);
    reader.clock.advance(0ms);
    EXPECT_EQ(reader.stored().size(), 1);
    ASSERT_EQ(reader.saved.size(), 1);
    EXPECT_EQ(reader.saved[0].size(), 1);
}

TEST(BookmarkDialog, ADialogGoneWhileSavingCallsNothing)
{
    ReaderWindow reader;
    reader.storeTakes = 1s;
    BookmarkDialog *dialog = reader.open();
    ReaderWindow::press(dialog, u"bookmarkSaveButton"_s);
    ReaderWindow::press(dialog, u"bookmarkSaveButton"_s); // a second press while saving adds nothing
    // Deleted while the store is still a second away, so the save has to go on without touching
    // the dialog.
    delete dialog;

    reader.clock.advance(3s);

    // The reader is still alive here, so an empty list shows that the callback was not called and
    // not merely that its target was gone.
    EXPECT_TRUE(reader.saved.isEmpty());
    EXPECT_EQ(reader.snack(), QString());
    EXPECT_EQ(reader.stored().size(), 1); // the press was made: the bookmark is kept
}
