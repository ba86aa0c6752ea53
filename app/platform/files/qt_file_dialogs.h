#pragma once

#include "app/platform/files/file_dialogs.h"

// File dialogs on Qt's own (non-native) QFileDialog, so they look the same on every desktop and run offscreen.
// Each dialog is window-modal over its context's window and carries the object name "file-dialog".
class QtFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QWidget *context, OpenFileRequest request) override;
    QCoro::Task<QStringList> openFiles(QWidget *context, OpenFileRequest request) override;
    QCoro::Task<std::optional<QString>> saveFile(QWidget *context, SaveFileRequest request) override;
};
