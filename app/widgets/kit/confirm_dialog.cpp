/*
 * Builds a modal question from labels and buttons, opens it without blocking and suspends the
 * calling coroutine until dialogFinished() brings the result. Both buttons end the dialog through
 * reject() or accept(), and that result alone decides the value returned.
 */
#include "app/widgets/kit/confirm_dialog.h"

#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<bool> showConfirmDialog(QWidget *context, ConfirmDialogTexts texts)
{
    // Guarded, because the window that parents the dialog may destroy it while the coroutine is
    // suspended; the check after the wait then finds null. Without a context the dialog has no
    // parent, and the deletion after the wait is what frees it.
    QPointer dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("confirm-dialog"));
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(dialog);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title->setFont(font);
    ScriptTexts::setText(title, texts.title);
    auto *text = new QLabel(dialog);
    text->setWordWrap(true);
    ScriptTexts::setText(text, texts.text);
    layout->addWidget(title);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(dialog);
    cancel->setObjectName(QStringLiteral("confirm-cancel"));
    ScriptTexts::setText(cancel, texts.cancel);
    auto *confirm = new QPushButton(dialog);
    confirm->setObjectName(QStringLiteral("confirm-accept"));
    ScriptTexts::setText(confirm, texts.confirm);
    if (texts.destructive)
        confirm->setStyleSheet(QStringLiteral("QPushButton { color: #D32F2F; font-weight: bold; }"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    ScriptTexts::refresh(dialog);
    dialog->open();
    // Deleted only after the answer arrived: the answer comes through a queued call to the dialog, which a
    // delete-on-close would drop, leaving the caller waiting for ever.
    const int result = co_await dialogFinished(dialog.data());
    if (dialog)
        dialog->deleteLater();
    // A dialog destroyed before it finished also arrives here as Rejected, so the caller reads it
    // as a refusal.
    co_return result == QDialog::Accepted;
}
