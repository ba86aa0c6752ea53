/*
 * Puts a fixture book's reader into one of its editing looks and builds the two editing dialogs as
 * embedded widgets. editingReader creates the editing controller and hands it to the reader;
 * showEditing later finds that controller again through the reader's state, so it expects a widget
 * made by editingReader. Uploads are left hanging, which keeps the sending look on screen.
 */
#include "gallery_book_editing.h"

#include "app/controllers/book_editing/book_editing_controller.h"
#include "app/controllers/reader/word_viewer_state.h"
#include "app/models/book_editing/book_edit_texts.h"
#include "app/platform/files/qt_file_dialogs.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/reader/word_viewer_screen.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/storage/memory_store.h"
#include "app/widgets/book_editing/book_edit_dialogs.h"
#include "app/widgets/reader/reader_reading_area.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "gallery_reader.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace {

// Turns the event loop for a fixed time and does not look for a finished state, so layouts and
// animations get real time to run. A pass handles events for about 20 ms at most before the clock
// is read again.
void settleFor(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// An upload that is still running when the picture is taken.
QCoro::Task<> neverAnswers(Clock *clock)
{
    co_await clock->delay(std::chrono::hours(24));
}

// A dialog is a window of its own by default; the Qt::Widget flag turns it into an ordinary child
// drawn inside its page. Changing the flags hides a visible widget, so this belongs before it is
// shown.
QWidget *asPicture(QDialog *dialog)
{
    dialog->setWindowFlags(Qt::Widget);
    dialog->setMinimumWidth(380);
    ScriptTexts::refresh(dialog);
    return dialog;
}

} // namespace

QWidget *galleryBookEditing::editingReader(QWidget *page)
{
    // Static, because the controller and the pending upload go on using them after this function
    // has returned.
    static SystemClock clock;
    static QtFileDialogs dialogs;
    UserModel admin;
    admin.id = u"u-editor"_s;
    admin.roles = {u"Admin"_s};
    auto editing = std::make_shared<BookEditingController>(BookEditingController::Dependencies {
        .clock = clock,
        .fileDialogs = dialogs,
        .upload = [](QString, QStringList, QString, QByteArray) { return neverAnswers(&clock); },
        .store = std::make_shared<MemoryStore>(),
        .user = admin,
    });
    return galleryReader::fixtureBookReader(page, false, editing);
}

// The book is laid out first, since the looks point at segments by index. If the widget is no
// WordViewerScreen, or its editing is of another class, the plain book stays and no look is
// applied.
void galleryBookEditing::showEditing(QWidget *page, QWidget *reader, Look look)
{
    galleryReader::showFixtureBook(page, reader);
    auto *screen = qobject_cast<WordViewerScreen *>(reader);
    auto *editing = screen ? dynamic_cast<BookEditingController *>(&screen->state().editing()) : nullptr;
    if (!editing)
        return;
    switch (look) {
    case Look::InlineEditor:
        editing->startEditingSegment(2);
        break;
    case Look::BulkMode:
        editing->markChangesPending();
        editing->enterBulkDeleteMode();
        break;
    case Look::ImageEdit:
        editing->toggleImageEditMode(3);
        break;
    case Look::Sending:
        editing->markChangesPending();
        // Started without waiting for it: the upload inside stays pending, and waiting here would
        // keep the picture from being taken.
        GlobalErrorHandler::startGuarded(editing->submitChanges());
        break;
    }
    settleFor(400);
}

QWidget *galleryBookEditing::exitDialog(QWidget *page)
{
    return asPicture(BookEditDialogs::buildExitDialog(page));
}

QWidget *galleryBookEditing::deleteDialog(QWidget *page)
{
    return asPicture(BookEditDialogs::buildConfirmDialog(
        page, BookEditTexts::deleteTitle, BookEditTexts::deleteText, BookEditTexts::no, BookEditTexts::deleteAction));
}
