#include "app/platform/files/qt_file_dialogs.h"

#include "app/utils/async/one_shot_signal.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <memory>

namespace {

QStringList nameFilters(const QList<FileDialogFilter> &filters)
{
    QStringList list;
    for (const FileDialogFilter &filter : filters)
        list.append(filter.nameFilter());
    return list;
}

QFileDialog *makeDialog(QWidget *context, const QString &title, const QList<FileDialogFilter> &filters)
{
    auto *dialog = new QFileDialog(context ? context->window() : nullptr, title);
    dialog->setObjectName(QStringLiteral("file-dialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setWindowModality(Qt::WindowModal);
    if (!filters.isEmpty())
        dialog->setNameFilters(nameFilters(filters));
    return dialog;
}

// Shows the dialog and waits for its answer: the chosen files, or none when it was cancelled or destroyed with
// its window. The wake-up is queued, so the dialog has finished its own handling (or is gone) when the caller
// resumes; it is deleted only then.
QCoro::Task<QStringList> runDialog(QFileDialog *created)
{
    QPointer dialog = created;
    auto answered = std::make_shared<OneShotSignal>();
    const auto wake = [answered] {
        QMetaObject::invokeMethod(qApp, [answered] { answered->complete(); }, Qt::QueuedConnection);
    };
    QObject::connect(dialog.data(), &QDialog::finished, qApp, wake);
    QObject::connect(dialog.data(), &QObject::destroyed, qApp, wake);
    dialog->open();
    co_await answered->wait();
    QStringList files;
    if (dialog) {
        if (dialog->result() == QDialog::Accepted)
            files = dialog->selectedFiles();
        dialog->disconnect(qApp);
        dialog->deleteLater();
    }
    co_return files;
}

// The folder a dialog opens in. Qt opens the process's working folder for one that does not exist (a new
// account has no Downloads yet), so a missing folder falls back to home.
QString startFolder(const QString &given, QStandardPaths::StandardLocation fallback)
{
    for (const QString &folder : {given, QStandardPaths::writableLocation(fallback)}) {
        if (!folder.isEmpty() && QDir(folder).exists())
            return folder;
    }
    return QDir::homePath();
}

} // namespace

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QWidget *context, OpenFileRequest request)
{
    QFileDialog *dialog = makeDialog(context, request.title, request.filters);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(startFolder(request.directory, QStandardPaths::HomeLocation));
    const QStringList files = co_await runDialog(dialog);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<QStringList> QtFileDialogs::openFiles(QWidget *context, OpenFileRequest request)
{
    QFileDialog *dialog = makeDialog(context, request.title, request.filters);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(startFolder(request.directory, QStandardPaths::HomeLocation));
    co_return co_await runDialog(dialog);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QWidget *context, SaveFileRequest request)
{
    QFileDialog *dialog = makeDialog(context, request.title, request.filters);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDirectory(startFolder(request.directory, QStandardPaths::DownloadLocation));
    if (!request.suggestedName.isEmpty())
        dialog->selectFile(request.suggestedName);
    const QStringList files = co_await runDialog(dialog);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}
