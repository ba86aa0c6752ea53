/*
 * Builds the modal questions of the book editor and turns their answers into coroutine results.
 * Both builders go through buildDialog for the heading, text and empty button row, then addButton
 * for each answer; a button closes the dialog with its own number. The awaiting functions build,
 * refresh the texts, open the dialog without blocking, wait for that number and translate it,
 * after which the dialog is deleted.
 */
#include "app/widgets/book_editing/book_edit_dialogs.h"

#include "app/models/book_editing/book_edit_texts.h"
#include "app/theme/theme_role.h"
#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace BookEditDialogs {

namespace {

QDialog *buildDialog(QWidget *parent, const QString &name, const QString &title, const QString &text)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *heading = new QLabel(dialog);
    setThemeRole(heading, ThemeRole::DialogTitle);
    ScriptTexts::setText(heading, title);
    auto *body = new QLabel(dialog);
    body->setWordWrap(true);
    ScriptTexts::setText(body, text);
    layout->addWidget(heading);
    layout->addWidget(body);
    auto *buttons = new QHBoxLayout;
    // The stretch comes first, so buttons added later gather at the trailing edge in the order
    // they are added.
    buttons->addStretch();
    layout->addLayout(buttons);
    return dialog;
}

QPushButton *addButton(QDialog *dialog, const QString &name, const QString &label, int answer, bool raised)
{
    auto *button = new QPushButton(dialog);
    button->setObjectName(name);
    ScriptTexts::setText(button, label);
    // The raised button is also the default one: Enter presses it as long as no other button has
    // the focus. In the exit dialog that means save, in the confirm dialog yes.
    if (raised)
        button->setDefault(true);
    else
        setThemeRole(button, ThemeRole::TextButton);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, answer] { dialog->done(answer); });
    // Finds the button row as the last item of the dialog's layout. buildDialog must therefore
    // keep adding that row last; anything put after it would make this cast wrong.
    static_cast<QBoxLayout *>(dialog->layout()->itemAt(dialog->layout()->count() - 1)->layout())->addWidget(button);
    return button;
}

} // namespace

QDialog *buildExitDialog(QWidget *parent)
{
    QDialog *dialog = buildDialog(parent, u"book-exit-dialog"_s, BookEditTexts::exitTitle, BookEditTexts::exitText);
    addButton(dialog, u"book-exit-cancel"_s, BookEditTexts::exitCancel, QDialog::Rejected, false);
    addButton(dialog, u"book-exit-discard"_s, BookEditTexts::exitDiscard, kDiscardAnswer, false);
    addButton(dialog, u"book-exit-save"_s, BookEditTexts::save, kSaveAnswer, true);
    return dialog;
}

QCoro::Task<WordExitAction> showExitDialog(QWidget *context)
{
    // The dialog is a child of the context's window and can be destroyed with it during the wait.
    // The QPointer then turns null, which the check before deleteLater relies on.
    QPointer<QDialog> dialog = buildExitDialog(context ? context->window() : nullptr);
    ScriptTexts::refresh(dialog);
    dialog->open();
    const int result = co_await dialogFinished(dialog.data());
    if (dialog)
        dialog->deleteLater();
    if (result == kDiscardAnswer)
        co_return WordExitAction::Discard;
    if (result == kSaveAnswer)
        co_return WordExitAction::Save;
    // Every result other than the two custom answers counts as staying. Those are 2 and 3 so that
    // they can't be mistaken for QDialog's Rejected (0) and Accepted (1).
    co_return WordExitAction::Cancel;
}

QDialog *buildConfirmDialog(
    QWidget *parent, const QString &title, const QString &text, const QString &no, const QString &yes)
{
    QDialog *dialog = buildDialog(parent, u"book-confirm-dialog"_s, title, text);
    addButton(dialog, u"book-confirm-no"_s, no, QDialog::Rejected, false);
    addButton(dialog, u"book-confirm-yes"_s, yes, QDialog::Accepted, true);
    return dialog;
}

QCoro::Task<bool> confirm(QWidget *context, QString title, QString text, QString no, QString yes)
{
    QPointer<QDialog> dialog = buildConfirmDialog(context ? context->window() : nullptr, title, text, no, yes);
    ScriptTexts::refresh(dialog);
    dialog->open();
    const int result = co_await dialogFinished(dialog.data());
    if (dialog)
        dialog->deleteLater();
    // Only the yes button finishes with Accepted, so any other way of closing gives false.
    co_return result == QDialog::Accepted;
}

} // namespace BookEditDialogs
