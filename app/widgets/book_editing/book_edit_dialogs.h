#pragma once

#include "app/services/reader/reader_editing_state.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QDialog;
class QWidget;

// The editing tools' questions in the reader, built without opening (the gallery draws them) and shown as awaits.
namespace BookEditDialogs {

inline constexpr int kDiscardAnswer = 2;
inline constexpr int kSaveAnswer = 3;

// "Өзгерістер сақталмады": stay, leave without saving, or save. Finishes with Rejected, kDiscardAnswer or
// kSaveAnswer.
QDialog *buildExitDialog(QWidget *parent);
// Closed without a button (Escape): cancel.
QCoro::Task<WordExitAction> showExitDialog(QWidget *context);

// A question with a "no" text button and a raised "yes" button; accepted is yes.
QDialog *buildConfirmDialog(QWidget *parent, const QString &title, const QString &text, const QString &no,
    const QString &yes);
// Closed without a button: no.
QCoro::Task<bool> confirm(QWidget *context, QString title, QString text, QString no, QString yes);

} // namespace BookEditDialogs
