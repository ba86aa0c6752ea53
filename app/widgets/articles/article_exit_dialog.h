#pragma once

#include "app/controllers/articles/article_reader_exit.h"

#include <qcoro/qcorotask.h>

class QDialog;
class QWidget;

// The dialog itself, not yet open: it finishes with QDialog::Rejected (stay), kDiscardAnswer or kSaveAnswer.
inline constexpr int kDiscardAnswer = 2;
inline constexpr int kSaveAnswer = 3;
QDialog *buildArticleExitDialog(QWidget *parent);

// "Өзгерістер сақталмады": stay ("Бас тарту"), leave without saving, or save. Closing it any other way stays.
QCoro::Task<PendingExitAction> showArticleExitDialog(QWidget *context);
