/*
 * Asks what to do with unsaved changes and turns the dialog's result code into a
 * PendingExitAction. buildArticleExitDialog() gives each button its own code, and
 * showArticleExitDialog() opens the dialog, suspends until it finishes and maps the code. The
 * codes 2 and 3 stay clear of QDialog's own 0 and 1.
 */
#include "app/widgets/articles/article_exit_dialog.h"

#include "app/controllers/articles/article_reader_texts.h"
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

QDialog *buildArticleExitDialog(QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"article-exit-dialog"_s);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(dialog);
    setThemeRole(title, ThemeRole::DialogTitle);
    ScriptTexts::setText(title, ArticleReaderTexts::exitTitle);
    auto *text = new QLabel(dialog);
    text->setWordWrap(true);
    ScriptTexts::setText(text, ArticleReaderTexts::exitQuestion);
    layout->addWidget(title);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Makes one button that closes the dialog with its answer. The click handler copies the dialog
    // pointer and the answer, because it runs long after this function has returned.
    const auto add = [&](const QString &name, const QString &label, int answer) {
        auto *button = new QPushButton(dialog);
        button->setObjectName(name);
        ScriptTexts::setText(button, label);
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, answer] { dialog->done(answer); });
        buttons->addWidget(button);
        return button;
    };
    // Shares its code with Escape, so both mean stay.
    setThemeRole(add(u"article-exit-cancel"_s, ArticleReaderTexts::cancel, QDialog::Rejected), ThemeRole::TextButton);
    setThemeRole(add(u"article-exit-discard"_s, ArticleReaderTexts::leaveWithoutSaving, kDiscardAnswer),
        ThemeRole::TextButton);
    // As the default button it is also what Enter chooses.
    add(u"article-exit-save"_s, ArticleReaderTexts::save, kSaveAnswer)->setDefault(true); // the highlighted answer
    layout->addLayout(buttons);
    return dialog;
}

QCoro::Task<PendingExitAction> showArticleExitDialog(QWidget *context)
{
    // The dialog can be destroyed with its parent window during the wait, so it is tracked by a
    // QPointer and released below only if it still exists.
    QPointer<QDialog> dialog = buildArticleExitDialog(context ? context->window() : nullptr);
    ScriptTexts::refresh(dialog);
    dialog->open();
    const int result = co_await dialogFinished(dialog.data());
    if (dialog)
        dialog->deleteLater();
    if (result == kDiscardAnswer)
        co_return PendingExitAction::Discard;
    if (result == kSaveAnswer)
        co_return PendingExitAction::Save;
    // Any code other than the two answers stays, so an unexpected close never discards changes.
    co_return PendingExitAction::Cancel;
}
