#pragma once

#include <QDialog>
#include <qcoro/qcorotask.h>

// Waits for the dialog's result: on a later turn of the event loop after it finished, or at once with Rejected
// should the dialog be destroyed unfinished (its window taken down at exit), so that no wait is left behind. In
// place of qCoro(dialog, &QDialog::finished), whose wait was lost with a dialog that never finished. Whoever resumes
// checks that its own owner is still there.
QCoro::Task<int> dialogFinished(QDialog *dialog);
