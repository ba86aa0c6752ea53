#include "app/controllers/book_editing/book_editing_controller.h"
#include "app/screens/reader/word_viewer_editing.h"
#include "app/screens/reader/word_viewer_screen.h"
#include "app/shell/navigator.h"
#include "app/theme/display_settings.h"
#include "app/widgets/reader/reader_reading_area.h"
#include "app/widgets/reader/reader_segment_action_sheet.h"
#include "tests/app/screens/reader/reader_on_navigator.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class EditingLightSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

QCoro::Task<> untilEditingDone(Clock &clock, std::function<bool()> done)
{
    for (int i = 0; i < 2000 && !done(); ++i) {
        QCoro::Task<> pause = clock.delay(1ms);
        co_await std::move(pause);
    }
}

// The reader over a scratch book with the book-editing controller as its editing tools, as the program wires it
// (the screen attaches the controller), with an editor signed in and the upload recorded.
class WordViewerEditingTest : public testing::Test {
protected:
    WordViewerEditingTest()
    {
        reader.writeBook(R"([{"type":"paragraph","index":0,"text":"Бірінші"},)"
                         R"({"type":"paragraph","index":1,"text":"Екінші"},)"
                         R"({"type":"paragraph","index":2,"text":"Үшінші"}])");
    }

    WordViewerScreen *open()
    {
        UserModel editor;
        editor.id = u"u7"_s;
        editor.roles = {u"Editor"_s};
        WordViewerState::Dependencies dependencies = reader.dependencies();
        dependencies.editing = std::make_shared<BookEditingController>(BookEditingController::Dependencies {
            .clock = reader.clock,
            .fileDialogs = dialogs,
            .upload =
                [this](QString bookId, QStringList, QString fileName, QByteArray bytes) -> QCoro::Task<> {
                    uploads.append(bookId + u" "_s + fileName + u" "_s + QString::number(bytes.size()));
                    co_return;
                },
            .store = reader.store,
            .user = editor,
        });
        return reader.push(std::move(dependencies));
    }

    void waitFor(std::function<bool()> done) { runTask(reader.clock, untilEditingDone(reader.clock, std::move(done))); }

    QPushButton *button(const QString &name) const
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *found = top->findChild<QPushButton *>(name); found && found->isVisible())
                return found;
        }
        return nullptr;
    }

    void chooseAction(WordViewerScreen *screen, int position, ReaderSegmentActions::Action action)
    {
        screen->readingArea()->showSegmentActions(position);
        QPushButton *row = button(ReaderSegmentActionSheet::objectNameFor(action));
        ASSERT_TRUE(row);
        row->click();
        reader.clock.advance(0ms);
    }

    QByteArray savedFile() const
    {
        QFile file(reader.support.path() + u"/books/b1/segments/book_segments.json"_s);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    EditingLightSettings settings;
    FakeFileDialogs dialogs;
    QStringList uploads;
    ReaderOnNavigator reader {settings, QSize(420, 640)};
};

} // namespace

TEST_F(WordViewerEditingTest, AnEditorEditsFromTheSheetSavesAndSubmits)
{
    WordViewerScreen *screen = open();
    chooseAction(screen, 1, ReaderSegmentActions::Action::Edit);
    auto *field = screen->findChild<QPlainTextEdit *>(u"book-inline-editor-field"_s);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->toPlainText(), u"Екінші"_s);
    field->setPlainText(u"Екінші, түзетілген"_s);
    button(u"book-inline-editor-save"_s)->click();
    waitFor([&] { return savedFile().contains("түзетілген"); });
    EXPECT_TRUE(savedFile().contains(R"("edited_by":"u7")"));
    EXPECT_FALSE(screen->findChild<QPlainTextEdit *>(u"book-inline-editor-field"_s));

    QPushButton *submit = button(u"book-submit-button"_s);
    ASSERT_TRUE(submit);
    submit->click();
    waitFor([&] { return !uploads.isEmpty() && !screen->state().editing().hasPendingChanges(); });
    EXPECT_EQ(uploads, QStringList {u"b1 book_segments.json %1"_s.arg(savedFile().size())});
    EXPECT_FALSE(button(u"book-submit-button"_s));
}

TEST_F(WordViewerEditingTest, BulkModeSelectsWhatIsOnScreenAndDeletesAfterTheQuestion)
{
    WordViewerScreen *screen = open();
    chooseAction(screen, 0, ReaderSegmentActions::Action::BulkDelete);
    reader.clock.advance(0ms);
    auto *count = screen->findChild<QLabel *>(u"book-bulk-count"_s);
    ASSERT_TRUE(count && count->isVisible());
    EXPECT_EQ(count->text(), u"Таңдалған: 3"_s);

    button(u"book-bulk-delete"_s)->click();
    QPushButton *yes = button(u"book-confirm-yes"_s);
    ASSERT_TRUE(yes);
    yes->click();
    waitFor([&] { return screen->state().segments().isEmpty(); });
    EXPECT_EQ(savedFile(), "[]");
    EXPECT_FALSE(count->isVisible());
    EXPECT_TRUE(button(u"book-submit-button"_s));
}

TEST_F(WordViewerEditingTest, LeavingWithUnsentEditsAsksAndDiscardingLeaves)
{
    QPointer<WordViewerScreen> screen = open();
    chooseAction(screen, 2, ReaderSegmentActions::Action::Delete);
    QPushButton *yes = button(u"book-confirm-yes"_s);
    ASSERT_TRUE(yes);
    yes->click();
    waitFor([&] { return screen->state().segments().size() == 2; });

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(screen, &escape);
    reader.clock.advance(0ms);
    EXPECT_FALSE(Navigator::isPopped(screen));
    QPushButton *discard = button(u"book-exit-discard"_s);
    ASSERT_TRUE(discard);
    discard->click();
    waitFor([&] { return !screen || Navigator::isPopped(screen); });
    EXPECT_TRUE(!screen || Navigator::isPopped(screen));
    // The unsent flag stays with the book for the next opening.
    EXPECT_EQ(reader.store->getBool(BookEditingController::pendingKey(u"b1"_s)), std::optional<bool>(true));
}
