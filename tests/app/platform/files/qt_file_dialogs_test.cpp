/*
 * Operates the real file dialogs without a user and checks what their tasks answer. Each test
 * starts a task, finds the dialog it opened as a child of the window, then accepts, rejects or
 * destroys it before running the task to its end. That order is needed because the task cannot
 * finish while the dialog still waits for an answer.
 */
#include "app/platform/files/qt_file_dialogs.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace qt_file_dialogs_test {
namespace {

// Pending events are processed first so the dialog has been shown when it is looked up. The lookup
// goes by object name among the window's children and gives null when no dialog is there, which
// callers assert before using it.
QFileDialog *shownDialog(QWidget &window)
{
    QCoreApplication::processEvents();
    return window.findChild<QFileDialog *>(u"file-dialog"_s);
}

// As the user types a name: a shown dialog whose name field has the focus ignores selectFile().
void typeName(QFileDialog &dialog, const QString &name)
{
    auto *field = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
    ASSERT_NE(field, nullptr);
    field->setText(name);
}

// Creates an empty file. A dialog in ExistingFile mode accepts only names that exist, so the file
// has to be there before the choice is made.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Each label and its patterns should reach the dialog as one Qt filter string, for example "Видео
// (*.mp4)".
const QList<FileDialogFilter> kFilters = {
    {u"Суреттер"_s, {u"*.png"_s, u"*.jpg"_s}}, {u"Видео"_s, {u"*.mp4"_s}}};

TEST(QtFileDialogs, OpensOffscreenWithTheFiltersAndAnswersTheChosenFile)
{
    QTemporaryDir folder;
    touch(folder.filePath(u"a.png"_s));
    FakeClock clock;
    QWidget window;
    QtFileDialogs dialogs;
    auto task = dialogs.openFile(&window, {u"Таңдау"_s, kFilters, folder.path()});
    QFileDialog *dialog = shownDialog(window);
    ASSERT_NE(dialog, nullptr);
    // Only Qt's own dialog has child widgets such as fileNameEdit, which these tests type into and
    // read.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->nameFilters(), (QStringList {u"Суреттер (*.png *.jpg)"_s, u"Видео (*.mp4)"_s}));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    typeName(*dialog, u"a.png"_s);
    static_cast<QDialog *>(dialog)->accept(); // QFileDialog keeps its override protected
    EXPECT_EQ(runTask(clock, std::move(task)), folder.filePath(u"a.png"_s));
    // No event loop runs here to carry out deferred deletions, so they are forced; a dialog
    // released with deleteLater() is then gone before the lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<QFileDialog *>(u"file-dialog"_s), nullptr);
}

TEST(QtFileDialogs, ACancelOrAClosedWindowGivesNothing)
{
    FakeClock clock;
    QtFileDialogs dialogs;
    {
        QWidget window;
        auto task = dialogs.openFiles(&window, {u"Таңдау"_s, kFilters, {}});
        QFileDialog *dialog = shownDialog(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->reject();
        // For several files a cancel is an empty list, while the single-file call below gives
        // nullopt.
        EXPECT_TRUE(runTask(clock, std::move(task)).isEmpty());
    }
    // The window is on the heap so that it can be destroyed while the task is still waiting.
    auto window = std::make_unique<QWidget>();
    auto task = dialogs.openFile(window.get(), {u"Таңдау"_s, kFilters, {}});
    ASSERT_NE(shownDialog(*window), nullptr);
    // Destroying the window takes its child dialog along with no accept or reject from the user.
    // The task must still end, with nullopt, rather than wait for an answer that can no longer
    // come.
    window.reset();
    EXPECT_EQ(runTask(clock, std::move(task)), std::nullopt);
}

TEST(QtFileDialogs, SavingOffersTheSuggestedName)
{
    QTemporaryDir folder;
    FakeClock clock;
    QWidget window;
    QtFileDialogs dialogs;
    // The suggested file is not created first: a save has to accept a name that does not exist
    // yet.
    auto task = dialogs.saveFile(&window, {u"Сақтау"_s, u"кітап.pdf"_s, {{u"PDF"_s, {u"*.pdf"_s}}}, folder.path()});
    QFileDialog *dialog = shownDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->text(), u"кітап.pdf"_s);
    static_cast<QDialog *>(dialog)->accept(); // QFileDialog keeps its override protected
    EXPECT_EQ(runTask(clock, std::move(task)), folder.filePath(u"кітап.pdf"_s));
}


// Qt would open the process's working folder for a missing one, where a click on "New Folder" then writes.
TEST(QtFileDialogs, AMissingStartFolderOpensHome)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // The guard is declared after the temporary folder, so HOME is put back before that folder is
    // removed, also when an assertion leaves the test early.
    const auto restoreHome = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });
    FakeClock clock;
    QWidget window;
    QtFileDialogs dialogs;
    // The subfolder is named but never created, which makes the start folder a missing one.
    auto task = dialogs.saveFile(&window, {u"Сақтау"_s, u"кітап.pdf"_s, {}, home.filePath(u"жоқ"_s)});
    QFileDialog *dialog = shownDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(home.path()).absolutePath());
    dialog->reject();
    EXPECT_EQ(runTask(clock, std::move(task)), std::nullopt);
}

} // namespace
} // namespace qt_file_dialogs_test
