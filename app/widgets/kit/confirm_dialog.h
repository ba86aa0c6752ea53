#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// A modal question with a cancel and a confirm button (red when the action destroys something).
struct ConfirmDialogTexts {
    QString title;
    QString text;
    QString cancel;
    QString confirm;
    bool destructive = true;
};

// True only when the confirm button was pressed: cancel, Escape and closing the window give false.
QCoro::Task<bool> showConfirmDialog(QWidget *context, ConfirmDialogTexts texts);
