#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// One entry of a file dialog's type list: a label and its glob patterns ("*.png").
struct FileDialogFilter {
    QString label;
    QStringList patterns;

    // The "Label (*.a *.b)" form that Qt's dialogs show.
    QString nameFilter() const;
};

struct OpenFileRequest {
    QString title;
    QList<FileDialogFilter> filters;
    // The folder shown first; empty: the user's home.
    QString directory;
};

struct SaveFileRequest {
    QString title;
    // The name the dialog offers; the user may change it.
    QString suggestedName;
    QList<FileDialogFilter> filters;
    // The folder shown first; empty: the user's Downloads.
    QString directory;
};

// Asks the user for files to open or a place to save one. Every picker of the program goes through this, so
// tests hand it a fake and the real one stays one implementation.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // The chosen file's absolute path; none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> openFile(QWidget *context, OpenFileRequest request) = 0;
    // The chosen files, in the dialog's order; empty when the user cancelled.
    virtual QCoro::Task<QStringList> openFiles(QWidget *context, OpenFileRequest request) = 0;
    // The path to write to; none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(QWidget *context, SaveFileRequest request) = 0;
};
